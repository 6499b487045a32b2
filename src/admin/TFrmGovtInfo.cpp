/*
 * Shows a rich-text information page for each agency row of Agencies.dbf, in a window that deletes
 * itself when closed. The constructor opens the table, fills the combo box with AGENCY names in
 * index order and shows the first row's INFO memo. Each change of agency first writes back an
 * edited page and then finds the new row by key. F2 switches between reading and editing; editing
 * reveals a formatting toolbar. Leaving edit mode, changing agency and closing all store the page
 * to the row remembered by its bookmark. If the table cannot be opened, the window minimises and
 * closes itself and skips saving its placement.
 */
#include "admin/TFrmGovtInfo.h"

#include "core/AppState.h"
#include "core/QmkPaths.h"
#include "core/TQMKPlace.h"
#include "core/TableRoutines.h"
#include "core/WorkstationSettings.h"
#include "platform/richtext/Memo.h"
#include "platform/richtext/RtfError.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace admin {

namespace {

// Links on a page read as links: bold, underlined and blue.
void markLinks(QTextDocument *doc)
{
    // Each anchor fragment is selected by its position and length and a merged format is laid over
    // it. The fragment's other attributes, including its href, stay as they were.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isAnchor())
                continue;
            QTextCursor c(doc);
            c.setPosition(fragment.position());
            c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat f;
            f.setFontWeight(QFont::Bold);
            f.setFontUnderline(true);
            f.setForeground(Qt::blue);
            c.mergeCharFormat(f);
        }
    }
}

} // namespace

TFrmGovtInfo::TFrmGovtInfo(QWidget *parent)
    : QWidget(parent)
{
    // The busy cursor spans the whole constructor, including reading the table.
    ui::BusyCursor busy;
    setObjectName(QStringLiteral("FrmGovtInfo"));
    setWindowTitle(QStringLiteral("Government Agency Information"));
    // Closing deletes the window, so the destructor's placement save runs on every close.
    setAttribute(Qt::WA_DeleteOnClose);

    CmBxAgency = new QComboBox(this);
    CmBxAgency->setObjectName(QStringLiteral("CmBxAgency"));
    CmBxAgency->setEditable(false);
    auto *label = new QLabel(QStringLiteral("Entity Name:"), this);
    label->setBuddy(CmBxAgency);

    mPage = new QTextBrowser(this);
    mPage->setObjectName(QStringLiteral("DBRichEdit1"));
    // The browser follows no link itself; anchorClicked hands each click to
    // DBRichEdit1HotSpotClick, which decides.
    mPage->setOpenLinks(false);
    mPage->setOpenExternalLinks(false);
    // Pages open read-only; ToggleEditing is the only switch into edit mode.
    mPage->setReadOnly(true);
    connect(mPage, &QTextBrowser::anchorClicked, this, &TFrmGovtInfo::DBRichEdit1HotSpotClick);

    makeToolBar();

    auto *top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(CmBxAgency, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(mPage, 1);
    layout->addWidget(mFormatBar);

    // The entry name is set now, but the ini file is given only at first show, just before
    // RestorePlacement.
    mPlacement = new qmk::TQMKPlace(this);
    mPlacement->setObjectName(QStringLiteral("Placement1"));
    mPlacement->setEntry(qmk::WorkstationSettings::GovtInfoPlacement.keyName());
    resize(600, 450);

    // The result goes into the shared TableOpenFailed, which showEvent and the destructor read
    // later.
    const bool ok = qmk::OpenDataTable(TblAgencies, QStringLiteral("Agencies.dbf"));
    qmk::appState().TableOpenFailed = !ok;
    if (ok) {
        // The AGENCY index orders the list and is the key findKey searches in CmBxAgencyChange.
        TblAgencies.setCurrentTag(QStringLiteral("AGENCY"));
        for (TblAgencies.first(); !TblAgencies.eof(); TblAgencies.next())
            CmBxAgency->addItem(TblAgencies.text(QStringLiteral("AGENCY")));
        // Rewinds after the loop left the cursor at eof, so the first page shown matches index 0.
        TblAgencies.first();
        if (CmBxAgency->count() > 0)
            CmBxAgency->setCurrentIndex(0);
        // Called directly because the signal is not connected yet. mPageRow is still 0, so
        // storePage returns without writing.
        CmBxAgencyChange();
    }
    // Connected only after filling, so the index change caused by the first addItem does not load
    // pages mid-loop.
    connect(CmBxAgency, &QComboBox::currentIndexChanged, this, &TFrmGovtInfo::CmBxAgencyChange);
}

TFrmGovtInfo::~TFrmGovtInfo()
{
    // Placement is saved only when the table opened, matching showEvent, which restores it only in
    // that case.
    if (!qmk::appState().TableOpenFailed)
        mPlacement->SavePlacement();
}

void TFrmGovtInfo::makeToolBar()
{
    mFormatBar = new QToolBar(this);
    mFormatBar->setObjectName(QStringLiteral("WPToolBar1"));
    auto *fonts = new QFontComboBox(mFormatBar);
    fonts->setObjectName(QStringLiteral("FontName"));
    auto *sizes = new QComboBox(mFormatBar);
    sizes->setObjectName(QStringLiteral("FontSize"));
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36})
        sizes->addItem(QString::number(s));
    mFormatBar->addWidget(fonts);
    mFormatBar->addWidget(sizes);
    // Merging changes only the attributes each action sets, on the selection or at the caret.
    const auto apply = [this](const QTextCharFormat &f) { mPage->mergeCurrentCharFormat(f); };
    connect(fonts, &QFontComboBox::currentFontChanged, this, [apply](const QFont &font) {
        QTextCharFormat f;
        f.setFontFamilies({font.family()});
        apply(f);
    });
    // textActivated fires on user picks only; "12" becomes a 12.0-point size.
    connect(sizes, &QComboBox::textActivated, this, [apply](const QString &text) {
        QTextCharFormat f;
        f.setFontPointSize(text.toDouble());
        apply(f);
    });
    QAction *normal = mFormatBar->addAction(QStringLiteral("Normal"));
    normal->setObjectName(QStringLiteral("BtnNormal"));
    // Normal clears bold, italic and underline but leaves the font, size and any link anchor.
    connect(normal, &QAction::triggered, this, [apply] {
        QTextCharFormat f;
        f.setFontWeight(QFont::Normal);
        f.setFontItalic(false);
        f.setFontUnderline(false);
        apply(f);
    });
    QAction *bold = mFormatBar->addAction(QStringLiteral("Bold"));
    bold->setObjectName(QStringLiteral("BtnBold"));
    connect(bold, &QAction::triggered, this, [apply] {
        QTextCharFormat f;
        f.setFontWeight(QFont::Bold);
        apply(f);
    });
    QAction *italic = mFormatBar->addAction(QStringLiteral("Italic"));
    italic->setObjectName(QStringLiteral("BtnItalic"));
    connect(italic, &QAction::triggered, this, [apply] {
        QTextCharFormat f;
        f.setFontItalic(true);
        apply(f);
    });
    QAction *link = mFormatBar->addAction(QStringLiteral("Hyperlink"));
    link->setObjectName(QStringLiteral("BtnHyperlink"));
    connect(link, &QAction::triggered, this, [this] {
        QTextCursor c = mPage->textCursor();
        // The prompt is prefilled with the link under the caret; an empty optional means the user
        // cancelled.
        const auto address = ui::dialogs().inputText(QStringLiteral("Hyperlink"), QStringLiteral("Address:"),
                                                     c.charFormat().anchorHref());
        if (!address)
            return;
        QTextCharFormat f;
        // An empty address turns the text back into plain black, non-underlined text with no
        // anchor.
        f.setAnchor(!address->isEmpty());
        f.setAnchorHref(*address);
        f.setFontUnderline(!address->isEmpty());
        f.setForeground(address->isEmpty() ? QBrush(Qt::black) : QBrush(Qt::blue));
        c.mergeCharFormat(f);
    });
    // Hidden until ToggleEditing enters edit mode.
    mFormatBar->setVisible(false);
}

void TFrmGovtInfo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Placement and the failure check run only on the first show, not when the window is shown
    // again after minimising.
    if (mShownOnce)
        return;
    mShownOnce = true;
    if (qmk::appState().TableOpenFailed) {
        // Closing is deferred to the next turn of the event loop instead of running inside
        // showEvent. Deleting on close then runs the destructor, which skips the placement save.
        showMinimized();
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    mPlacement->setIniFileName(qmk::QmkPaths::iniFile());
    mPlacement->RestorePlacement();
}

bool TFrmGovtInfo::isEditing() const
{
    return !mPage->isReadOnly();
}

void TFrmGovtInfo::showPage()
{
    mPage->clear();
    // mPageRow 0 marks "no row bound to the page", which storePage checks before writing.
    mPageRow = 0;
    if (!TblAgencies.isOpen() || TblAgencies.eof())
        return;
    mPageRow = TblAgencies.bookmark();
    try {
        // A memo that fails to load is replaced by the error text on the page.
        richtext::Memo::load(TblAgencies.memoBytes(QStringLiteral("INFO")), mPage->document());
        markLinks(mPage->document());
    } catch (const std::exception &e) {
        mPage->setPlainText(QString::fromLocal8Bit(e.what()));
    }
    // Cleared after loading, so storePage writes only the user's own edits. The error text from a
    // failed load is never written back over the memo.
    mPage->document()->setModified(false);
}

void TFrmGovtInfo::storePage()
{
    // Nothing is written when no row is bound, nothing changed or the table is closed.
    if (!mPageRow || !mPage->document()->isModified() || !TblAgencies.isOpen())
        return;
    try {
        // Returns to the page's own row rather than trusting the current position; if the row is
        // gone, the edit is not stored.
        if (!TblAgencies.gotoBookmark(mPageRow))
            return;
        TblAgencies.edit();
        TblAgencies.setMemoBytes(QStringLiteral("INFO"), richtext::Memo::save(mPage->document()));
        TblAgencies.post();
        mPage->document()->setModified(false);
    } catch (const dbf::DbfError &e) {
        // The edit is cancelled only if it had begun. The document stays modified, so a later
        // store tries again.
        if (TblAgencies.state() == dbf::Table::State::Edit)
            TblAgencies.cancel();
        ui::dialogs().error(QString::fromLocal8Bit(e.what()));
    }
}

void TFrmGovtInfo::CmBxAgencyChange()
{
    // Stores before findKey moves the cursor away from the edited row.
    storePage();
    const QString name = CmBxAgency->currentText();
    // With an unknown name, the old page stays while the combo box shows the new name. A closed
    // table or an empty name falls through to showPage, which clears the page.
    if (TblAgencies.isOpen() && !name.isEmpty() && !TblAgencies.findKey({name}))
        return; // no such row: the page stays on the current one
    showPage();
}

void TFrmGovtInfo::ToggleEditing()
{
    // Leaving edit mode stores the page before it turns read-only again.
    const bool editing = !isEditing();
    if (!editing)
        storePage();
    mFormatBar->setVisible(editing);
    mPage->setReadOnly(!editing);
    // Links stay clickable while reading; while editing a click places the caret.
    mPage->setTextInteractionFlags(editing ? Qt::TextEditorInteraction : Qt::TextBrowserInteraction);
}

void TFrmGovtInfo::DBRichEdit1HotSpotClick(const QUrl &link)
{
    // The address as the page holds it, escapes kept: decoded, a "%20" would become a blank.
    const QString address = link.toString(QUrl::FullyEncoded);
    // Addresses outside web and e-mail links are reported and never opened.
    if (!ui::Dialogs::isOpenableLink(address))
        ui::dialogs().warning(QStringLiteral("Only web and e-mail links can be opened: ") + address);
    else if (!ui::dialogs().openLink(address))
        ui::dialogs().warning(QStringLiteral("The link could not be opened: ") + address);
}

void TFrmGovtInfo::keyPressEvent(QKeyEvent *event)
{
    // F2 reaches the window from whichever of its controls has the focus.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        ToggleEditing();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFrmGovtInfo::closeEvent(QCloseEvent *event)
{
    // An edited page is kept rather than dropped with the window.
    storePage();
    // The close goes ahead even if storing failed; storePage has already shown the error.
    event->accept();
}

} // namespace admin
