/*
 * Edits a batch's new-patient table one row at a time. The constructor builds a navigator, one
 * line edit per field and a carrier combo box, and showRow copies the current row into them.
 * Typing sets mDirty; postClick checks the dates, turns the typed carrier into a key (offering to
 * add an unknown name through Carrier1NotInList), writes every field and posts. Every navigator
 * move and OK posts first and stops where postClick returns false, while mShowing marks the code's
 * own changes to the carrier box so they do not count as edits.
 */
#include "letters/TFrmSelectPatientsAdd.h"

#include "core/CarrierOnTheFly.h"
#include "core/DateFormat.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "core/TextRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace letters {

namespace {

// One shown patient field: its table field name, its width in characters (capped at 40 when the
// box is sized) and its form label.
struct ViewField
{
    const char *field;
    int width;
    const char *label;
};

// The order here is the order of the form's rows and of mFields; POLICY1CAR gets the carrier box
// instead of a line edit.
const ViewField kFields[] = {
    {"ACTNUMBER", 25, "Account Number"},    {"ACTNAME", 25, "Account Name"},
    {"PATNAME", 23, "Patient Name"},        {"POLICY1", 50, "Policy Number"},
    {"RESPPARTY", 50, "Responsible Party"}, {"ADMITDATE", 10, "Admission Date"},
    {"DISCGDATE", 10, "Discharge Date"},    {"TOTALCHGS", 10, "Total Charges"},
    {"POLICY1CAR", 50, "Policy Carrier"},
};

// The carrier field's name; postClick skips it in its field loop and writes the resolved key for
// it last.
const QString POLICY1CAR = QStringLiteral("POLICY1CAR");

} // namespace

TFrmSelectPatientsAdd::TFrmSelectPatientsAdd(dbf::Table &newPatients, QWidget *parent)
    : QDialog(parent)
    , mTable(newPatients)
{
    setObjectName(QStringLiteral("RecordViewDialog1"));
    setWindowTitle(QStringLiteral("Quick Add New Patients"));

    // Navigator buttons are not auto-default, so none of them becomes the default button that
    // Enter presses.
    const auto navButton = [this](const char *name, const QString &caption, const QString &hint) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setAutoDefault(false);
        return b;
    };
    NavPrior = navButton("NavPrior", QStringLiteral("<"), QStringLiteral("Move to prior patient"));
    NavNext = navButton("NavNext", QStringLiteral(">"), QStringLiteral("Move to next patient"));
    NavInsert = navButton("NavInsert", QStringLiteral("+"), QStringLiteral("Insert new patient"));
    NavDelete = navButton("NavDelete", QStringLiteral("-"), QStringLiteral("Delete current patient"));
    NavPost = navButton("NavPost", QStringLiteral("\u2713"), QStringLiteral("Post changes of current patient"));
    NavCancel =
        navButton("NavCancel", QStringLiteral("\u2717"), QStringLiteral("Cancel changes made to current patient"));
    auto *nav = new QHBoxLayout;
    for (QPushButton *b : {NavPrior, NavNext, NavInsert, NavDelete, NavPost, NavCancel})
        nav->addWidget(b);
    nav->addStretch(1);

    auto *form = new QFormLayout;
    // Widths are counted in average characters of the dialog's font; e.g. POLICY1, width 50, is
    // capped to 40 and gets 40 * ch + 16 pixels.
    const int ch = fontMetrics().averageCharWidth();
    for (const ViewField &f : kFields) {
        const QString name = QLatin1String(f.field);
        QWidget *w = nullptr;
        Field field{name, nullptr};
        if (name == POLICY1CAR) {
            mCarrier = new QComboBox(this);
            mCarrier->setObjectName(QStringLiteral("Carrier1"));
            mCarrier->setEditable(true);
            mCarrier->setInsertPolicy(QComboBox::NoInsert);
            // The list shows each carrier's name and its unique key, so that carriers of one
            // name can be told apart; the name is what the box shows, the key what is stored.
            auto *carrierModel = new QStandardItemModel(0, 2, mCarrier);
            carrierModel->setHorizontalHeaderLabels(
                {QStringLiteral("Carrier Name"), QStringLiteral("Unique Key")});
            mCarrier->setModel(carrierModel);
            mCarrier->setModelColumn(0);
            auto *carrierView = new QTableView(mCarrier);
            carrierView->setObjectName(QStringLiteral("Carrier1List"));
            carrierView->verticalHeader()->hide();
            carrierView->setSelectionBehavior(QAbstractItemView::SelectRows);
            carrierView->setShowGrid(false);
            carrierView->setColumnWidth(0, 32 * ch);
            carrierView->setColumnWidth(1, 28 * ch);
            carrierView->setMinimumWidth(60 * ch + 24);
            mCarrier->setView(carrierView);
            carrierView->setColumnWidth(0, 32 * ch);
            carrierView->setColumnWidth(1, 28 * ch);
            // currentTextChanged also fires for changes the code makes, so only changes made while
            // mShowing is false mark the row dirty; showRow, fillCarriers and Carrier1NotInList
            // set mShowing around their own.
            connect(mCarrier, &QComboBox::currentTextChanged, this, [this] {
                if (!mShowing)
                    mDirty = true;
            });
            w = mCarrier;
        } else {
            field.edit = new QLineEdit(this);
            field.edit->setObjectName(name);
            // textEdited fires only for the user's typing, not for setText, so showRow needs no
            // guard for these boxes.
            connect(field.edit, &QLineEdit::textEdited, this, [this] { mDirty = true; });
            w = field.edit;
        }
        w->setMinimumWidth(qMin(f.width, 40) * ch + 16);
        form->addRow(QLatin1String(f.label), w);
        mFields.append(field);
    }

    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nav);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(NavPrior, &QPushButton::clicked, this, &TFrmSelectPatientsAdd::priorClick);
    connect(NavNext, &QPushButton::clicked, this, &TFrmSelectPatientsAdd::nextClick);
    connect(NavInsert, &QPushButton::clicked, this, &TFrmSelectPatientsAdd::insertClick);
    connect(NavDelete, &QPushButton::clicked, this, &TFrmSelectPatientsAdd::deleteClick);
    connect(NavPost, &QPushButton::clicked, this, &TFrmSelectPatientsAdd::postClick);
    connect(NavCancel, &QPushButton::clicked, this, &TFrmSelectPatientsAdd::cancelClick);
    // OK and Cancel go to the overridden accept and reject, which post or drop the current row
    // before the dialog closes.
    connect(BtnOK, &QPushButton::clicked, this, &TFrmSelectPatientsAdd::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmSelectPatientsAdd::reject);

    // Carriers are loaded before the first showRow, because its carrier lookup searches the box's
    // items by key.
    fillCarriers();
    // With no patient yet the dialog starts on a new one.
    if (mTable.isOpen() && mTable.isEmpty())
        mTable.append();
    showRow();
}

// A linear search over mFields; null for POLICY1CAR and for any name not shown, so callers pass
// only line-edit field names.
QLineEdit *TFrmSelectPatientsAdd::edit(const QString &field) const
{
    for (const Field &f : mFields)
        if (f.name == field)
            return f.edit;
    return nullptr;
}

// The name item carries the key in Qt::UserRole, the role findData and itemData read by default;
// the key column only shows the key in the drop-down table.
void TFrmSelectPatientsAdd::addCarrierItem(const QString &name, const QString &key)
{
    auto *model = qobject_cast<QStandardItemModel *>(mCarrier->model());
    auto *nameItem = new QStandardItem(name);
    nameItem->setData(key, Qt::UserRole);
    nameItem->setEditable(false);
    auto *keyItem = new QStandardItem(key);
    keyItem->setEditable(false);
    model->appendRow({nameItem, keyItem});
}

void TFrmSelectPatientsAdd::fillCarriers()
{
    dbf::Table &carriers = qmk::SharedTables::instance().TblCarriers;
    // Item 0 is always an empty entry, so a patient with no carrier has an item to show, and
    // resolveCarrier's list search starts at 1.
    mShowing = true;
    mCarrier->clear();
    addCarrierItem(QString(), QString());
    if (carriers.isOpen()) {
        // The shared carriers table's index and position are saved and put back afterwards;
        // walking it under the NAME tag lists the carriers in name order.
        const QString tag = carriers.currentTag();
        const dbf::Bookmark at = carriers.bookmark();
        carriers.setCurrentTag(QStringLiteral("NAME"));
        for (carriers.first(); !carriers.eof(); carriers.next())
            addCarrierItem(carriers.text(QStringLiteral("NAME")), carriers.text(QStringLiteral("CARRIER")));
        carriers.setCurrentTag(tag);
        // Only a bookmark that tests true is returned to; otherwise the table stays where the walk
        // ended.
        if (at)
            carriers.gotoBookmark(at);
    }
    mShowing = false;
}

void TFrmSelectPatientsAdd::showRow()
{
    mShowing = true;
    // There is a row to show while a new one is being appended or while the cursor is on a record;
    // otherwise every box is cleared.
    const bool row = mTable.isOpen() && (mTable.state() == dbf::Table::State::Append || !mTable.eof());
    for (const Field &f : mFields) {
        QString value;
        if (row) {
            // A null total shows as empty rather than 0.00; e.g. 1234.5 shows as 1234.50.
            if (f.name == QLatin1String("ADMITDATE") || f.name == QLatin1String("DISCGDATE"))
                value = qmk::DateFormat::formatDate(mTable.date(f.name));
            else if (f.name == QLatin1String("TOTALCHGS"))
                value = mTable.isNull(f.name) ? QString() : QString::number(mTable.number(f.name), 'f', 2);
            else
                value = mTable.text(f.name);
        }
        if (f.edit) {
            f.edit->setText(value);
        } else {
            // The field holds a carrier key: the item with that key is selected, or, when no item
            // has it, the key itself is shown as text.
            const int i = mCarrier->findData(value);
            if (i >= 0)
                mCarrier->setCurrentIndex(i);
            else
                mCarrier->setEditText(value);
        }
    }
    mDirty = false;
    mShowing = false;
}

// Turns the typed carrier text into the key to store, starting from the row's current key in *key.
// Returns false only when the user declines to add an unknown name, and then *key is left as it
// came in.
bool TFrmSelectPatientsAdd::resolveCarrier(QString *key)
{
    const QString typed = mCarrier->currentText().trimmed();
    if (typed.isEmpty()) {
        *key = QString();
        return true;
    }
    // A key the patient already had stays, even one whose carrier has gone.
    if (typed == *key)
        return true;
    // The carrier chosen from the list, also one of several of the same name.
    if (const int chosen = mCarrier->currentIndex(); chosen > 0 && mCarrier->itemText(chosen) == typed) {
        *key = mCarrier->itemData(chosen).toString();
        return true;
    }
    // Otherwise the first listed carrier of exactly that name wins, searching from index 1 past
    // the empty entry.
    for (int i = 1; i < mCarrier->count(); ++i) {
        if (mCarrier->itemText(i) == typed) {
            *key = mCarrier->itemData(i).toString();
            return true;
        }
    }
    bool accept = false;
    // Reset before asking, since Carrier1NotInList sets it only when the new carrier's details are
    // cancelled.
    mCarrierCleared = false;
    const QString added = Carrier1NotInList(typed, accept);
    if (accept || mCarrierCleared) {
        // A cancelled carrier leaves the patient without one.
        *key = added;
        return true;
    }
    return false;
}

// Three outcomes of AddCarrier: declined returns an empty key with accept false; cancelled clears
// the box, sets mCarrierCleared and returns empty; otherwise the new carrier is appended to the
// list and selected, and its key is returned with accept true.
QString TFrmSelectPatientsAdd::Carrier1NotInList(const QString &newValue, bool &accept)
{
    accept = false;
    const qmk::CarrierOnTheFly::Result added =
        qmk::CarrierOnTheFly::AddCarrier(qmk::SharedTables::instance().TblCarriers, newValue, this);
    if (added.outcome == qmk::CarrierOnTheFly::Outcome::Declined)
        return QString();
    if (added.outcome == qmk::CarrierOnTheFly::Outcome::Cancelled) {
        // A cancelled carrier leaves the patient without one.
        mShowing = true;
        mCarrier->setEditText(QString());
        mShowing = false;
        mCarrierCleared = true;
        return QString();
    }
    // The new item is selected under mShowing, so this change does not mark the row dirty.
    mShowing = true;
    addCarrierItem(newValue, added.key);
    mCarrier->setCurrentIndex(mCarrier->count() - 1);
    mShowing = false;
    accept = true;
    return added.key;
}

// True when there was nothing to post or the row was posted; false when a date is not valid or the
// write failed, in which case the boxes keep what was typed.
bool TFrmSelectPatientsAdd::postClick()
{
    if (!mTable.isOpen())
        return true;
    const bool appending = mTable.state() == dbf::Table::State::Append;
    if (!mDirty) {
        // An empty new patient is no patient.
        if (appending)
            mTable.cancel();
        return true;
    }
    // A change with no current record has nowhere to go and is dropped.
    if (!appending && mTable.eof())
        return true;

    // Check every value before the row changes, so a bad date loses nothing typed.
    QDate dates[2];
    // An empty date box leaves its entry a null QDate, which is what setDate receives below.
    const char *dateFields[] = {"ADMITDATE", "DISCGDATE"};
    for (int i = 0; i < 2; ++i) {
        // Both names are line-edit fields, so edit() returns a box here.
        const QString text = edit(QLatin1String(dateFields[i]))->text().trimmed();
        if (text.isEmpty())
            continue;
        dates[i] = qmk::DateFormat::parseDate(text);
        if (!dates[i].isValid()) {
            ui::dialogs().information(QStringLiteral("\"%1\" is not a valid date.").arg(text));
            return false;
        }
    }
    // The row's stored key is the starting point, so an unchanged carrier name keeps its key even
    // when several carriers share it.
    QString carrierKey = mTable.text(POLICY1CAR);
    const QString before = carrierKey;
    if (!resolveCarrier(&carrierKey)) {
        // "No" to adding the carrier leaves the patient's carrier as it was.
        carrierKey = before;
        // The box goes back to the old carrier under mShowing, so the change does not count as a
        // new edit.
        mShowing = true;
        const int i = mCarrier->findData(before);
        if (i >= 0)
            mCarrier->setCurrentIndex(i);
        else
            mCarrier->setEditText(before);
        mShowing = false;
    }

    try {
        // A browsed record is put into edit state; an appended row is already in append state.
        if (!appending)
            mTable.edit();
        for (const Field &f : mFields) {
            if (f.name == POLICY1CAR)
                continue;
            // The trimmed copy only decides an empty total and feeds ParseAmount; text fields are
            // stored as typed.
            const QString text = f.edit->text().trimmed();
            if (f.name == QLatin1String("ADMITDATE"))
                mTable.setDate(f.name, dates[0]);
            else if (f.name == QLatin1String("DISCGDATE"))
                mTable.setDate(f.name, dates[1]);
            else if (f.name == QLatin1String("TOTALCHGS"))
                text.isEmpty() ? mTable.setNull(f.name)
                               : mTable.setNumber(f.name, qmk::ParseAmount(text).toDouble());
            else
                mTable.setText(f.name, f.edit->text());
        }
        // The carrier key goes in last, after the loop skipped its field.
        mTable.setText(POLICY1CAR, carrierKey);
        mTable.post();
    } catch (const std::exception &e) {
        // The table leaves its edit or append state before the error is shown; the caller stays on
        // this row.
        if (mTable.state() != dbf::Table::State::Browse)
            mTable.cancel();
        ui::dialogs().error(QString::fromUtf8(e.what()));
        return false;
    }
    // Reloading shows the stored form of the values, e.g. a total typed as 12.5 comes back as
    // 12.50, and clears mDirty.
    showRow();
    return true;
}

// Drops an unposted append or edit and shows the row the table then rests on.
void TFrmSelectPatientsAdd::cancelClick()
{
    if (mTable.isOpen() && mTable.state() != dbf::Table::State::Browse)
        mTable.cancel();
    showRow();
}

void TFrmSelectPatientsAdd::priorClick()
{
    // Posting first keeps what was typed; a failed post leaves the cursor where it was.
    if (!postClick())
        return;
    mTable.prior();
    // A step before the first record goes back to it, so the cursor does not rest before the
    // start.
    if (mTable.bof())
        mTable.first();
    showRow();
}

void TFrmSelectPatientsAdd::nextClick()
{
    if (!postClick())
        return;
    mTable.next();
    // A step past the last record goes back to it, so the boxes show a record rather than empty.
    if (mTable.eof())
        mTable.last();
    showRow();
}

void TFrmSelectPatientsAdd::insertClick()
{
    // The current row is posted, or an empty new one dropped, before another is appended.
    if (!mTable.isOpen() || !postClick())
        return;
    mTable.append();
    showRow();
}

void TFrmSelectPatientsAdd::deleteClick()
{
    if (!mTable.isOpen())
        return;
    // A row that is being appended is only cancelled, without asking.
    if (mTable.state() == dbf::Table::State::Append) {
        mTable.cancel();
        showRow();
        return;
    }
    // An empty table has nothing to delete.
    if (mTable.eof() && mTable.bof())
        return;
    if (ui::dialogs().confirm(QStringLiteral("Delete record?")) != ui::Answer::Yes)
        return;
    mTable.deleteRecord();
    // Deleting the last record moves the cursor to the new last one.
    if (mTable.eof())
        mTable.last();
    showRow();
}

void TFrmSelectPatientsAdd::accept()
{
    // An invalid date or a failed write keeps the dialog open on the current row.
    if (!postClick())
        return;
    QDialog::accept();
}

void TFrmSelectPatientsAdd::reject()
{
    // Any unposted append or edit is dropped; rows posted earlier stay.
    if (mTable.isOpen() && mTable.state() != dbf::Table::State::Browse)
        mTable.cancel();
    QDialog::reject();
}

} // namespace letters
