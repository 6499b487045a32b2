/*
 * Shows the caller's accounts table in a read-only grid, with a search box and a sort-order list
 * above it. Every handler works through the table's own cursor: it moves the cursor, or seeks with
 * it, and then calls selectCursorRow so the grid's highlight follows the cursor. Changing the
 * order swaps the table's index tag but keeps the highlighted account current. On OK or a
 * double-click, accept first puts the cursor on the highlighted row, so the caller reads the
 * chosen account straight from the same table.
 */
#include "accounts/TFrmAcctLookup.h"

#include "accounts/AccountLists.h"
#include "accounts/AccountSearchKeys.h"
#include "core/DateFormat.h"
#include "platform/dbf/Table.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RecordGrid.h"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace accounts {

TFrmAcctLookup::TFrmAcctLookup(dbf::Table *accountTable, const QStringList &statusList, QWidget *parent)
    : QDialog(parent)
    , mAccounts(accountTable)
    , mStatusList(statusList)
{
    setProperty("helpContext", 1019);
    setObjectName(QStringLiteral("FrmAcctLookup"));
    setWindowTitle(QStringLiteral("Patient Account Lookup"));
    auto *layout = new QVBoxLayout(this);

    auto *bar = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("&Search For:"));
    mSearch = new QLineEdit;
    mSearch->setObjectName(QStringLiteral("EdSearch"));
    searchLabel->setBuddy(mSearch);
    auto *sortLabel = new QLabel(QStringLiteral("Sort &By:"));
    mSortBox = new QComboBox;
    mSortBox->setObjectName(QStringLiteral("CmBxIndex"));
    mSortBox->addItems(AccountLists::sortCaptions());
    sortLabel->setBuddy(mSortBox);
    bar->addWidget(searchLabel);
    bar->addWidget(mSearch, 1);
    bar->addWidget(sortLabel);
    bar->addWidget(mSortBox);
    layout->addLayout(bar);

    mModel = new dbf::TableModel(mAccounts, this);
    mModel->addField(QStringLiteral("ACTNUMBER"), QStringLiteral("Account No."));
    mModel->addField(QStringLiteral("ACTNAME"), QStringLiteral("Account Name"));
    // The Status lambda captures its own copy of the list instead of this.
    const QStringList statuses = mStatusList;
    mModel->addCalculated(QStringLiteral("Status"), [statuses](const dbf::Table &row) -> QVariant {
        return AccountLists::statTypeText(statuses, row.integer(QStringLiteral("STATTYPE")));
    });
    mModel->addField(QStringLiteral("USER"), QStringLiteral("User"));
    const int charges = mModel->addField(QStringLiteral("TOTALCHGS"), QStringLiteral("Total Charges"));
    // A null or missing total shows as an empty cell rather than a formatted zero.
    mModel->setFormatter(charges, [](const QVariant &v) {
        return v.isValid() && !v.isNull() ? qmk::DateFormat::formatMoney(v.toDouble()) : QString();
    });
    const auto shortDate = [](const QVariant &v) { return qmk::DateFormat::formatDate(v.toDate()); };
    mModel->setFormatter(mModel->addField(QStringLiteral("FUDATE"), QStringLiteral("Follow-up Date")), shortDate);
    mModel->addField(QStringLiteral("POLICY1CAR"), QStringLiteral("Primary Carrier"));
    mModel->setFormatter(mModel->addField(QStringLiteral("DISCGDATE"), QStringLiteral("Discharge Date")),
                         shortDate);
    mModel->addField(QStringLiteral("PATNAME"), QStringLiteral("Patient"));

    mGrid = new QTableView;
    mGrid->setObjectName(QStringLiteral("DBGrid1"));
    mGrid->setModel(mModel);
    mGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    mGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    mGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mGrid->verticalHeader()->hide();
    // Each column as wide as the values it holds, and never narrower than its title.
    const QString widestDate = qmk::DateFormat::formatDate(QDate(2028, 12, 28));
    // One entry per column, in the order the columns were added above. For example, entry 4 is
    // Total Charges, sized to the formatted 999999999.99, and entries 5 and 7 are the two date
    // columns.
    const struct
    {
        int characters;
        QString widest;
    } widths[] = {
        {10, {}},         {24, {}}, {12, {}},         {4, {}}, {12, qmk::DateFormat::formatMoney(999999999.99)},
        {10, widestDate}, {20, {}}, {10, widestDate}, {20, {}}};
    // Stops at whichever is shorter, the model's columns or this table, so neither is read past
    // its end.
    for (int c = 0; c < mModel->columnCount() && c < int(std::size(widths)); ++c)
        ui::fitColumn(mGrid, c, widths[c].characters, widths[c].widest);
    layout->addWidget(mGrid, 1);
    connect(mGrid, &QTableView::doubleClicked, this, &TFrmAcctLookup::accept);

    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TFrmAcctLookup::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFrmAcctLookup::reject);
    layout->addWidget(buttons);

    // The starting order is set before currentIndexChanged is connected, so it does not run
    // CmBxIndexChange.
    mSortBox->setCurrentIndex(AccountLists::sortPosition(mAccounts->currentTag()));
    connect(mSortBox, &QComboBox::currentIndexChanged, this, &TFrmAcctLookup::CmBxIndexChange);
    connect(mSearch, &QLineEdit::textEdited, this, &TFrmAcctLookup::EdSearchChange);
    selectCursorRow();
    resize(900, 480);
}

// The highlight moves only when the cursor's record is among the model's rows. Otherwise the grid
// is left as it was.
void TFrmAcctLookup::selectCursorRow()
{
    const int row = mModel->rowOfCursor();
    if (row >= 0) {
        mGrid->setCurrentIndex(mModel->index(row, 0));
        mGrid->scrollTo(mModel->index(row, 0));
    }
}

void TFrmAcctLookup::CmBxIndexChange(int position)
{
    const QString tag = AccountLists::sortTag(position);
    if (tag.isEmpty())
        return;
    // A search text typed for the old order would mean nothing in the new one, so it is cleared.
    mSearch->clear();
    const int row = mGrid->currentIndex().row();
    // The highlighted row becomes the cursor, so the bookmark taken next marks the account the
    // user was looking at.
    if (row >= 0)
        mModel->moveCursorTo(row);
    try {
        const dbf::Bookmark mark = mAccounts->bookmark();
        mAccounts->setCurrentTag(tag);
        // An empty bookmark leaves the cursor wherever the new tag put it.
        if (mark)
            mAccounts->gotoBookmark(mark);
    } catch (const dbf::DbfError &e) {
        // After an error the grid is still refreshed and the highlight still follows the cursor.
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    mModel->refresh();
    selectCursorRow();
}

void TFrmAcctLookup::EdSearchChange(const QString &text)
{
    // Emptying the box does not move the grid.
    if (text.isEmpty())
        return;
    try {
        if (!AccountSearchKeys::seekNearest(*mAccounts, text))
            return; // no key of this order (a bad date): the grid stays where it is
    } catch (const dbf::DbfError &e) {
        // When the seek throws, the highlight stays where it was.
        ui::dialogs().error(QString::fromUtf8(e.what()));
        return;
    }
    selectCursorRow();
}

void TFrmAcctLookup::accept()
{
    const int row = mGrid->currentIndex().row();
    // With no highlighted row, the cursor keeps its last position, and that account is the one
    // returned.
    if (row >= 0)
        mModel->moveCursorTo(row);
    QDialog::accept();
}

} // namespace accounts
