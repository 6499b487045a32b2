/*
 * Edits the shared configuration: the provider address, letter margins, header and footer, custom
 * field descriptions, and the 20 status types and 20 priority levels. These live on the first row
 * of Config.dbf, stattype.dbf and plevels.dbf. Every line edit is registered through bind. Typing
 * writes straight into the row, puts its table into edit or append on the first keystroke, and
 * records the field in mTouched. A snapshot of each row, taken when the dialog opens, lets Cancel
 * and a forced close put back fields that the header/footer editor has already saved. OK checks
 * the typed text, the margins and the lists for blank gaps before posting every table in edit.
 */
#include "admin/TFrmOptions.h"

#include "core/StorableText.h"

#include "core/AppState.h"
#include "core/EditorGateway.h"
#include "core/ErrorText.h"
#include "core/ForceClose.h"
#include "core/OptionsCheck.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"

#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace admin {

namespace {

// beginEdit passes this text to ErrorText::forUser together with the exception it caught.
const QString kLockedMessage = QStringLiteral(
    "These settings are being changed at another workstation.  Please try again when it has finished.");

QLabel *note(const QString &text)
{
    auto *l = new QLabel(text);
    l->setWordWrap(true);
    return l;
}

} // namespace

TFrmOptions::TFrmOptions(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmOptions"));
    setWindowTitle(QStringLiteral("Configuration Options"));
    setProperty("helpContext", 1061);

    qmk::AppState &st = qmk::appState();
    // Each table opens only if the one before it did, so a failure leaves the later ones closed.
    // loadEdits then disables their boxes.
    bool ok = qmk::OpenDataTable(TblConfig, QStringLiteral("Config.dbf"));
    if (ok)
        ok = qmk::OpenDataTable(TblStatTypes, QStringLiteral("stattype.dbf"));
    if (ok)
        ok = qmk::OpenDataTable(TblPriorityLevels, QStringLiteral("plevels.dbf"));
    st.TableOpenFailed = !ok;
    // Snapshots are taken before any box exists, so they hold each row as stored when the dialog
    // opened. A table that did not open gets no snapshot.
    for (dbf::Table *t : {&TblConfig, &TblStatTypes, &TblPriorityLevels})
        if (t->isOpen()) {
            t->first();
            mSnapshots.insert(t, snapshotOf(*t));
        }

    mPages = new QTabWidget(this);
    mPages->setObjectName(QStringLiteral("PageControl1"));
    mPages->addTab(makeProviderPage(), QStringLiteral("Provider"));
    mPages->addTab(makeLettersPage(), QStringLiteral("Letters"));
    mPages->addTab(makeFieldsPage(), QStringLiteral("Fields"));
    mPages->addTab(
        makeSlotsPage(QStringLiteral("Status Types are used to define the status of a patient account.  The 20 "
                                     "status types can be defined to your specific needs.  Note that changing a "
                                     "type that has been used will change every occurrence of the existing type "
                                     "to that of the new type."),
                      &TblStatTypes, QStringLiteral("STATTYPE")),
        QStringLiteral("Status Types"));
    mPages->addTab(
        makeSlotsPage(QStringLiteral("Priority Levels are used to escalate patient accounts.  The 20 priority "
                                     "levels can be defined to your specific needs.  Note that changing a level "
                                     "that has been used will change every occurrence of the existing level to "
                                     "that of the new level."),
                      &TblPriorityLevels, QStringLiteral("LEVEL")),
        QStringLiteral("Priority Levels"));

    auto *btnOk = new QPushButton(QStringLiteral("OK"));
    btnOk->setObjectName(QStringLiteral("BtnOK"));
    btnOk->setDefault(true);
    auto *btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &TFrmOptions::BtnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmOptions::BtnCancelClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mPages);
    layout->addLayout(buttons);

    // loadEdits runs after every page is built, because only then does mBindings hold every box.
    loadEdits();
    if (ok)
        mPages->setCurrentIndex(0);
}

TFrmOptions::~TFrmOptions()
{
    // Closing the tables cancels what was not posted.
    TblConfig.close();
    TblStatTypes.close();
    TblPriorityLevels.close();
}

// Numeric boxes accept 0 to 99.99 with two decimals in C-locale notation, so the separator is a
// period whatever the system locale. Their length is fixed at 5 (as in "99.99") instead of using
// maxLength.
QLineEdit *TFrmOptions::bind(dbf::Table *table, const QString &field, int maxLength, bool numeric)
{
    auto *e = new QLineEdit;
    e->setObjectName(QStringLiteral("Ed") + field);
    if (numeric) {
        auto *v = new QDoubleValidator(0.0, 99.99, 2, e);
        v->setNotation(QDoubleValidator::StandardNotation);
        v->setLocale(QLocale::c());
        e->setValidator(v);
        e->setMaxLength(5);
    } else {
        e->setMaxLength(maxLength);
    }
    // The Binding is copied into the lambda, so each box's edits reach fieldEdited with that box's
    // own table and field.
    const Binding b{e, table, field, numeric};
    mBindings << b;
    connect(e, &QLineEdit::textEdited, this, [this, b](const QString &text) { fieldEdited(b, text); });
    return e;
}

QWidget *TFrmOptions::makeProviderPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabProvider"));
    auto *group = new QGroupBox(QStringLiteral("Default Provider Address:"));
    auto *form = new QFormLayout(group);
    const struct
    {
        const char *label;
        const char *field;
        int max;
    } rows[] = {
        {"&Name:", "NAME", 60},
        {"Address &1:", "ADDRESS1", 60},
        {"Address &2:", "ADDRESS2", 60},
        {"Address &3:", "ADDRESS3", 60},
        {"&City:", "CITY", 40},
        {"&State:", "STATE", 20},
        {"&Zip:", "ZIP", 10},
        {"N&umber:", "NUMBER", 25},
    };
    for (const auto &r : rows)
        form->addRow(QString::fromLatin1(r.label), bind(&TblConfig, QString::fromLatin1(r.field), r.max));
    auto *phones = new QFormLayout;
    phones->addRow(QStringLiteral("&Phone Number:"), bind(&TblConfig, QStringLiteral("PHONE"), 15));
    phones->addRow(QStringLiteral("&Fax Number:"), bind(&TblConfig, QStringLiteral("FAX"), 15));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addLayout(phones);
    layout->addStretch();
    return page;
}

QWidget *TFrmOptions::makeLettersPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabLetters"));
    auto *group = new QGroupBox(QStringLiteral("Default Letter Margins:"));
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("&Top"), bind(&TblConfig, QStringLiteral("MARGINT"), 5, true));
    form->addRow(QStringLiteral("&Left"), bind(&TblConfig, QStringLiteral("MARGINL"), 5, true));
    form->addRow(QStringLiteral("&Right"), bind(&TblConfig, QStringLiteral("MARGINR"), 5, true));
    form->addRow(QStringLiteral("&Bottom"), bind(&TblConfig, QStringLiteral("MARGINB"), 5, true));
    form->addRow(note(QStringLiteral("Letter margins can be adjusted to accomodate your letterhead.")));
    BtnHeader = new QPushButton(QStringLiteral("Default Header Detail..."));
    BtnHeader->setObjectName(QStringLiteral("BtnHeader"));
    BtnFooter = new QPushButton(QStringLiteral("Default Footer Detail..."));
    BtnFooter->setObjectName(QStringLiteral("BtnFooter"));
    connect(BtnHeader, &QPushButton::clicked, this, &TFrmOptions::BtnHeaderFooterClick);
    connect(BtnFooter, &QPushButton::clicked, this, &TFrmOptions::BtnHeaderFooterClick);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addWidget(BtnHeader);
    layout->addWidget(BtnFooter);
    layout->addStretch();
    return page;
}

QWidget *TFrmOptions::makeFieldsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabFields"));
    auto *grid = new QGridLayout;
    // In a shortLast group, the last field allows 40 characters and the others 60. For example,
    // STRING5, BOOL5 and NUM5 get 40, while LONG1 to LONG3 all get 60.
    const auto group = [this](const QString &title, const QString &prefix, int count, bool shortLast) {
        auto *g = new QGroupBox(title);
        auto *form = new QFormLayout(g);
        for (int n = 1; n <= count; ++n)
            form->addRow(QStringLiteral("Field %1").arg(n),
                         bind(&TblConfig, prefix + QString::number(n), shortLast && n == count ? 40 : 60));
        return g;
    };
    grid->addWidget(group(QStringLiteral("&String Field Descriptions (50 Characters Max):"),
                          QStringLiteral("STRING"), 5, true),
                    0, 0);
    grid->addWidget(group(QStringLiteral("String &Field Descriptions (100 Characters Max):"),
                          QStringLiteral("LONG"), 3, false),
                    0, 1);
    grid->addWidget(group(QStringLiteral("&Yes/No Field Descriptions"), QStringLiteral("BOOL"), 5, true), 1, 0);
    grid->addWidget(group(QStringLiteral("&Numeric Field Descriptions:"), QStringLiteral("NUM"), 5, true), 1, 1);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(note(QStringLiteral("Up to 18 different fields can be defined to store the data that you "
                                          "desire to track for each patient account.  ")));
    layout->addLayout(grid);
    return page;
}

QWidget *TFrmOptions::makeSlotsPage(const QString &text, dbf::Table *table, const QString &prefix)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Tab") + prefix);
    auto *grid = new QGridLayout;
    for (int n = 1; n <= 20; ++n) {
        // The slots form two columns of ten. For example, n = 14 gives col 2 and row 3, so slots
        // 11 to 20 sit in grid columns 2 and 3, beside 1 to 10.
        const int col = (n - 1) / 10 * 2;
        const int row = (n - 1) % 10;
        auto *label = new QLabel(QStringLiteral("%1.").arg(n));
        QLineEdit *box = bind(table, prefix + QString::number(n), 40);
        label->setBuddy(box); // a message about the box names it by its tab and number
        grid->addWidget(label, row, col);
        grid->addWidget(box, row, col + 1);
    }
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(note(text));
    layout->addLayout(grid);
    layout->addStretch();
    return page;
}

void TFrmOptions::loadEdits()
{
    for (const Binding &b : mBindings) {
        QString text;
        // A box shows blank when its table is closed or empty, or lacks the field. Numeric values
        // show two decimals (1 shows as "1.00"), and a null shows blank.
        if (b.table->isOpen() && !b.table->isEmpty() && b.table->hasField(b.field)) {
            if (b.numeric)
                text = b.table->isNull(b.field) ? QString() : QString::number(b.table->number(b.field), 'f', 2);
            else
                text = b.table->text(b.field);
        }
        b.edit->setText(text);
        // A box is disabled only when its table is closed or lacks the field. An empty table's
        // boxes stay open, and typing into them appends the first row.
        b.edit->setEnabled(b.table->isOpen() && b.table->hasField(b.field));
    }
}

bool TFrmOptions::beginEdit(dbf::Table &table)
{
    const auto state = table.state();
    // A table already in edit or append was put there by an earlier keystroke, so nothing more is
    // needed. Otherwise an empty table gets its first row by append, and a table with rows has its
    // current row put in edit.
    if (state == dbf::Table::State::Edit || state == dbf::Table::State::Append)
        return true;
    try {
        if (table.isEmpty())
            table.append();
        else
            table.edit();
        return true;
    } catch (const std::exception &e) {
        // Only a row held by another workstation is "in use"; a damaged file says what it is.
        ui::dialogs().warning(qmk::ErrorText::forUser(e, kLockedMessage));
        return false;
    }
}

void TFrmOptions::fieldEdited(const Binding &b, const QString &text)
{
    if (!b.table->isOpen())
        return;
    if (!beginEdit(*b.table)) {
        // The row stays as the other workstation leaves it; its boxes take no more typing here.
        loadEdits();
        // Every box on this table becomes read-only, not just the one typed in, because they all
        // write to the same row that could not be put in edit.
        for (const Binding &other : mBindings)
            if (other.table == b.table)
                other.edit->setReadOnly(true);
        return;
    }
    // A blank box stores null. Text that does not parse as a C-locale number leaves the field
    // unchanged.
    if (b.numeric) {
        bool ok = false;
        const double v = QLocale::c().toDouble(text, &ok);
        if (text.trimmed().isEmpty())
            b.table->setNull(b.field);
        else if (ok)
            b.table->setNumber(b.field, v);
    } else if (qmk::StorableText::unstorableAt(text) < 0) {
        // Text the tables cannot hold stays in the box only: OK refuses it, naming the box.
        b.table->setText(b.field, text);
    }
    // The field is recorded even when its text was not written, so restoreTouched later compares
    // it with the snapshot either way.
    mTouched[b.table].insert(b.field);
}

void TFrmOptions::BtnHeaderFooterClick()
{
    // Both buttons share this slot. sender tells them apart, and any sender other than the footer
    // button counts as the header.
    const bool header = sender() != BtnFooter;
    // The row must be in edit or append before the editor writes HEADER or FOOTER into it. The
    // field is marked touched before the editor opens, so Cancel can put back whatever the editor
    // saves.
    if (!TblConfig.isOpen() || !beginEdit(TblConfig))
        return;
    const QString field = header ? QStringLiteral("HEADER") : QStringLiteral("FOOTER");
    mTouched[&TblConfig].insert(field);
    ui::BusyCursor busy;
    qmk::EditorRequest request;
    request.mode = qmk::EditorMode::HeaderFooter;
    request.table = &TblConfig;
    request.field = field;
    request.caption = header ? QStringLiteral("Default Header Detail") : QStringLiteral("Default Footer Detail");
    request.putInEdit = true;
    request.parent = this;
    qmk::EditorGateway::open(request);
}

QStringList TFrmOptions::slotValues(dbf::Table &table, const QString &prefix) const
{
    // Values are collected from the boxes in bind order, which is slot 1 to 20. They include text
    // the row did not take, because they come from the boxes, not the table.
    QStringList values;
    for (const Binding &b : mBindings)
        if (b.table == &table && b.field.startsWith(prefix))
            values << b.edit->text();
    return values;
}

bool TFrmOptions::CheckLists()
{
    bool passed = true;
    const struct
    {
        dbf::Table *table;
        const char *prefix;
        const char *message;
    } lists[] = {
        {&TblStatTypes, "STATTYPE", "No blank status types should appear in the middle of the list."},
        {&TblPriorityLevels, "LEVEL", "No blank priority levels should appear in the middle of the list."},
    };
    // One warning is shown for each entry namesAfterBlank returns, so the same message can appear
    // several times. Both lists are checked even when the first one fails.
    for (const auto &l : lists) {
        const auto misplaced =
            qmk::OptionsCheck::namesAfterBlank(slotValues(*l.table, QString::fromLatin1(l.prefix)));
        for (int i = 0; i < misplaced.size(); ++i)
            ui::dialogs().message(ui::BoxKind::Warning, QString::fromLatin1(l.message), ui::Buttons::Ok);
        if (!misplaced.isEmpty())
            passed = false;
    }
    return passed;
}

bool TFrmOptions::postAll()
{
    try {
        // Only tables in edit or append are posted. The first exception stops the loop: tables
        // posted before it stay saved, later ones stay in edit, and the dialog stays open.
        for (dbf::Table *t : {&TblConfig, &TblStatTypes, &TblPriorityLevels})
            if (t->state() == dbf::Table::State::Edit || t->state() == dbf::Table::State::Append)
                qmk::SharedTables::postAndFlush(*t);
        return true;
    } catch (const std::exception &e) {
        ui::dialogs().error(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

bool TFrmOptions::checkTypedValues()
{
    if (!qmk::StorableText::checkAll(this))
        return false;
    QList<QLineEdit *> margins;
    // The margin boxes are passed in top, left, right, bottom order.
    for (const char *field : {"MARGINT", "MARGINL", "MARGINR", "MARGINB"})
        for (const Binding &b : std::as_const(mBindings))
            if (b.field == QLatin1String(field))
                margins << b.edit;
    return qmk::OptionsCheck::acceptMargins(margins);
}

void TFrmOptions::BtnOKClick()
{
    // The order matters: typed values and list gaps are checked before anything is posted. A
    // refusal therefore leaves every table still in edit for more typing.
    if (!checkTypedValues())
        return;
    if (!CheckLists())
        return;
    if (!postAll())
        return;
    // mClosing is set before done, so any reject that follows passes straight to QDialog instead
    // of cancelling again.
    mClosing = true;
    done(QDialog::Accepted);
}

bool TFrmOptions::listHasHole(dbf::Table &table) const
{
    // Config has no slot list, so its prefix stays empty and it never counts as having a gap.
    const QString prefix = &table == &TblStatTypes ? QStringLiteral("STATTYPE")
        : &table == &TblPriorityLevels             ? QStringLiteral("LEVEL")
                                                   : QString();
    return !prefix.isEmpty() && !qmk::OptionsCheck::namesAfterBlank(slotValues(table, prefix)).isEmpty();
}

void TFrmOptions::WMForceClose()
{
    // Nobody is there to answer: each table is saved when it passes its check, and left as it was
    // stored otherwise; a failure is not shown, and the dialog ends whatever happened.
    for (dbf::Table *t : {&TblConfig, &TblStatTypes, &TblPriorityLevels}) {
        if (!t->isOpen())
            continue;
        const bool editing = t->state() == dbf::Table::State::Edit || t->state() == dbf::Table::State::Append;
        try {
            // A table whose list has a gap has its pending edit dropped, and any fields the editor
            // already saved are put back from the snapshot. Config never has a gap, so its pending
            // edit is posted.
            if (!listHasHole(*t)) {
                if (editing)
                    qmk::SharedTables::postAndFlush(*t);
                continue;
            }
            if (editing)
                t->cancel();
            restoreTouched(*t, mSnapshots.value(t));
        } catch (const std::exception &) {
            // The row could not be saved or put back (a locked or unwritable file): the change is
            // dropped, so the table is not left in edit state when the session's end closes it.
            try {
                if (t->state() == dbf::Table::State::Edit || t->state() == dbf::Table::State::Append)
                    t->cancel();
            } catch (const std::exception &) {
                // Not even the drop worked: the table keeps what its file holds, nobody is there
                // to read a message, and the other tables are still saved and the dialog still ends.
            }
        }
    }
    // mTouched is cleared once every table has been handled, so no later cancel path restores the
    // same fields again.
    mTouched.clear();
    mClosing = true;
    done(QDialog::Accepted);
}

// Memo fields are kept as raw bytes, so restoreTouched can recognise them by their QByteArray type
// and write them back with setMemoBytes. An empty table records only that it had no row.
TFrmOptions::Snapshot TFrmOptions::snapshotOf(const dbf::Table &table)
{
    Snapshot s;
    s.hadRow = !table.isEmpty();
    if (!s.hadRow)
        return s;
    for (const dbf::FieldDef &f : table.fields())
        s.values.insert(f.name,
                        f.type == dbf::FieldType::Memo ? QVariant(table.memoBytes(f.name)) : table.value(f.name));
    return s;
}

void TFrmOptions::restoreTouched(dbf::Table &table, const Snapshot &snapshot)
{
    // The editor saves the header and footer on the row itself; what it saved is put back.
    const QSet<QString> touched = mTouched.value(&table);
    // Nothing is restored for a table that had no row when the dialog opened, or that has none
    // now, or whose fields nobody touched. Otherwise only the first row is compared, and only
    // fields that differ are written, so an unchanged row is not rewritten.
    if (!table.isOpen() || !snapshot.hadRow || touched.isEmpty() || table.isEmpty())
        return;
    table.first();
    QStringList changed;
    for (const QString &field : touched) {
        const QVariant was = snapshot.values.value(field);
        const bool memo = was.typeId() == QMetaType::QByteArray;
        const QVariant now = memo ? QVariant(table.memoBytes(field)) : table.value(field);
        if (was != now)
            changed << field;
    }
    if (changed.isEmpty())
        return;
    // The differing fields get their snapshot values back and are posted at once.
    table.edit();
    for (const QString &field : changed) {
        const QVariant was = snapshot.values.value(field);
        if (was.typeId() == QMetaType::QByteArray)
            table.setMemoBytes(field, was.toByteArray());
        else
            table.setValue(field, was);
    }
    qmk::SharedTables::postAndFlush(table);
}

void TFrmOptions::cancelAll()
{
    for (dbf::Table *t : {&TblConfig, &TblStatTypes, &TblPriorityLevels}) {
        if (!t->isOpen())
            continue;
        // A pending edit is cancelled first, so the comparison in restoreTouched sees the row as
        // stored, including anything the editor saved.
        if (t->state() == dbf::Table::State::Edit || t->state() == dbf::Table::State::Append)
            t->cancel();
        // A failed restore is reported and the loop goes on, so the other tables are still
        // cancelled and restored.
        try {
            restoreTouched(*t, mSnapshots.value(t));
        } catch (const std::exception &e) {
            ui::dialogs().error(QString::fromLocal8Bit(e.what()));
        }
    }
    mTouched.clear();
}

bool TFrmOptions::event(QEvent *e)
{
    // A forced close is handled before QDialog sees the event, and it saves what passes its check
    // instead of cancelling.
    if (qmk::isForceClose(e)) {
        WMForceClose();
        return true;
    }
    return QDialog::event(e);
}

void TFrmOptions::BtnCancelClick()
{
    cancelAll();
    mClosing = true;
    done(QDialog::Rejected);
}

void TFrmOptions::reject()
{
    // Once a button has chosen the outcome, reject only closes the dialog.
    if (mClosing) {
        QDialog::reject();
        return;
    }
    // Escape, or a close that reaches reject before a button was pressed, takes the Cancel path:
    // pending edits are dropped and the editor's saves are undone.
    BtnCancelClick();
}

} // namespace admin
