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
    ui::BusyCursor busy;
    setObjectName(QStringLiteral("FrmGovtInfo"));
    setWindowTitle(QStringLiteral("Government Agency Information"));
    setAttribute(Qt::WA_DeleteOnClose);

    CmBxAgency = new QComboBox(this);
    CmBxAgency->setObjectName(QStringLiteral("CmBxAgency"));
    CmBxAgency->setEditable(false);
    auto *label = new QLabel(QStringLiteral("Entity Name:"), this);
    label->setBuddy(CmBxAgency);

    DBRichEdit1 = new QTextBrowser(this);
    DBRichEdit1->setObjectName(QStringLiteral("DBRichEdit1"));
    DBRichEdit1->setOpenLinks(false);
    DBRichEdit1->setOpenExternalLinks(false);
    DBRichEdit1->setReadOnly(true);
    connect(DBRichEdit1, &QTextBrowser::anchorClicked, this, &TFrmGovtInfo::DBRichEdit1HotSpotClick);

    makeToolBar();

    auto *top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(CmBxAgency, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBRichEdit1, 1);
    layout->addWidget(WPToolBar1);

    Placement1 = new qmk::TQMKPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setEntry(qmk::WorkstationSettings::GovtInfoPlacement.keyName());
    resize(600, 450);

    const bool ok = qmk::OpenDataTable(TblAgencies, QStringLiteral("Agencies.dbf"));
    qmk::appState().TableOpenFailed = !ok;
    if (ok) {
        TblAgencies.setCurrentTag(QStringLiteral("AGENCY"));
        for (TblAgencies.first(); !TblAgencies.eof(); TblAgencies.next())
            CmBxAgency->addItem(TblAgencies.text(QStringLiteral("AGENCY")));
        TblAgencies.first();
        if (CmBxAgency->count() > 0)
            CmBxAgency->setCurrentIndex(0);
        CmBxAgencyChange();
    }
    connect(CmBxAgency, &QComboBox::currentIndexChanged, this, &TFrmGovtInfo::CmBxAgencyChange);
}

TFrmGovtInfo::~TFrmGovtInfo()
{
    if (!qmk::appState().TableOpenFailed)
        Placement1->SavePlacement();
}

void TFrmGovtInfo::makeToolBar()
{
    WPToolBar1 = new QToolBar(this);
    WPToolBar1->setObjectName(QStringLiteral("WPToolBar1"));
    auto *fonts = new QFontComboBox(WPToolBar1);
    fonts->setObjectName(QStringLiteral("FontName"));
    auto *sizes = new QComboBox(WPToolBar1);
    sizes->setObjectName(QStringLiteral("FontSize"));
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36})
        sizes->addItem(QString::number(s));
    WPToolBar1->addWidget(fonts);
    WPToolBar1->addWidget(sizes);
    const auto apply = [this](const QTextCharFormat &f) { DBRichEdit1->mergeCurrentCharFormat(f); };
    connect(fonts, &QFontComboBox::currentFontChanged, this, [apply](const QFont &font) {
        QTextCharFormat f;
        f.setFontFamilies({font.family()});
        apply(f);
    });
    connect(sizes, &QComboBox::textActivated, this, [apply](const QString &text) {
        QTextCharFormat f;
        f.setFontPointSize(text.toDouble());
        apply(f);
    });
    QAction *normal = WPToolBar1->addAction(QStringLiteral("Normal"));
    normal->setObjectName(QStringLiteral("BtnNormal"));
    connect(normal, &QAction::triggered, this, [apply] {
        QTextCharFormat f;
        f.setFontWeight(QFont::Normal);
        f.setFontItalic(false);
        f.setFontUnderline(false);
        apply(f);
    });
    QAction *bold = WPToolBar1->addAction(QStringLiteral("Bold"));
    bold->setObjectName(QStringLiteral("BtnBold"));
    connect(bold, &QAction::triggered, this, [apply] {
        QTextCharFormat f;
        f.setFontWeight(QFont::Bold);
        apply(f);
    });
    QAction *italic = WPToolBar1->addAction(QStringLiteral("Italic"));
    italic->setObjectName(QStringLiteral("BtnItalic"));
    connect(italic, &QAction::triggered, this, [apply] {
        QTextCharFormat f;
        f.setFontItalic(true);
        apply(f);
    });
    QAction *link = WPToolBar1->addAction(QStringLiteral("Hyperlink"));
    link->setObjectName(QStringLiteral("BtnHyperlink"));
    connect(link, &QAction::triggered, this, [this] {
        QTextCursor c = DBRichEdit1->textCursor();
        const auto address = ui::dialogs().inputText(QStringLiteral("Hyperlink"), QStringLiteral("Address:"),
                                                     c.charFormat().anchorHref());
        if (!address)
            return;
        QTextCharFormat f;
        f.setAnchor(!address->isEmpty());
        f.setAnchorHref(*address);
        f.setFontUnderline(!address->isEmpty());
        f.setForeground(address->isEmpty() ? QBrush(Qt::black) : QBrush(Qt::blue));
        c.mergeCharFormat(f);
    });
    WPToolBar1->setVisible(false);
}

void TFrmGovtInfo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (mShownOnce)
        return;
    mShownOnce = true;
    if (qmk::appState().TableOpenFailed) {
        showMinimized();
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    Placement1->setIniFileName(qmk::QmkPaths::iniFile());
    Placement1->RestorePlacement();
}

bool TFrmGovtInfo::isEditing() const
{
    return !DBRichEdit1->isReadOnly();
}

void TFrmGovtInfo::showPage()
{
    DBRichEdit1->clear();
    mPageRow = 0;
    if (!TblAgencies.isOpen() || TblAgencies.eof())
        return;
    mPageRow = TblAgencies.bookmark();
    try {
        richtext::Memo::load(TblAgencies.memoBytes(QStringLiteral("INFO")), DBRichEdit1->document());
        markLinks(DBRichEdit1->document());
    } catch (const std::exception &e) {
        DBRichEdit1->setPlainText(QString::fromLocal8Bit(e.what()));
    }
    DBRichEdit1->document()->setModified(false);
}

void TFrmGovtInfo::storePage()
{
    if (!mPageRow || !DBRichEdit1->document()->isModified() || !TblAgencies.isOpen())
        return;
    try {
        if (!TblAgencies.gotoBookmark(mPageRow))
            return;
        TblAgencies.edit();
        TblAgencies.setMemoBytes(QStringLiteral("INFO"), richtext::Memo::save(DBRichEdit1->document()));
        TblAgencies.post();
        DBRichEdit1->document()->setModified(false);
    } catch (const dbf::DbfError &e) {
        if (TblAgencies.state() == dbf::Table::State::Edit)
            TblAgencies.cancel();
        ui::dialogs().error(QString::fromLocal8Bit(e.what()));
    }
}

void TFrmGovtInfo::CmBxAgencyChange()
{
    storePage();
    const QString name = CmBxAgency->currentText();
    if (TblAgencies.isOpen() && !name.isEmpty() && !TblAgencies.findKey({name}))
        return; // no such row: the page stays on the current one
    showPage();
}

void TFrmGovtInfo::ToggleEditing()
{
    const bool editing = !isEditing();
    if (!editing)
        storePage();
    WPToolBar1->setVisible(editing);
    DBRichEdit1->setReadOnly(!editing);
    // Links stay clickable while reading; while editing a click places the caret.
    DBRichEdit1->setTextInteractionFlags(editing ? Qt::TextEditorInteraction : Qt::TextBrowserInteraction);
}

void TFrmGovtInfo::DBRichEdit1HotSpotClick(const QUrl &link)
{
    // The address as the page holds it, escapes kept: decoded, a "%20" would become a blank.
    const QString address = link.toString(QUrl::FullyEncoded);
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
    event->accept();
}

} // namespace admin
