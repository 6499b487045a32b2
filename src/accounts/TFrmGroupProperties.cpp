/*
 * Edits one account group on its own cursor on AccountGroups.dbf. Every line edit is made by
 * addEdit, which records its field in mBindings; loadRow fills the controls from the cursor, and
 * each user keystroke or checkbox click is written at once into the row's buffer through
 * writeField or writeCheck. Both first call beginEdit, which puts the row into edit state on the
 * first change, and mLoading keeps loadRow's own filling from writing back. The constructor opens
 * the table through FormCreate, after which the caller must call showRowOf. OK checks text and
 * margins and posts; Cancel, closing and the destructor drop the buffered changes.
 */
#include "accounts/TFrmGroupProperties.h"

#include "core/AppState.h"
#include "core/EditorGateway.h"
#include "core/OptionsCheck.h"
#include "core/StorableText.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace accounts {

namespace {

// Field names of the two "use the default" flags, shared by loadRow and the checkbox writes.
const QString kDefProvide = QStringLiteral("DEFPROVIDE");
const QString kDefLetter = QStringLiteral("DEFLETTER");

// The buddy makes the caption's & mnemonic move focus to the edit.
QLabel *buddyLabel(const QString &caption, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TFrmGroupProperties::TFrmGroupProperties(QWidget *parent)
    : QDialog(parent)
    , TblActGroups(std::make_unique<dbf::Table>())
{
    setProperty("helpContext", 1061);
    setObjectName(QStringLiteral("FrmGroupProperties"));
    setWindowTitle(QStringLiteral("Account Group Properties"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    mGroupName = addEdit("DBEdit10", QStringLiteral("ACTGRPNAME"), 60);
    // The group name is the row's key and stays read only: setEditable skips this one edit.
    mGroupName->setReadOnly(true);
    // Painted in the button colour so it looks unlike the editable boxes.
    setEditColour(mGroupName, true);
    mDescription = addEdit("DBEdit11", QStringLiteral("ACTGRPDESC"), 60);
    top->addRow(buddyLabel(QStringLiteral("Group Name:"), mGroupName, this), mGroupName);
    top->addRow(buddyLabel(QStringLiteral("Description:"), mDescription, this), mDescription);
    layout->addLayout(top);

    CkBxDefaultProvider =
        new QCheckBox(QStringLiteral("Use the default provider address defined in configuration options."), this);
    CkBxDefaultProvider->setObjectName(QStringLiteral("CkBxDefaultProvider"));
    CkBxDefaultLetter =
        new QCheckBox(QStringLiteral("Use the default letter settings defined in configuration options."), this);
    CkBxDefaultLetter->setObjectName(QStringLiteral("CkBxDefaultLetter"));
    layout->addWidget(CkBxDefaultProvider);
    layout->addWidget(CkBxDefaultLetter);

    mPages = new QTabWidget(this);
    mPages->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(mPages);

    // Page "Provider"
    auto *provider = new QWidget(mPages);
    provider->setObjectName(QStringLiteral("TabProvider"));
    auto *providerLayout = new QVBoxLayout(provider);
    mProviderAddress = new QGroupBox(QStringLiteral("Provider Address:"), provider);
    mProviderAddress->setObjectName(QStringLiteral("GroupBox1"));
    auto *address = new QFormLayout(mProviderAddress);
    QLineEdit *name = addEdit("DBEdit1", QStringLiteral("NAME"), 60);
    QLineEdit *address1 = addEdit("DBEdit2", QStringLiteral("ADDRESS1"), 60);
    QLineEdit *address2 = addEdit("DBEdit3", QStringLiteral("ADDRESS2"), 60);
    QLineEdit *address3 = addEdit("DBEdit4", QStringLiteral("ADDRESS3"), 60);
    QLineEdit *city = addEdit("DBEdit5", QStringLiteral("CITY"), 40);
    QLineEdit *state = addEdit("DBEdit6", QStringLiteral("STATE"), 20);
    QLineEdit *zip = addEdit("DBEdit7", QStringLiteral("ZIP"), 10);
    QLineEdit *number = addEdit("DBEdit32", QStringLiteral("NUMBER"), 25);
    QLineEdit *phone = addEdit("DBEdit8", QStringLiteral("PHONE"), 15);
    QLineEdit *fax = addEdit("DBEdit9", QStringLiteral("FAX"), 15);
    // Only used to recolour the provider boxes, so the order here need not match the layout.
    mProviderEdits = {name, address1, address2, address3, city, state, zip, phone, fax, number};
    address->addRow(buddyLabel(QStringLiteral("&Name:"), name, mProviderAddress), name);
    address->addRow(buddyLabel(QStringLiteral("Address &1:"), address1, mProviderAddress), address1);
    address->addRow(buddyLabel(QStringLiteral("Address &2:"), address2, mProviderAddress), address2);
    address->addRow(buddyLabel(QStringLiteral("Address &3:"), address3, mProviderAddress), address3);
    auto *cityRow = new QHBoxLayout;
    cityRow->addWidget(city, 4);
    cityRow->addWidget(state, 1);
    cityRow->addWidget(zip, 2);
    address->addRow(buddyLabel(QStringLiteral("&City, St, Zip:"), city, mProviderAddress), cityRow);
    address->addRow(buddyLabel(QStringLiteral("N&umber:"), number, mProviderAddress), number);
    address->addRow(buddyLabel(QStringLiteral("&Phone Number:"), phone, mProviderAddress), phone);
    address->addRow(buddyLabel(QStringLiteral("&Fax Number:"), fax, mProviderAddress), fax);
    providerLayout->addWidget(mProviderAddress);
    mPages->addTab(provider, QStringLiteral("Provider"));

    // Page "Letters"
    auto *letters = new QWidget(mPages);
    letters->setObjectName(QStringLiteral("TabLetters"));
    auto *lettersLayout = new QVBoxLayout(letters);
    mLetterMargins = new QGroupBox(QStringLiteral("Default Letter Margins:"), letters);
    mLetterMargins->setObjectName(QStringLiteral("GroupBox2"));
    auto *margins = new QGridLayout(mLetterMargins);
    struct Margin
    {
        const char *name;
        const char *field;
        const char *caption;
        const char *hint;
    };
    const Margin marginDefs[] = {
        {"DBEdit28", "MARGINT", "&Top", "Default Top Page Margin"},
        {"DBEdit30", "MARGINL", "&Left", "Default Left Page Margin"},
        {"DBEdit29", "MARGINR", "&Right", "Default Right Page Margin"},
        {"DBEdit31", "MARGINB", "&Bottom", "Default Bottom Page Margin"},
    };
    int column = 0;
    for (const Margin &m : marginDefs) {
        // maxLength 0 sets no length limit; numeric adds the 0 to 99.99 validator.
        QLineEdit *edit = addEdit(m.name, QString::fromLatin1(m.field), 0, true);
        edit->setToolTip(QString::fromLatin1(m.hint));
        margins->addWidget(buddyLabel(QString::fromLatin1(m.caption), edit, mLetterMargins), 0, column);
        margins->addWidget(edit, 1, column);
        mMarginEdits << edit;
        ++column;
    }
    auto *note = new QLabel(QStringLiteral("Letter margins can be adjusted to accomodate your letterhead."),
                            mLetterMargins);
    note->setWordWrap(true);
    // The note spans all the margin columns; column is 4 once the loop ends.
    margins->addWidget(note, 2, 0, 1, column);
    lettersLayout->addWidget(mLetterMargins);
    auto *detail = new QHBoxLayout;
    BtnHeader = new QPushButton(QStringLiteral("Header Detail..."), letters);
    BtnHeader->setObjectName(QStringLiteral("BtnHeader"));
    BtnFooter = new QPushButton(QStringLiteral("Footer Detail..."), letters);
    BtnFooter->setObjectName(QStringLiteral("BtnFooter"));
    detail->addWidget(BtnHeader);
    detail->addWidget(BtnFooter);
    detail->addStretch();
    lettersLayout->addLayout(detail);
    lettersLayout->addStretch();
    mPages->addTab(letters, QStringLiteral("Letters"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);

    // toggled fires for user clicks and for setChecked in loadRow, so colours and enabled states
    // follow every change of the box.
    connect(CkBxDefaultProvider, &QCheckBox::toggled, this, &TFrmGroupProperties::CkBxDefaultProviderClick);
    connect(CkBxDefaultLetter, &QCheckBox::toggled, this, &TFrmGroupProperties::CkBxDefaultLetterClick);
    // clicked fires only on a user's click, so only a click writes the flag into the row;
    // loadRow's setChecked never does.
    connect(CkBxDefaultProvider, &QCheckBox::clicked, this,
            [this]() { writeCheck(CkBxDefaultProvider, kDefProvide); });
    connect(CkBxDefaultLetter, &QCheckBox::clicked, this, [this]() { writeCheck(CkBxDefaultLetter, kDefLetter); });
    // Both buttons go to the same slot, which tells them apart with sender().
    connect(BtnHeader, &QPushButton::clicked, this, &TFrmGroupProperties::BtnFooterClick);
    connect(BtnFooter, &QPushButton::clicked, this, &TFrmGroupProperties::BtnFooterClick);
    connect(BtnOk, &QPushButton::clicked, this, &TFrmGroupProperties::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmGroupProperties::BtnCancelClick);

    // Runs both handlers once so the colours and enabled states match the unchecked boxes before
    // any row is shown.
    CkBxDefaultProviderClick();
    CkBxDefaultLetterClick();
    // The table is opened last because FormCreate ends in setEditable, which needs every control
    // built.
    FormCreate();
}

TFrmGroupProperties::~TFrmGroupProperties()
{
    try {
        // A destructor must not let an exception escape, so a failing close is caught here.
        TblActGroups->close(); // drops changes that were neither confirmed nor cancelled
    } catch (const dbf::DbfError &) {
        // Those changes were to be dropped anyway; the saved row is untouched.
    }
}

QLineEdit *TFrmGroupProperties::addEdit(const char *name, const QString &field, int maxLength, bool numeric)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    if (numeric) {
        // Accepts 0 to 99.99 with at most two decimals, in the C locale so the decimal point is
        // always '.', matching the C-locale parse in writeField.
        auto *validator = new QDoubleValidator(0.0, 99.99, 2, edit);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(QLocale::c());
        edit->setValidator(validator);
    }
    // The handler captures the index, not the Binding, because appending can move QList elements;
    // indices stay valid because bindings are only ever appended.
    const int index = int(mBindings.size());
    mBindings.append({edit, field, numeric});
    // textEdited fires for typing but not for setText, so loadRow filling the box does not write
    // it back.
    connect(edit, &QLineEdit::textEdited, this, [this, index]() { writeField(mBindings[index]); });
    return edit;
}

void TFrmGroupProperties::FormCreate()
{
    // The outcome is also kept in the application state's TableOpenFailed; the tag and first page
    // are set only on success.
    qmk::appState().TableOpenFailed = !qmk::OpenDataTable(*TblActGroups, QStringLiteral("AccountGroups.dbf"));
    if (!qmk::appState().TableOpenFailed) {
        TblActGroups->setCurrentTag(QStringLiteral("ACTGRPNAME"));
        mPages->setCurrentIndex(0);
    }
    // Nothing can be edited until showRowOf finds a row.
    setEditable(false); // until a row is shown
}

bool TFrmGroupProperties::showRowOf(const dbf::Table &groups)
{
    // A row is found only when both cursors are open, the caller's cursor is on a record (record
    // number 0 counts as none) and gotoCursor succeeds; gotoCursor is not tried when an earlier
    // test fails.
    mHasRow = TblActGroups->isOpen() && groups.isOpen() && groups.recNo() != 0 && TblActGroups->gotoCursor(groups);
    // With no row, loadRow clears every box and unchecks both flags.
    loadRow();
    setEditable(mHasRow && !mReadOnly);
    return mHasRow;
}

void TFrmGroupProperties::loadRow()
{
    mLoading = true;
    for (const Binding &b : std::as_const(mBindings)) {
        if (!mHasRow) {
            b.edit->clear();
        } else if (b.numeric) {
            // A null number shows as an empty box; any other value in fixed two-decimal form, so 1
            // shows as "1.00" and 12.5 as "12.50".
            b.edit->setText(TblActGroups->isNull(b.field)
                                ? QString()
                                : QString::number(TblActGroups->number(b.field), 'f', 2));
        } else {
            b.edit->setText(TblActGroups->text(b.field));
        }
    }
    // Without a row both boxes are unchecked whatever the field holds.
    CkBxDefaultProvider->setChecked(mHasRow && TblActGroups->boolean(kDefProvide));
    CkBxDefaultLetter->setChecked(mHasRow && TblActGroups->boolean(kDefLetter));
    mLoading = false;
    // setChecked emits toggled only when the state changes, so the handlers are called outright to
    // refresh colours and the header and footer buttons after mHasRow may have changed.
    CkBxDefaultProviderClick();
    CkBxDefaultLetterClick();
}

void TFrmGroupProperties::setEditable(bool editable)
{
    for (const Binding &b : std::as_const(mBindings)) {
        if (b.edit != mGroupName)
            b.edit->setReadOnly(!editable);
    }
    CkBxDefaultProvider->setEnabled(editable);
    CkBxDefaultLetter->setEnabled(editable);
    // Header and footer stay off while the default letter settings are in use.
    const bool letterRow = editable && !CkBxDefaultLetter->isChecked();
    BtnHeader->setEnabled(letterRow);
    BtnFooter->setEnabled(letterRow);
}

// The row goes into edit state at the first change, which takes its lock: a group being changed
// on another workstation is shown but cannot be changed here.
bool TFrmGroupProperties::beginEdit()
{
    // No row, or an earlier failed edit, refuses the change without a message.
    if (!mHasRow || mReadOnly)
        return false;
    const dbf::Table::State state = TblActGroups->state();
    // A row already in edit or append state is not put into edit again.
    if (state == dbf::Table::State::Edit || state == dbf::Table::State::Append)
        return true;
    try {
        TblActGroups->edit();
        return true;
    } catch (const dbf::DbfError &e) {
        if (e.isLockConflict())
            ui::dialogs().information(QStringLiteral(
                "This Account Group is being changed on another workstation.  Its properties cannot be changed now."));
        else
            ui::dialogs().error(QString::fromStdString(e.what()));
        // After a failure the dialog stays read only for good: the controls are refilled from the
        // cursor, dropping what the user just typed, and no later change tries to edit again.
        mReadOnly = true;
        loadRow();
        setEditable(false);
        return false;
    }
}

void TFrmGroupProperties::writeField(const Binding &binding)
{
    // mLoading is tested before beginEdit so filling the controls never puts the row into edit
    // state.
    if (mLoading || !beginEdit())
        return;
    const QString text = binding.edit->text();
    if (!binding.numeric) {
        // Text the tables cannot hold stays in the box only: OK refuses it, naming the box.
        if (qmk::StorableText::unstorableAt(text) < 0)
            TblActGroups->setText(binding.field, text);
        return;
    }
    bool ok = false;
    // The text is trimmed and parsed in the C locale: " 1.5 " stores 1.5, while an empty box or a
    // bare "." fails and stores null.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok)
        TblActGroups->setNumber(binding.field, value);
    else
        TblActGroups->setNull(binding.field);
}

void TFrmGroupProperties::writeCheck(QCheckBox *box, const QString &field)
{
    if (mLoading)
        return;
    if (!beginEdit())
        return;
    TblActGroups->setBoolean(field, box->isChecked());
}

void TFrmGroupProperties::setEditColour(QLineEdit *edit, bool buttonFace)
{
    QPalette p = edit->palette();
    // Only the background changes: the dialog's button colour for read-only or default-covered
    // boxes, white otherwise.
    p.setColor(QPalette::Base, buttonFace ? palette().color(QPalette::Button) : QColor(Qt::white));
    edit->setPalette(p);
}

void TFrmGroupProperties::CkBxDefaultProviderClick()
{
    const bool useDefault = CkBxDefaultProvider->isChecked();
    for (QLineEdit *edit : std::as_const(mProviderEdits))
        setEditColour(edit, useDefault);
    // Disabling the group box disables every provider edit inside it.
    mProviderAddress->setEnabled(!useDefault);
}

void TFrmGroupProperties::CkBxDefaultLetterClick()
{
    const bool useDefault = CkBxDefaultLetter->isChecked();
    mLetterMargins->setEnabled(!useDefault);
    for (QLineEdit *edit : std::as_const(mMarginEdits))
        setEditColour(edit, useDefault);
    // The buttons need an editable row as well, matching setEditable's rule.
    const bool canEdit = mHasRow && !mReadOnly;
    BtnHeader->setEnabled(!useDefault && canEdit);
    BtnFooter->setEnabled(!useDefault && canEdit);
}

void TFrmGroupProperties::BtnFooterClick()
{
    // Called other than through a signal, sender() is null and the footer is edited.
    if (sender() == BtnHeader)
        editMemo(QStringLiteral("HEADER"), QStringLiteral("Header Detail"));
    else
        editMemo(QStringLiteral("FOOTER"), QStringLiteral("Footer Detail"));
}

void TFrmGroupProperties::editMemo(const QString &field, const QString &caption)
{
    // The row must be in edit state, with its lock, before the editor works on its memo field.
    if (!beginEdit())
        return;
    qmk::EditorRequest request;
    request.mode = qmk::EditorMode::HeaderFooter;
    request.table = TblActGroups.get();
    request.field = field;
    request.caption = caption;
    request.putInEdit = true;
    request.parent = this;
    qmk::EditorGateway::open(request);
    // A save in the editor posts the row; that post reaches the other workstations at once.
    if (TblActGroups->state() == dbf::Table::State::Browse) {
        try {
            TblActGroups->flush();
        } catch (const dbf::DbfError &e) {
            ui::dialogs().error(QString::fromStdString(e.what()));
        }
    }
}

void TFrmGroupProperties::BtnOkClick()
{
    if (!qmk::StorableText::checkAll(this))
        return;
    QList<QLineEdit *> margins;
    // Gathers the margin boxes in top, left, right, bottom order by their fields; the check runs
    // only when all four are found.
    for (const char *field : {"MARGINT", "MARGINL", "MARGINR", "MARGINB"})
        for (const Binding &b : std::as_const(mBindings))
            if (b.field == QLatin1String(field))
                margins << b.edit;
    // A refused margin keeps the dialog open with the row still in edit state.
    if (margins.size() == 4 && !qmk::OptionsCheck::acceptMargins(margins))
        return;
    const dbf::Table::State state = TblActGroups->state();
    // A row that no change put into edit state has nothing to post, and OK simply closes.
    if (state == dbf::Table::State::Edit || state == dbf::Table::State::Append) {
        try {
            qmk::SharedTables::postAndFlush(*TblActGroups);
        } catch (const dbf::DbfError &e) {
            ui::dialogs().error(QString::fromStdString(e.what()));
            // A failed post keeps the dialog open so the user can retry or cancel.
            return;
        }
    }
    accept();
}

void TFrmGroupProperties::BtnCancelClick()
{
    reject();
}

// Cancel, Escape and closing the window all reach this override, so every way out other than OK
// drops the buffered changes.
void TFrmGroupProperties::reject()
{
    const dbf::Table::State state = TblActGroups->state();
    if (state == dbf::Table::State::Edit || state == dbf::Table::State::Append)
        TblActGroups->cancel();
    QDialog::reject();
}

} // namespace accounts
