/*
 * A modal rich-text editor for letters, forms and headers or footers held in a memo field of a dbf
 * table, and a print path that shows a letter, prints it and closes. The static open() builds the
 * editor, binds it to a table row, puts the row in edit, sets the mode, margins and merge values,
 * and runs it. bind() reads the memo into the document; FormShow, deferred until the window is on
 * screen, merges keywords, prints in the print modes or locks the row for editing. Saving writes
 * the document back into the same row, and reject() asks before unsaved changes are dropped.
 * mLetterModified is the flag that decides the save question; each editing action sets it, and
 * loading and merging clear it again.
 */
#include "letters/TFrmEditor.h"

#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/ErrorText.h"
#include "core/MergeEngine.h"
#include "core/QmkPaths.h"
#include "core/TQMKPlace.h"
#include "core/WorkstationSettings.h"
#include "letters/EditorFindDialog.h"
#include "letters/EditorPageDialog.h"
#include "letters/EditorPageView.h"
#include "letters/EditorParagraphDialog.h"
#include "letters/EditorRuler.h"
#include "letters/EditorSpellDialog.h"
#include "letters/EditorTextEdit.h"
#include "letters/TFrmAddKeyword.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniError.h"
#include "platform/ini/IniFile.h"
#include "platform/reportkit/PrinterFile.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/SpellChecker.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ini/WholeFile.h"

#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontInfo>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace letters {

namespace {

// The zoom percentages offered in View > Zooming; 100 is checked at start.
constexpr int kZooms[] = {50, 75, 100, 125, 150, 200};
using Ws = qmk::WorkstationSettings;

// Dictionary paths shared by every editor, built from the spell checker's defaults on first use
// and replaced by setSpellDictionaries. An editor reads them only when its first spell check loads
// its checker, so later changes reach editors that have not checked yet.
SpellDictionaries &dictionaries()
{
    static SpellDictionaries d{richtext::SpellChecker::defaultAffix(), richtext::SpellChecker::defaultDictionary(),
                               richtext::SpellChecker::defaultExtraDictionaries()};
    return d;
}

} // namespace

// The three print modes open the editor only to show the merged text, print it and close; they
// never lock the row or save.
bool TFrmEditor::isPrintMode(qmk::EditorMode mode)
{
    return mode == qmk::EditorMode::PrintMasterLetter || mode == qmk::EditorMode::PrintAccountLetter
        || mode == qmk::EditorMode::PrintForm;
}

// The noun used in messages about the text, such as the cannot-be-saved error in holdBoundRow.
QString TFrmEditor::textNoun(qmk::EditorMode mode)
{
    if (mode == qmk::EditorMode::EditForm || mode == qmk::EditorMode::PrintForm)
        return QStringLiteral("form");
    if (mode == qmk::EditorMode::HeaderFooter)
        return QStringLiteral("header or footer");
    return QStringLiteral("letter");
}

// The question reject() asks when the text has unsaved changes; each mode not named here gets the
// letter wording.
QString TFrmEditor::saveQuestion(qmk::EditorMode mode)
{
    if (mode == qmk::EditorMode::EditForm)
        return QStringLiteral("Save changes to this form?");
    if (mode == qmk::EditorMode::HeaderFooter)
        return QStringLiteral("Save changes?");
    return QStringLiteral("Save changes to this letter?");
}

void TFrmEditor::setSpellDictionaries(const SpellDictionaries &paths)
{
    dictionaries() = paths;
}

// The user's own word list lives in the same folder as the INI file.
QString TFrmEditor::userDictionaryPath()
{
    return QFileInfo(qmk::QmkPaths::iniFile()).absolutePath() + QStringLiteral("/CUSTOMQMK.DIC");
}

TFrmEditor::TFrmEditor(QWidget *parent)
    : QDialog(parent)
{
    // The help topic number is kept as a widget property for the help system to read.
    setProperty("helpContext", 1091);
    setObjectName(QStringLiteral("FrmEditor"));
    setWindowTitle(QStringLiteral("Quillmark Editor"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(true);

    // The document is owned by the dialog and set into the text widget; the page view and ruler
    // both work through that widget.
    mDoc = new QTextDocument(this);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11);
    mDoc->setDefaultFont(font);
    // The text widget gets no parent here; the page view it is handed to holds it.
    mEdit = new EditorTextEdit;
    mEdit->setDocument(mDoc);
    mView = new EditorPageView(mEdit, this);
    mRuler = new EditorRuler(mEdit, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu"));
    layout->setMenuBar(menuBar);
    // The bars are built before the menus because the menu and context-menu code, and the
    // alignment lambda below, use the actions and widgets the bars create.
    buildToolBars();
    buildMenus(menuBar);
    buildContextMenu();
    layout->addWidget(mToolBar);
    layout->addWidget(mToolLine);
    layout->addWidget(mFormatBar);
    layout->addWidget(mRuler);
    layout->addWidget(mView, 1);
    mStatusBar = new QStatusBar(this);
    mStatusBar->setObjectName(QStringLiteral("StatusBar"));
    mStatusBar->setSizeGripEnabled(false);
    mHintPanel = new QLabel(this);
    mHintPanel->setObjectName(QStringLiteral("StatusPanel0"));
    mHintPanel->setFixedWidth(300);
    mCaptionPanel = new QLabel(QStringLiteral("Letter:"), this);
    mCaptionPanel->setObjectName(QStringLiteral("StatusPanel1"));
    mCaptionPanel->setMinimumWidth(300);
    mStatusBar->addWidget(mHintPanel);
    mStatusBar->addWidget(mCaptionPanel, 1);
    layout->addWidget(mStatusBar);

    // Any report of characters removed or added marks the text as changed; bind and FormShow clear
    // the flag again after their own loading and merging.
    connect(mDoc, &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        if (removed || added)
            mLetterModified = true;
    });
    connect(mEdit, &QTextEdit::currentCharFormatChanged, this, &TFrmEditor::updateFormatBar);
    // Keeps the three alignment buttons in step with the paragraph under the caret: centre is
    // tested first, then right, and any other alignment (justified included) shows as left.
    connect(mEdit, &QTextEdit::cursorPositionChanged, this, [this] {
        const Qt::Alignment a = mEdit->alignment();
        (a & Qt::AlignHCenter ? mAlignCenter : a & Qt::AlignRight ? mAlignRight : mAlignLeft)->setChecked(true);
    });
    // The ruler's scale and text position depend on the page view's layout, so every layout change
    // redraws it.
    connect(mView, &EditorPageView::layoutChanged, this, &TFrmEditor::updateRuler);
    // Margin or indent changes made by dragging on the ruler count as changes to the letter.
    connect(mRuler, &EditorRuler::formatChanged, this, [this] { mLetterModified = true; });

    // Window position and size are kept in the INI under the editor's placement key, restored in
    // FormShow and saved in the destructor.
    mPlacement = new qmk::TQMKPlace(this);
    mPlacement->setObjectName(QStringLiteral("Placement1"));
    mPlacement->setEntry(Ws::EditorPlacement.keyName());
    mPlacement->setIniFileName(qmk::QmkPaths::iniFile());
    // Bar visibility must be read after buildMenus, since it sets the check state of the View
    // menu's items.
    readBarSettings();
    // The page size and margins of the still empty document are pushed to the text widget and
    // ruler so they are drawn before any letter is bound.
    pageChanged();
    resize(900, 700);
}

TFrmEditor::~TFrmEditor()
{
    // Settings are kept on a best-effort basis: a read-only INI must not keep the editor from closing.
    try {
        // Placement is saved only when the window was shown, and never for the print modes, whose
        // window only flashes up before it closes.
        if (mShown && !isPrintMode(mMode))
            mPlacement->SavePlacement();
        writeBarSettings();
    } catch (const ini::IniError &) {
        // QMK.INI cannot be written (read-only, or held past the lock wait): the editor keeps the
        // placement and bars it had. The letter was saved or cancelled before this, so nothing is lost.
    } catch (const std::exception &) {
        // Any other failure is reported with the program's current error text; the destructor
        // never lets an exception out.
        ui::dialogs().error(qmk::ErrorText::current());
    }
}

// Builds one named action for a menu. A null slot means the caller connects the action itself;
// shortcuts are limited to this window so they do not fire in other windows.
QAction *TFrmEditor::action(const char *name, const QString &caption, void (TFrmEditor::*slot)(),
                            const QString &hint, const QKeySequence &key)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        a->setStatusTip(hint);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    return a;
}

void TFrmEditor::buildMenus(QMenuBar *bar)
{
    mFileMenu = bar->addMenu(QStringLiteral("&File"));
    mFileMenu->setObjectName(QStringLiteral("FileMenu"));
    connect(mFileMenu, &QMenu::aboutToShow, this, &TFrmEditor::FileMenuClick);
    mFileMenu->addAction(action("FileSaveItem", QStringLiteral("&Save Changes to Letter"),
                                &TFrmEditor::FileSaveItemClick, QStringLiteral("Save current letter and exit"),
                                QKeySequence(QStringLiteral("Ctrl+S"))));
    mFileMenu->addAction(action("FileCancel", QStringLiteral("&Cancel Changes to Letter"),
                                &TFrmEditor::FileCancelClick,
                                QStringLiteral("Cancel changes to letter and exit")));
    mFileMenu->addSeparator();
    mFileMenu->addAction(action("InsertGraphicImage1", QStringLiteral("Insert &Graphic..."),
                                &TFrmEditor::InsertGraphicImage1Click, QStringLiteral("Insert a graphic image")));
    mFileMenu->addAction(action("InsertText1", QStringLiteral("&Insert &Text..."), &TFrmEditor::InsertText1Click,
                                QStringLiteral("Insert Text from another file")));
    mFileMenu->addAction(action("ExportLettertoFile1", QStringLiteral("&Export Letter to File..."),
                                &TFrmEditor::ExportLettertoFile1Click,
                                QStringLiteral("Save this letter to a disk file")));
    mFileMenu->addSeparator();
    // Print is connected through a lambda because FilePrintItemClick returns a bool and action()
    // takes only slots that return nothing.
    auto *print = action("FilePrintItem", QStringLiteral("&Print..."), nullptr,
                         QStringLiteral("Print current letter"), QKeySequence(QStringLiteral("Ctrl+P")));
    connect(print, &QAction::triggered, this, [this] { FilePrintItemClick(); });
    mFileMenu->addAction(print);
    mPageSetup = action("PageSetup1", QStringLiteral("Page Set&up..."), &TFrmEditor::PageSetup1Click,
                        QStringLiteral("Define Letter page settings"));
    mFileMenu->addAction(mPageSetup);
    mFileMenu->addSeparator();
    mFileMenu->addAction(action("FileExitItem", QStringLiteral("E&xit"), &TFrmEditor::FileExitItemClick,
                                QStringLiteral("Exit the Letter Editor")));

    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    // Undo, Redo, Cut, Copy and Select All go straight to the text widget; only Paste has its own
    // handler, for the margin rule of new letters.
    auto *undo =
        action("Undo1", QStringLiteral("&Undo"), nullptr, QString(), QKeySequence(QStringLiteral("Ctrl+U")));
    connect(undo, &QAction::triggered, mEdit, &QTextEdit::undo);
    edit->addAction(undo);
    auto *redo =
        action("Redo1", QStringLiteral("&Redo"), nullptr, QString(), QKeySequence(QStringLiteral("Ctrl+Y")));
    connect(redo, &QAction::triggered, mEdit, &QTextEdit::redo);
    edit->addAction(redo);
    edit->addSeparator();
    auto *cut = action("EditCutItem", QStringLiteral("Cu&t"), nullptr, QStringLiteral("Delete selected item"),
                       QKeySequence(QStringLiteral("Ctrl+X")));
    connect(cut, &QAction::triggered, mEdit, &QTextEdit::cut);
    edit->addAction(cut);
    auto *copy = action("EditCopyItem", QStringLiteral("&Copy"), nullptr,
                        QStringLiteral("Copy selected item to clipboard"), QKeySequence(QStringLiteral("Ctrl+C")));
    connect(copy, &QAction::triggered, mEdit, &QTextEdit::copy);
    edit->addAction(copy);
    edit->addAction(action("EditPasteItem", QStringLiteral("&Paste"), &TFrmEditor::EditPasteItemClick,
                           QStringLiteral("Paste contents of clipboard"), QKeySequence(QStringLiteral("Ctrl+V"))));
    auto *all = action("SelectAll1", QStringLiteral("&Select All"), nullptr, QString(),
                       QKeySequence(QStringLiteral("Ctrl+A")));
    connect(all, &QAction::triggered, mEdit, &QTextEdit::selectAll);
    edit->addAction(all);
    edit->addSeparator();
    edit->addAction(action("Find1", QStringLiteral("&Find"), &TFrmEditor::Find1Click, QString(),
                           QKeySequence(QStringLiteral("Ctrl+F"))));
    edit->addAction(action("Replace1", QStringLiteral("R&eplace..."), &TFrmEditor::Replace1Click, QString(),
                           QKeySequence(QStringLiteral("Ctrl+H"))));
    edit->addSeparator();
    edit->addAction(action("SpellCheck1", QStringLiteral("Spell Check..."), &TFrmEditor::WPToolSpellChkClick));

    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("ViewMenu"));
    mZoomMenu = view->addMenu(QStringLiteral("&Zooming"));
    mZoomMenu->setObjectName(QStringLiteral("Zooming1"));
    connect(mZoomMenu, &QMenu::aboutToShow, this, &TFrmEditor::Zooming1Click);
    // ExclusiveOptional lets no zoom item be checked, which is how Zooming1Click shows a zoom that
    // is not in the list.
    mZoomGroup = new QActionGroup(this);
    mZoomGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int z : kZooms) {
        auto *a = new QAction(QStringLiteral("%1%").arg(z), mZoomGroup);
        a->setObjectName(QStringLiteral("Zoom%1").arg(z));
        a->setCheckable(true);
        a->setChecked(z == 100);
        connect(a, &QAction::triggered, this, [this, z] { ZoomClick(z); });
        mZoomMenu->addAction(a);
    }
    view->addSeparator();
    // Each View item toggles one bar through setBar; all start checked and readBarSettings then
    // sets them from the INI.
    auto bar_ = [&](QAction *&item, const char *name, const QString &caption) {
        item = new QAction(caption, this);
        item->setObjectName(QString::fromLatin1(name));
        item->setCheckable(true);
        item->setChecked(true);
        connect(item, &QAction::toggled, this, [this, item](bool on) { setBar(item, on); });
        view->addAction(item);
    };
    bar_(mToolbarItem, "Toolbar1", QStringLiteral("&Toolbar"));
    bar_(mFormatBarItem, "FormatBar1", QStringLiteral("&Format Bar"));
    bar_(mRulerItem, "Ruler1", QStringLiteral("&Ruler"));
    bar_(mStatusBarItem, "StatusBar1", QStringLiteral("&Status Bar"));

    QMenu *insert = bar->addMenu(QStringLiteral("&Insert"));
    insert->setObjectName(QStringLiteral("InsertMenu"));
    insert->addAction(action("Keyword1", QStringLiteral("&Keyword..."), &TFrmEditor::Keyword1Click,
                             QStringLiteral("Insert a Database Keyword"), QKeySequence(QStringLiteral("Ctrl+K"))));
    insert->addAction(action("PageBreak1", QStringLiteral("&Page Break"), &TFrmEditor::PageBreak1Click));

    QMenu *format = bar->addMenu(QStringLiteral("F&ormat"));
    // The menu's title is replaced at once, so its accelerator is F rather than o.
    format->setTitle(QStringLiteral("&Format"));
    format->setObjectName(QStringLiteral("FormatMenu"));
    format->addAction(action("Font1", QStringLiteral("&Font..."), &TFrmEditor::Font1Click));
    format->addAction(action("Paragraph1", QStringLiteral("&Paragraph..."), &TFrmEditor::Paragraph1Click));
}

void TFrmEditor::buildContextMenu()
{
    mPopup = new QMenu(this);
    mPopup->setObjectName(QStringLiteral("PopupMenu1"));
    // Cut, Copy and Select All act on the text widget directly, while the remaining entries reuse
    // the main menu's handlers.
    auto *cut = mPopup->addAction(QStringLiteral("Cu&t"), mEdit, &QTextEdit::cut);
    cut->setObjectName(QStringLiteral("PopCut"));
    auto *copy = mPopup->addAction(QStringLiteral("&Copy"), mEdit, &QTextEdit::copy);
    copy->setObjectName(QStringLiteral("PopCopy"));
    mPopup->addAction(action("PopPaste", QStringLiteral("&Paste"), &TFrmEditor::EditPasteItemClick));
    auto *all = mPopup->addAction(QStringLiteral("&Select All"), mEdit, &QTextEdit::selectAll);
    all->setObjectName(QStringLiteral("PopSelectAll"));
    mPopup->addSeparator();
    mPopup->addAction(
        action("PopSave", QStringLiteral("&Save Changes to Letter"), &TFrmEditor::FileSaveItemClick));
    mPopup->addAction(
        action("PopCancel", QStringLiteral("&Cancel Changes to Letter"), &TFrmEditor::FileCancelClick));
    mPopup->addSeparator();
    auto *keyword = action("PopKeywords", QStringLiteral("Insert &Keywords..."), &TFrmEditor::Keyword1Click);
    keyword->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
    // Ctrl+K is kept to the popup itself so that it does not clash with the Insert menu's
    // window-wide Ctrl+K.
    keyword->setShortcutContext(Qt::WidgetShortcut); // the Insert menu's item owns the key
    mPopup->addAction(keyword);
    mPopup->addSeparator();
    mPopPageSetup = action("PopPageSettings", QStringLiteral("Page Settings..."), &TFrmEditor::PageSetup1Click);
    mPopup->addAction(mPopPageSetup);
    mPopup->addAction(
        action("PopParagraph", QStringLiteral("Paragraph Settings..."), &TFrmEditor::Paragraph1Click));
    mPopup->addAction(
        action("PopSpellCheck", QStringLiteral("Spell Check Letter..."), &TFrmEditor::WPToolSpellChkClick));
    mEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    // Page Settings is hidden each time the menu opens while a header or footer is edited, which
    // has no page of its own to set up.
    connect(mEdit, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        mPopPageSetup->setVisible(mMode != qmk::EditorMode::HeaderFooter);
        mPopup->popup(mEdit->viewport()->mapToGlobal(pos));
    });
}

void TFrmEditor::buildToolBars()
{
    mToolBar = new QToolBar(this);
    mToolBar->setObjectName(QStringLiteral("ToolBar1"));
    // Adds a tool button whose tip also shows in the status bar; fn is any callable, usually a
    // lambda that calls a handler.
    auto tool = [&](const char *name, const QString &text, const QString &hint, auto &&fn) {
        QAction *a = mToolBar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, fn);
    };
    tool("WPToolSave", QStringLiteral("Save"), QStringLiteral("Save letter and close editor"),
         [this] { FileSaveItemClick(); });
    tool("WPToolPrint", QStringLiteral("Print"), QStringLiteral("Print letter"), [this] { FilePrintItemClick(); });
    tool("WPToolReplace", QStringLiteral("Replace"), QStringLiteral("Replace Text"), [this] { Replace1Click(); });
    tool("WPToolFind", QStringLiteral("Find"), QStringLiteral("Find Text"), [this] { Find1Click(); });
    tool("WPToolSpellChk", QStringLiteral("Spelling"), QStringLiteral("Spell Check Letter"),
         [this] { WPToolSpellChkClick(); });
    tool("WPToolUndo", QStringLiteral("Undo"), QStringLiteral("Undo"), [this] { mEdit->undo(); });
    tool("WPToolCut", QStringLiteral("Cut"), QStringLiteral("Cut selected text"), [this] { mEdit->cut(); });
    tool("WPToolCopy", QStringLiteral("Copy"), QStringLiteral("Copy selected text"), [this] { mEdit->copy(); });
    // The tool bar's paste is the plain one: it leaves the letter's margins as they are.
    tool("WPToolPaste", QStringLiteral("Paste"), QStringLiteral("Paste from clipboard"),
         [this] { mEdit->paste(); });
    tool("WPToolKeyword", QStringLiteral("Keyword"), QStringLiteral("Insert a Keyword"),
         [this] { Keyword1Click(); });
    mToolLine = new QFrame(this);
    mToolLine->setObjectName(QStringLiteral("Bevel1"));
    mToolLine->setFrameShape(QFrame::HLine);
    mToolLine->setFrameShadow(QFrame::Sunken);

    mFormatBar = new QToolBar(this);
    mFormatBar->setObjectName(QStringLiteral("FormatBar"));
    mFontName = new QFontComboBox(this);
    mFontName->setObjectName(QStringLiteral("FontName"));
    mFontName->setToolTip(QStringLiteral("Change font of selected text"));
    mFontName->setCurrentFont(QFont(QStringLiteral("Arial")));
    mFormatBar->addWidget(mFontName);
    // A font picked in the combo box is merged into the selection, or into the word under the
    // caret, through mergeFormat.
    connect(mFontName, &QFontComboBox::textActivated, this, [this](const QString &family) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        mergeFormat(f);
    });
    mFontSize = new QComboBox(this);
    mFontSize->setObjectName(QStringLiteral("FontSize"));
    mFontSize->setToolTip(QStringLiteral("Change font size of selected text"));
    mFontSize->setEditable(true);
    for (int s : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        mFontSize->addItem(QString::number(s));
    mFontSize->setCurrentText(QStringLiteral("11"));
    mFormatBar->addWidget(mFontSize);
    // Typed sizes outside 6 to 72 points, or text that is not a number, are ignored: "100" and
    // "abc" change nothing, "10.5" applies.
    connect(mFontSize, &QComboBox::textActivated, this, [this](const QString &text) {
        bool ok = false;
        const double size = text.toDouble(&ok);
        if (!ok || size < 6 || size > 72)
            return;
        QTextCharFormat f;
        f.setFontPointSize(size);
        mergeFormat(f);
    });
    auto *colour = new QToolButton(this);
    colour->setObjectName(QStringLiteral("FontColor"));
    colour->setText(QStringLiteral("Color"));
    colour->setToolTip(QStringLiteral("Change color of selected text"));
    colour->setPopupMode(QToolButton::InstantPopup);
    // The colour menu belongs to its button and is freed with it.
    auto *colours = new QMenu(colour);
    // The sixteen colours of the letters' colour table, by the names a writer knows them by.
    static const struct
    {
        const char *name;
        QRgb rgb;
    } sixteen[] = {{"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
                   {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Gray", 0x808080},
                   {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},     {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
                   {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF}};
    // Each colour gets a 16 by 16 swatch icon, and choosing it merges that foreground colour into
    // the selection.
    for (const auto &entry : sixteen) {
        const QColor c = QColor::fromRgb(entry.rgb);
        QPixmap swatch(16, 16);
        swatch.fill(c);
        QPainter frame(&swatch);
        frame.setPen(Qt::darkGray); // so that white shows on a white menu
        frame.drawRect(0, 0, 15, 15);
        frame.end();
        QAction *item = colours->addAction(QIcon(swatch), QString::fromLatin1(entry.name), this, [this, c] {
            QTextCharFormat f;
            f.setForeground(c);
            mergeFormat(f);
        });
        item->setObjectName(QStringLiteral("Color") + QString::fromLatin1(entry.name));
    }
    colour->setMenu(colours);
    mFormatBar->addWidget(colour);
    // Adds a checkable button to the format bar; the caller connects what it does.
    auto toggle = [&](const char *name, const QString &text, const QString &hint) {
        QAction *a = mFormatBar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setCheckable(true);
        return a;
    };
    mBold = toggle("WPBold", QStringLiteral("B"), QStringLiteral("Bold selected text"));
    // Bold, italic and underline take the button's new checked state, so one click sets or clears
    // the style for the selection.
    connect(mBold, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    mItalic = toggle("WPItalic", QStringLiteral("I"), QStringLiteral("Italicize selected text"));
    connect(mItalic, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeFormat(f);
    });
    mUnderline = toggle("WPUnderline", QStringLiteral("U"), QStringLiteral("Underline selected text"));
    connect(mUnderline, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mergeFormat(f);
    });
    mFormatBar->addSeparator();
    // The group makes the three alignment buttons exclusive; AlignAbsolute keeps left and right
    // from being flipped for right-to-left text.
    auto *align = new QActionGroup(this);
    mAlignLeft = toggle("WPLeft", QStringLiteral("Left"), QStringLiteral("Left justify text"));
    mAlignCenter = toggle("WPCenter", QStringLiteral("Center"), QStringLiteral("Center text"));
    mAlignRight = toggle("WPRight", QStringLiteral("Right"), QStringLiteral("Right justify text"));
    for (auto [a, flag] : {std::pair{mAlignLeft, Qt::AlignLeft}, std::pair{mAlignCenter, Qt::AlignHCenter},
                           std::pair{mAlignRight, Qt::AlignRight}}) {
        align->addAction(a);
        connect(a, &QAction::triggered, this, [this, flag] { mEdit->setAlignment(flag | Qt::AlignAbsolute); });
    }
    mAlignLeft->setChecked(true);
}

// Applies a character format to the selection, or to the word under the caret when nothing is
// selected, and to the format used for text typed next, so that a click on Bold affects both the
// word and what follows.
void TFrmEditor::mergeFormat(const QTextCharFormat &format)
{
    QTextCursor cursor = mEdit->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    mEdit->mergeCurrentCharFormat(format);
    mEdit->setFocus();
    // A larger size moves the text after it: the view stays with the caret, not with a place on
    // the page that now shows other text.
    mView->showCursor();
}

// Shows the format under the caret on the format bar; a format without a point size shows 11, the
// document's default size.
void TFrmEditor::updateFormatBar(const QTextCharFormat &format)
{
    const QFont f = format.font();
    mFontName->setCurrentFont(f);
    mFontSize->setCurrentText(QString::number(f.pointSizeF() > 0 ? f.pointSizeF() : 11));
    mBold->setChecked(f.bold());
    mItalic->setChecked(f.italic());
    mUnderline->setChecked(f.underline());
}

// Shows or hides the bar belonging to a View item; the tool bar's separator line goes with the
// tool bar.
void TFrmEditor::setBar(QAction *item, bool shown)
{
    if (item == mToolbarItem) {
        mToolBar->setVisible(shown);
        mToolLine->setVisible(shown);
    } else if (item == mFormatBarItem) {
        mFormatBar->setVisible(shown);
    } else if (item == mRulerItem) {
        mRuler->setVisible(shown);
    } else if (item == mStatusBarItem) {
        mStatusBar->setVisible(shown);
    }
}

// Reads the four bar settings from the INI in the order of the items array, then checks the View
// items and shows or hides the bars to match.
void TFrmEditor::readBarSettings()
{
    bool shown[4] = {true, true, true, true};
    // Reads never throw: a QMK.INI that cannot be read gives the defaults.
    const ini::IniFile settings(qmk::QmkPaths::iniFile());
    shown[0] = Ws::ToolbarEditor.read(settings);
    shown[1] = Ws::FormatBarEditor.read(settings);
    shown[2] = Ws::RulerEditor.read(settings);
    shown[3] = Ws::StatusBarEditor.read(settings);
    QAction *items[4] = {mToolbarItem, mFormatBarItem, mRulerItem, mStatusBarItem};
    for (int i = 0; i < 4; ++i) {
        items[i]->setChecked(shown[i]);
        setBar(items[i], shown[i]);
    }
}

// Writes the four View item states back into the INI in one update; it can throw, which the
// destructor catches.
void TFrmEditor::writeBarSettings()
{
    ini::IniFile::update(qmk::QmkPaths::iniFile(), [this](ini::IniFile &ini) {
        Ws::ToolbarEditor.write(ini, mToolbarItem->isChecked());
        Ws::FormatBarEditor.write(ini, mFormatBarItem->isChecked());
        Ws::RulerEditor.write(ini, mRulerItem->isChecked());
        Ws::StatusBarEditor.write(ini, mStatusBarItem->isChecked());
    });
}

void TFrmEditor::setStatusCaption(const QString &caption)
{
    mCaptionPanel->setText(caption);
}

// Status tips of menu items and tool buttons are shown in the hint panel of the editor's own
// status bar.
bool TFrmEditor::event(QEvent *e)
{
    if (e->type() == QEvent::StatusTip) {
        mHintPanel->setText(static_cast<QStatusTipEvent *>(e)->tip());
        return true;
    }
    return QDialog::event(e);
}

// Loads the memo of the table's current row into the document. The row's bookmark is kept for
// holdBoundRow only when the table is open and on a row; otherwise it is 0, meaning no row to
// return to. An empty field name means the LETTER field.
void TFrmEditor::bind(dbf::Table *table, const QString &field)
{
    mTable = table;
    mField = field.isEmpty() ? QStringLiteral("LETTER") : field.toUpper();
    mBoundRow = table && table->isOpen() && !table->eof() && !table->bof() ? table->bookmark() : 0;
    mLoadFailed = false;
    try {
        // With no table the document is loaded from an empty byte array.
        richtext::Memo::load(table ? table->memoBytes(mField) : QByteArray(), mDoc);
    } catch (const std::exception &e) {
        // Saving over a text that could not be read would lose it: the editor refuses it.
        mLoadFailed = true;
        ui::dialogs().error(
            QStringLiteral("The text of this letter cannot be read:\n%1").arg(QString::fromUtf8(e.what())));
    }
    // The page's margins first, so that Undo does not start with them.
    pageChanged();
    // Turning undo off and on again clears the undo stack, so the first Undo cannot take back the
    // loaded text or its margins.
    mDoc->setUndoRedoEnabled(false);
    mDoc->setUndoRedoEnabled(true);
    mDoc->setModified(false);
    showTop();
    // Loading and pageChanged have set the change flag through the document's signals; a freshly
    // bound text is unchanged.
    mLetterModified = false;
}

void TFrmEditor::showTop()
{
    // Reading the text moves the cursor along to its end; a letter is read from its start.
    mEdit->setTextCursor(QTextCursor(mDoc));
    // Scrolls the page view to the top of the first page.
    mView->showPageTop();
}

int TFrmEditor::zoom() const
{
    return mView->zoom();
}

// Pushes the document's paper size and margins, in twips, to the text widget so it lays the text
// out on that page, then redraws the ruler.
void TFrmEditor::pageChanged()
{
    const richtext::PageSetup s = richtext::PageSetup::of(mDoc);
    const QSizeF paper = s.pageSizeTwips();
    mEdit->setPage(qRound(paper.width()), qRound(paper.height()), s.marginLeft, s.marginRight, s.marginTop,
                   s.marginBottom);
    updateRuler();
}

// The ruler gets pixels per inch at the current zoom and the text's left edge and width on screen:
// at zoom 150, 144 pixels per inch, and a text left offset of 96 pixels is drawn 144 pixels from
// the page's edge.
void TFrmEditor::updateRuler()
{
    const double scale = mView->zoom() / 100.0;
    mRuler->setGeometryOfText(96.0 * scale, mView->pageLeftInViewport() + qRound(mEdit->textLeft() * scale),
                              qRound(mEdit->textWidth() * scale));
}

void TFrmEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The first show only runs FormShow, and only after the event loop has put the window on
    // screen, so that messages and printing appear over it.
    if (!mShown) {
        mShown = true;
        QTimer::singleShot(0, this, &TFrmEditor::FormShow);
    }
}

// Runs once after the window first appears. A text that could not be read closes the editor at
// once; otherwise the account-letter modes get their keyword values, print modes print and close,
// and edit modes restore placement and lock the row.
void TFrmEditor::FormShow()
{
    raise();
    activateWindow();
    if (mLoadFailed) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    if (mMode == qmk::EditorMode::EditAccountLetter || mMode == qmk::EditorMode::NewAccountLetter) {
        MergeKeywords();
        if (mMode == qmk::EditorMode::NewAccountLetter)
            ApplyLetterMargins();
    } else if (mMode == qmk::EditorMode::PrintAccountLetter) {
        MergeKeywords();
    }
    if (isPrintMode(mMode)) {
        mLetterModified = false; // the merged text of a printout is never offered for saving
        // The short delay lets the window draw the merged letter before the print dialog opens
        // over it.
        QTimer::singleShot(100, this, &TFrmEditor::Timer1Timer);
        return;
    }
    mPlacement->RestorePlacement();
    // If the row cannot be put in edit, EnsureEditState has already shown why and closed the
    // editor.
    if (!EnsureEditState())
        return;
    // A letter that only received its keyword values does not ask to be saved.
    mLetterModified = false;
    showTop();
    mEdit->setFocus();
}

void TFrmEditor::showDbfError(const std::exception &e, bool lock)
{
    // A lock conflict is a warning to try again later; any other table error is shown as it is.
    if (lock) {
        ui::dialogs().warning(QStringLiteral("This text is being edited at another workstation and cannot be "
                                             "changed until it is closed there. Please try again later.\n\n%1")
                                  .arg(QString::fromUtf8(e.what())));
    } else {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
}

// The row must be in edit or append before the user types. No table needs nothing; a row already
// in edit is kept; otherwise edit() is tried, and a table error is shown and closes the editor as
// rejected.
bool TFrmEditor::EnsureEditState()
{
    if (!mTable)
        return true;
    const auto state = mTable->state();
    if (state == dbf::Table::State::Edit || state == dbf::Table::State::Append)
        return true;
    try {
        mTable->edit();
        return true;
    } catch (const dbf::DbfError &e) {
        showDbfError(e, e.isLockConflict());
    }
    QDialog::done(QDialog::Rejected);
    return false;
}

// Replaces keywords in the document with this account's values; nothing happens without merge
// values. FormShow clears the change flag set here again for the edit modes.
void TFrmEditor::MergeKeywords()
{
    if (!mMerge)
        return;
    mMerge->MergeDocument(mDoc);
    mLetterModified = true;
    mEdit->viewport()->update();
}

// Sets the document's margins, given in inches, from the account's letter margins and redraws the
// page; nothing happens when no margins were given.
void TFrmEditor::ApplyLetterMargins()
{
    if (!mMargins)
        return;
    richtext::PageSetup s = richtext::PageSetup::of(mDoc);
    s.setMarginsInches(mMargins->left, mMargins->right, mMargins->top, mMargins->bottom);
    s.applyTo(mDoc);
    pageChanged();
}

// Makes sure saving writes into the row the text was read from. A row being appended, or in edit
// on the same bookmark (or with no bookmark kept), is used as it is; a row back in browse is found
// again by bookmark and locked again; anything else is refused with a message and false.
bool TFrmEditor::holdBoundRow()
{
    const auto state = mTable->state();
    if (state == dbf::Table::State::Append)
        return true;
    // Example: bound to bookmark 7 and the table is still in edit on bookmark 7: save goes ahead;
    // in edit on bookmark 9: refused.
    if (state == dbf::Table::State::Edit && (!mBoundRow || mTable->bookmark() == mBoundRow))
        return true;
    // The row left edit state while the editor was open (its window posted or moved the table):
    // the text goes back to the row it was read from, locked again, and to no other row.
    if (state == dbf::Table::State::Browse && mBoundRow
        && (mTable->bookmark() == mBoundRow || mTable->gotoBookmark(mBoundRow))) {
        mTable->edit();
        return true;
    }
    ui::dialogs().error(QStringLiteral("The %1 cannot be saved: the record it was opened from is no longer "
                                       "available (it was removed, or the window that opened the editor is "
                                       "editing another record).\n\nUse File > Export Letter to File to keep "
                                       "the text, then cancel the changes.")
                            .arg(textNoun(mMode)));
    return false;
}

// Saves into the bound row and closes as accepted. With no table there is nothing to write and the
// editor only closes; any table error leaves it open.
void TFrmEditor::FileSaveItemClick()
{
    if (mTable) {
        try {
            if (!holdBoundRow())
                return; // the editor stays open with the text as it is
            // Master letters also get today's date in MISCSTR2 each time they are saved.
            if (mMode == qmk::EditorMode::MasterLetter)
                mTable->setText(QStringLiteral("MISCSTR2"), qmk::DateFormat::formatDate(qmk::Clock::today()));
            mTable->setMemoBytes(mField, richtext::Memo::save(mDoc));
            // The row is posted and then flushed so the saved text reaches the file before the
            // editor closes.
            mTable->post();
            mTable->flush();
        } catch (const dbf::DbfError &e) {
            // The editor stays open with the letter as it is, so the user can try again or cancel.
            showDbfError(e, e.isLockConflict());
            return;
        }
    }
    mLetterModified = false;
    QDialog::done(QDialog::Accepted);
}

// Drops the row's pending edit or append, if any, and closes as rejected; the change flag is
// cleared so nothing asks again.
void TFrmEditor::FileCancelClick()
{
    if (mTable) {
        const auto state = mTable->state();
        if (state == dbf::Table::State::Edit || state == dbf::Table::State::Append)
            mTable->cancel();
    }
    mLetterModified = false;
    QDialog::done(QDialog::Rejected);
}

void TFrmEditor::FileExitItemClick()
{
    reject();
}

// Esc, the close box and File > Exit come here. An unchanged text closes; a changed one asks: Yes
// saves (a failed save keeps the editor open), No drops the changes, Cancel keeps editing.
void TFrmEditor::reject()
{
    if (!mLetterModified) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    switch (ui::dialogs().confirm(saveQuestion(mMode), ui::Buttons::YesNoCancel)) {
    case ui::Answer::Yes: FileSaveItemClick(); break;
    case ui::Answer::No: FileCancelClick(); break;
    default: break;
    }
}

// Prints the document through the print dialog and returns whether it was printed. A cancelled
// dialog returns false without setting mPrintFailed, which is how Timer1Timer tells a cancel from
// a printer fault.
bool TFrmEditor::FilePrintItemClick()
{
    richtext::Paginator pages(mDoc);
    // A letter's header starts at the paper's top edge.
    pages.setFirstPageTopMargin(1);
    const int count = pages.pageCount();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("QMK Letter"));
    printer.setPrintRange(QPrinter::AllPages);
    // The dialog offers pages 1 to the letter's page count.
    printer.setFromTo(1, count);
    if (!ui::dialogs().printSetup(printer))
        return false;
    int from = 1;
    int to = 0;
    // A chosen page range is kept inside the letter: with 3 pages, 2 to 9 prints 2 to 3, and 0 to
    // 1 prints page 1 only; for all pages, from 1 and to 0 are passed on.
    if (printer.printRange() == QPrinter::PageRange) {
        from = qBound(1, printer.fromPage(), count);
        to = qBound(from, printer.toPage(), count);
    }
    bool printed = false;
    QString fileProblem; // a print to a file that could not be written whole says why
    {
        ui::BusyCursor busy;
        // The busy cursor covers only the printing, and is gone before any message below appears.
        printed = reportkit::PrinterFile::print(
            printer, [&] { return pages.print(&printer, from, to); }, &fileProblem);
    }
    if (!printed) {
        mPrintFailed = true;
        ui::dialogs().warning(fileProblem.isEmpty() ? QStringLiteral(
                                  "The letter could not be printed. Please check the printer and try again.")
                                                    : fileProblem);
        return false;
    }
    // The printed flag is what open() reports back to the caller.
    mLetterPrinted = true;
    return true;
}

// The print modes' only step after the window shows: print, then close unless the printer failed.
// FileCancelClick drops any pending row edit, so a printout never writes to the table.
void TFrmEditor::Timer1Timer()
{
    mPrintFailed = false;
    FilePrintItemClick();
    // A printer fault leaves the editor open so the user sees the letter; a cancelled dialog closes it.
    if (mPrintFailed)
        return;
    FileCancelClick();
}

// Opens the keyword picker and types the chosen token at the caret; the change flag is set before
// the picker opens, so a cancelled picker still counts as a change.
void TFrmEditor::Keyword1Click()
{
    mLetterModified = true;
    TFrmAddKeyword picker(this);
    if (picker.exec() != QDialog::Accepted)
        return;
    const QString token = picker.selectedToken();
    if (token.isEmpty())
        return;
    QTextCursor cursor = mEdit->textCursor();
    cursor.insertText(token);
    mEdit->setTextCursor(cursor);
    // In the account-letter modes with merge values the new keyword is at once replaced in the
    // document by its value for this account, as the rest of the letter already was.
    if (mMerge && (mMode == qmk::EditorMode::EditAccountLetter || mMode == qmk::EditorMode::NewAccountLetter)) {
        QString caption = token;
        QString value;
        if (mMerge->LookupKeyword(0, caption, value))
            mMerge->ReplaceKeyword(mDoc, caption, value);
    }
}

// Edits the document's page setup in a dialog and, on OK, applies it and redraws the page and
// ruler; the change flag is set even when the dialog is cancelled.
void TFrmEditor::PageSetup1Click()
{
    mLetterModified = true;
    EditorPageDialog dialog(richtext::PageSetup::of(mDoc), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.pageSetup().applyTo(mDoc);
    pageChanged();
}

// Applies the paragraph dialog's format to the paragraphs under the caret or selection; the ruler
// is repainted to show the new indents.
void TFrmEditor::Paragraph1Click()
{
    mLetterModified = true;
    EditorParagraphDialog dialog(mEdit->textCursor().blockFormat(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    mEdit->textCursor().mergeBlockFormat(dialog.format());
    mRuler->update();
}

void TFrmEditor::EditPasteItemClick()
{
    mLetterModified = true;
    mEdit->paste();
    // Pasted rich text may bring margins of its own; a new letter keeps the account's.
    if (mMode == qmk::EditorMode::NewAccountLetter)
        ApplyLetterMargins();
}

// Inserts a picture file at the caret. The file is read whole and decoded from memory; a file that
// cannot be opened or decoded gives a message and inserts nothing.
void TFrmEditor::insertPicture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::dialogs().error(QStringLiteral("The picture %1 cannot be opened.").arg(path));
        return;
    }
    QByteArray bytes = file.readAll();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // The format must be read before read() decodes the image.
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull()) {
        ui::dialogs().error(QStringLiteral("The file %1 is not a picture that can be inserted.").arg(path));
        return;
    }
    richtext::Picture picture;
    // PNG and JPEG files are kept byte for byte; any other picture, a BMP or GIF for instance, is
    // stored re-encoded as PNG.
    if (format == "png" || format == "jpeg" || format == "jpg") {
        picture.kind = format == "png" ? richtext::Picture::Png : richtext::Picture::Jpeg;
        picture.data = bytes;
    } else {
        // Letters keep pictures as PNG or JPEG, which every RTF reader draws.
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
        picture.kind = richtext::Picture::Png;
        picture.data = out.data();
    }
    picture.picw = image.width();
    picture.pich = image.height();
    // Shown at 96 dpi, but never wider than the text.
    const richtext::PageSetup s = richtext::PageSetup::of(mDoc);
    // The text width is the paper width less both margins, in twips.
    const double textTwips = s.pageSizeTwips().width() - s.marginLeft - s.marginRight;
    // At 96 dpi one pixel is 15 twips. Example: a 1200 by 600 pixel image is 18000 by 9000 twips;
    // with a text width of 9360 twips it becomes 9360 by 4680, shown at 624 by 312 pixels.
    double w = image.width() * 15.0;
    double h = image.height() * 15.0;
    if (w > textTwips) {
        h = h * textTwips / w;
        w = textTwips;
    }
    picture.picwGoal = qRound(w);
    picture.pichGoal = qRound(h);
    QTextImageFormat img;
    // The picture is added to the document as a resource, and its name is what the image format
    // refers to.
    img.setName(picture.addTo(mDoc));
    img.setWidth(w / 15.0);
    img.setHeight(h / 15.0);
    mEdit->textCursor().insertImage(img);
}

// Asks for a picture file and inserts it at the caret; a cancelled dialog inserts nothing, though
// the change flag is already set.
void TFrmEditor::InsertGraphicImage1Click()
{
    mLetterModified = true;
    const QString path =
        ui::dialogs().openFileName(QStringLiteral("Insert Graphic"), QString(),
                                   QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif);;All files (*)"));
    if (!path.isEmpty())
        insertPicture(path);
}

// Inserts a text or rich-text file at the caret; a file that cannot be opened or read gives a
// message and the letter is left as it was.
void TFrmEditor::InsertText1Click()
{
    mLetterModified = true;
    const QString path =
        ui::dialogs().openFileName(QStringLiteral("Insert Text"), QString(),
                                   QStringLiteral("Rich Text and Text (*.rtf *.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::dialogs().error(QStringLiteral("The file %1 cannot be opened.").arg(path));
        return;
    }
    try {
        QTextCursor cursor = mEdit->textCursor();
        richtext::Memo::insert(cursor, file.readAll());
    } catch (const std::exception &e) {
        ui::dialogs().error(
            QStringLiteral("The file %1 cannot be read:\n%2").arg(path, QString::fromUtf8(e.what())));
    }
}

// Writes the letter to a file chosen by the user, as rich text unless the name ends in .txt.
void TFrmEditor::ExportLettertoFile1Click()
{
    QString path = ui::dialogs().saveFileName(QStringLiteral("Export Letter to File"), QString(),
                                              QStringLiteral("Rich Text (*.rtf);;Text (*.txt)"));
    if (path.isEmpty())
        return;
    // The suffix is taken before .rtf is added, so a name without one is written as rich text:
    // "letter" becomes letter.rtf.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        path += QStringLiteral(".rtf");
    QByteArray bytes;
    if (suffix == QStringLiteral("txt")) {
        // Text files of the program are Windows-1252 with CR LF; a character that text cannot hold
        // is named rather than written as something else.
        QString unheld;
        bytes = richtext::Memo::windowsText(mDoc, &unheld);
        if (!unheld.isEmpty()) {
            ui::dialogs().warning(QStringLiteral("The letter could not be written to %1 as text: it holds "
                                                 "characters a text file cannot hold (%2). Export it as Rich "
                                                 "Text instead.")
                                      .arg(path, unheld));
            return;
        }
    } else {
        bytes = richtext::Memo::save(mDoc);
    }
    QString error;
    // The file is written whole or not at all, and a failure says why.
    if (!ini::WholeFile::write(path, bytes, &error))
        ui::dialogs().error(QStringLiteral("The letter could not be written to %1:\n%2").arg(path, error));
}

void TFrmEditor::PageBreak1Click()
{
    // A page break is a paragraph that starts on a new page, as the RTF writer and the paginator know it.
    QTextCursor cursor = mEdit->textCursor();
    // The edit block makes the new paragraph and its page-break format one step for Undo.
    cursor.beginEditBlock();
    cursor.insertBlock();
    QTextBlockFormat f = cursor.blockFormat();
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.setBlockFormat(f);
    cursor.endEditBlock();
    mEdit->setTextCursor(cursor);
}

// Find and Replace share one dialog class, started with the selected text as the text to find.
void TFrmEditor::Find1Click()
{
    EditorFindDialog dialog(mEdit, false, this);
    dialog.setFindText(mEdit->textCursor().selectedText());
    dialog.exec();
}

void TFrmEditor::Replace1Click()
{
    EditorFindDialog dialog(mEdit, true, this);
    dialog.setFindText(mEdit->textCursor().selectedText());
    dialog.exec();
}

void TFrmEditor::Font1Click()
{
    // The dialog starts from the first character's font and shows blank what differs across the
    // selection; what the user leaves blank or as it was shown stays each character's own, so OK
    // without a change keeps every font, and only what was chosen is applied to the whole selection.
    QTextCursor cursor = mEdit->textCursor();
    const QFont fallback = mDoc->defaultFont();
    const qreal fallbackSize = fallback.pointSizeF() > 0 ? fallback.pointSizeF() : 11;
    // A fragment's family is its first font family, or the document's default family when it names
    // none.
    auto familyOf = [&](const QTextCharFormat &format) {
        const QStringList families = format.fontFamilies().toStringList();
        return families.isEmpty() || families.first().isEmpty() ? fallback.family() : families.first();
    };
    // A size of 0 or less means the fragment has none of its own, so the document's default size
    // is used, or 11 when that has none either.
    auto sizeOf = [&](const QTextCharFormat &format) {
        return format.fontPointSize() > 0 ? format.fontPointSize() : fallbackSize;
    };
    // Demi-bold and heavier count as bold, matching what the dialog shows.
    auto boldOf = [](const QTextCharFormat &format) { return format.fontWeight() >= QFont::DemiBold; };
    QList<QTextCharFormat> formats;
    if (cursor.hasSelection()) {
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        // Collects the format of every fragment overlapping the selection, over all the paragraphs
        // it spans; the first one found is the font the dialog starts from.
        for (QTextBlock block = mDoc->findBlock(start); block.isValid() && block.position() < end;
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.position() < end && fragment.position() + fragment.length() > start)
                    formats << fragment.charFormat();
            }
        }
        // When no fragment overlaps the selection, the format at the selection's first character
        // is used.
        if (formats.isEmpty()) {
            QTextCursor first(mDoc);
            first.setPosition(start + 1);
            formats << first.charFormat();
        }
    } else {
        formats << mEdit->currentCharFormat();
    }
    const QTextCharFormat &current = formats.constFirst();
    ui::FontRequest request;
    request.font = current.font();
    const QString family = familyOf(current);
    request.font.setFamily(family);
    request.font.setPointSizeF(sizeOf(current));
    for (const QTextCharFormat &f : std::as_const(formats)) {
        request.mixedFamily |= familyOf(f).compare(family, Qt::CaseInsensitive) != 0;
        request.mixedSize |= !qFuzzyCompare(sizeOf(f), sizeOf(current));
        request.mixedStyle |= boldOf(f) != boldOf(current) || f.fontItalic() != current.fontItalic();
        request.mixedUnderline |= f.fontUnderline() != current.fontUnderline();
        request.mixedStrikeOut |= f.fontStrikeOut() != current.fontStrikeOut();
    }
    const std::optional<ui::FontChoice> chosen = ui::dialogs().chooseFont(request);
    if (!chosen)
        return;
    QTextCharFormat f;
    // The face shown for the stored family (Liberation Sans for Arial) is the stored family
    // unchanged, so a letter keeps the names other word processors know.
    if (chosen->family) {
        const QString &picked = *chosen->family;
        // A picked face counts as unchanged when it is the face shown for the stored family or the
        // stored family itself: with Arial shown as Liberation Sans, leaving Liberation Sans keeps
        // Arial.
        const bool asShown = picked.compare(QFontInfo(request.font).family(), Qt::CaseInsensitive) == 0
            || picked.compare(family, Qt::CaseInsensitive) == 0;
        if (request.mixedFamily || !asShown)
            f.setFontFamilies({picked});
    }
    if (chosen->pointSize && (request.mixedSize || !qFuzzyCompare(*chosen->pointSize, sizeOf(current))))
        f.setFontPointSize(*chosen->pointSize);
    if (chosen->bold && (request.mixedStyle || *chosen->bold != boldOf(current)))
        f.setFontWeight(*chosen->bold ? QFont::Bold : QFont::Normal);
    if (chosen->italic && (request.mixedStyle || *chosen->italic != current.fontItalic()))
        f.setFontItalic(*chosen->italic);
    if (chosen->underline && (request.mixedUnderline || *chosen->underline != current.fontUnderline()))
        f.setFontUnderline(*chosen->underline);
    if (chosen->strikeOut && (request.mixedStrikeOut || *chosen->strikeOut != current.fontStrikeOut()))
        f.setFontStrikeOut(*chosen->strikeOut);
    // Nothing was changed in the dialog: the letter and its change flag are left as they were.
    if (f.properties().isEmpty())
        return;
    mLetterModified = true;
    mergeFormat(f);
}

// Sets the view's zoom, checks only the matching menu item and redraws the ruler at the new scale.
void TFrmEditor::ZoomClick(int percent)
{
    mView->setZoom(percent);
    for (QAction *a : mZoomGroup->actions())
        a->setChecked(a->objectName() == QStringLiteral("Zoom%1").arg(percent));
    updateRuler();
}

// Before the zoom menu opens, the items are checked from the view's actual zoom; a zoom not in the
// list, such as 110, leaves none checked.
void TFrmEditor::Zooming1Click()
{
    for (QAction *a : mZoomGroup->actions())
        a->setChecked(a->objectName() == QStringLiteral("Zoom%1").arg(mView->zoom()));
}

// Page setup is hidden from both menus while a header or footer is edited.
void TFrmEditor::FileMenuClick()
{
    mPageSetup->setVisible(mMode != qmk::EditorMode::HeaderFooter);
    mPopPageSetup->setVisible(mMode != qmk::EditorMode::HeaderFooter);
}

void TFrmEditor::WPToolSpellChkClick()
{
    // The spell checker is loaded once per editor and kept; a dictionary that cannot be loaded
    // shows why and no check is done.
    if (!mSpell) {
        auto checker = std::make_unique<richtext::SpellChecker>();
        const SpellDictionaries &d = dictionaries();
        QString error;
        if (!checker->load(d.affix, d.dictionary, d.extras, userDictionaryPath(), &error)) {
            ui::dialogs().error(error);
            return;
        }
        mSpell = std::move(checker);
    }
    // One window for the whole check, so it stays where the user put it.
    EditorSpellDialog dialog(this);
    QHash<QString, QString> changeAll; // words the user chose to change everywhere
    bool changed = false;
    bool cancelled = false;
    int from = 0;
    // Each pass searches the document's current text from the offset from, so changes already made
    // are taken into account.
    while (auto wrong = mSpell->nextMisspelling(mDoc->toRawText(), from)) {
        QTextCursor cursor(mDoc);
        cursor.setPosition(wrong->position);
        cursor.setPosition(wrong->position + wrong->length, QTextCursor::KeepAnchor);
        mEdit->setTextCursor(cursor);
        // A word chosen for Change All before is replaced without asking again.
        QString replacement = changeAll.value(wrong->word);
        int choice = EditorSpellDialog::Change;
        if (replacement.isEmpty()) {
            QTextCursor start(cursor);
            start.setPosition(wrong->position);
            const QRect word = mEdit->cursorRect(start).united(mEdit->cursorRect(cursor));
            choice = dialog.ask(wrong->word, mSpell->suggestions(wrong->word, 10), mView->rectOnScreen(word));
            replacement = dialog.replacement();
        }
        if (choice == EditorSpellDialog::Change || choice == EditorSpellDialog::ChangeAll) {
            if (choice == EditorSpellDialog::ChangeAll)
                changeAll.insert(wrong->word, replacement);
            cursor.insertText(replacement);
            mEdit->setTextCursor(cursor);
            changed = true;
            // The search goes on after the replacement: teh at 10 changed to the continues from
            // 13.
            from = wrong->position + int(replacement.size());
        } else if (choice == EditorSpellDialog::Ignore) {
            from = wrong->position + wrong->length;
        } else if (choice == EditorSpellDialog::IgnoreAll) {
            // Ignore All makes the checker skip the word for the rest of this editor's life;
            // Ignore skips this one place only.
            mSpell->ignore(wrong->word);
            from = wrong->position + wrong->length;
        } else if (choice == EditorSpellDialog::Add) {
            if (ui::dialogs().confirm(QStringLiteral("Add \"%1\" to the dictionary?").arg(wrong->word))
                == ui::Answer::Yes) {
                // A word that cannot be saved to the user dictionary is still accepted while this
                // editor stays open.
                if (!mSpell->addUserWord(wrong->word))
                    ui::dialogs().warning(QStringLiteral("The word could not be saved in %1; it is accepted until "
                                                         "the editor closes.")
                                              .arg(userDictionaryPath()));
                from = wrong->position + wrong->length;
            }
        } else {
            // Any other answer, the dialog's close included, ends the check without the completion
            // message.
            cancelled = true;
            break;
        }
    }
    dialog.hide();
    if (!cancelled)
        ui::dialogs().information(QStringLiteral("The spelling check is complete."));
    // Replacements made in the check count as changes to the letter.
    if (changed)
        mLetterModified = true;
}

// Runs one editor for a request and reports whether the text was saved, whether it was printed,
// and its plain text. The row is bound before being put in edit, so the bookmark is taken while
// the table is still on it; a row that cannot be locked gives a message and returns the result as
// it was constructed.
qmk::EditorResult TFrmEditor::open(const qmk::EditorRequest &request, const std::optional<LetterMargins> &margins)
{
    qmk::EditorResult result;
    TFrmEditor editor(request.parent);
    editor.bind(request.table, request.field);
    if (request.putInEdit && request.table && request.table->state() == dbf::Table::State::Browse) {
        try {
            request.table->edit();
        } catch (const dbf::DbfError &e) {
            editor.showDbfError(e, e.isLockConflict());
            return result;
        }
    }
    // Mode, caption, margins and merge values are all set before exec(), since FormShow uses them
    // as soon as the window shows.
    editor.setEditorMode(request.mode);
    editor.setStatusCaption(request.caption);
    if (margins)
        editor.setLetterMargins(*margins);
    if (request.merge)
        editor.setMergeValues(*request.merge);
    result.saved = editor.exec() == QDialog::Accepted;
    result.printed = editor.letterPrinted();
    // Line breaks inside a paragraph (merged addresses) read as new lines, as openers search by line.
    result.plainText = editor.document()->toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n'));
    return result;
}

} // namespace letters
