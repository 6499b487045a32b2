/*
 * Edits one user's row of the users cursor in a form whose text boxes take their lengths from the
 * table's field widths, with a fixed fallback when a field is absent. FormCreate fills the boxes
 * from the row; the number box is read-only and the level list is disabled for the administrator's
 * number. OK first checks that the typed text can be stored, then writes the boxes' values through
 * qmk::UserList under a busy cursor, clears the password and accepts; Cancel rejects without
 * writing anything.
 */
#include "admin/TFrmUserProps.h"
#include "core/StorableText.h"

#include "platform/dbf/Table.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/WindowRules.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

namespace {

QLineEdit *fieldBox(QWidget *parent, const char *objectName, int maxLength)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(objectName));
    box->setMaxLength(maxLength);
    return box;
}

// A field of width 20, such as a phone field declared that wide, gives a 20-character box; a field
// the table lacks gives the fallback.
int fieldLength(const dbf::Table &table, const QString &field, int fallback)
{
    const int i = table.fieldIndex(field);
    return i < 0 ? fallback : table.fields().at(i).length;
}

} // namespace

TFrmUserProps::TFrmUserProps(dbf::Table &users, QWidget *parent)
    : QDialog(parent)
    , mUsers(users)
{
    setObjectName(QStringLiteral("FrmUserProps"));
    setWindowTitle(QStringLiteral("User Properties"));
    // Title and close box only, with no minimize or maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui::centreOnScreen(this);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Number and name lengths come from UserList's constants rather than the table's fields.
    EdNumber = fieldBox(this, "EdNumber", qmk::UserList::NumberLength);
    EdNumber->setReadOnly(true);
    EdName = fieldBox(this, "EdName", qmk::UserList::NameLength);
    EdTitle = fieldBox(this, "EdTitle", fieldLength(users, QStringLiteral("EMPLOC"), 80));
    EdPhone = fieldBox(this, "EdPhone", fieldLength(users, QStringLiteral("EMPPHONE"), 80));
    EdExt = fieldBox(this, "EdExt", fieldLength(users, QStringLiteral("EMPEXT"), 80));
    EdFax = fieldBox(this, "EdFax", fieldLength(users, QStringLiteral("EMPFAX"), 80));
    CbLevel = new QComboBox(this);
    CbLevel->setObjectName(QStringLiteral("CbLevel"));
    for (int level = 1; level <= 10; ++level)
        CbLevel->addItem(QString::number(level));
    // Long enough for any password; what is kept is its hash.
    EdPassword = fieldBox(this, "EdPassword", 80);
    EdPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("User Number:"), EdNumber);
    form->addRow(QStringLiteral("User Name:"), EdName);
    form->addRow(QStringLiteral("Title:"), EdTitle);
    form->addRow(QStringLiteral("Phone:"), EdPhone);
    form->addRow(QStringLiteral("Ext"), EdExt);
    form->addRow(QStringLiteral("Fax:"), EdFax);
    form->addRow(QStringLiteral("Access Level:"), CbLevel);
    form->addRow(QStringLiteral("Password:"), EdPassword);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    mOkButton = new QPushButton(QStringLiteral("OK"), this);
    mOkButton->setObjectName(QStringLiteral("Button1"));
    mOkButton->setDefault(true);
    mCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    mCancelButton->setObjectName(QStringLiteral("Button2"));
    buttons->addStretch();
    buttons->addWidget(mOkButton);
    buttons->addWidget(mCancelButton);
    layout->addLayout(buttons);
    connect(mOkButton, &QPushButton::clicked, this, &TFrmUserProps::Button1Click);
    connect(mCancelButton, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
    EdName->setFocus();
}

void TFrmUserProps::FormCreate()
{
    EdNumber->setText(mUsers.text(QStringLiteral("EMPMSNUM")));
    EdName->setText(mUsers.text(QStringLiteral("EMPNAME")));
    EdTitle->setText(mUsers.text(QStringLiteral("EMPLOC")));
    EdPhone->setText(mUsers.text(QStringLiteral("EMPPHONE")));
    EdExt->setText(mUsers.text(QStringLiteral("EMPEXT")));
    EdFax->setText(mUsers.text(QStringLiteral("EMPFAX")));
    // The stored level is held to 1 to 10 before choosing an index: 0 shows as "1", 12 as "10".
    const int level = qBound(1, mUsers.integer(QStringLiteral("EMPLEVEL")), 10);
    CbLevel->setCurrentIndex(level - 1);
    // The administrator's level cannot be changed here; properties() then returns the shown level
    // unchanged.
    CbLevel->setEnabled(!qmk::UserList::isAdministrator(EdNumber->text()));
}

qmk::UserProperties TFrmUserProps::properties() const
{
    qmk::UserProperties p;
    p.name = EdName->text();
    p.title = EdTitle->text();
    p.phone = EdPhone->text();
    p.extension = EdExt->text();
    p.fax = EdFax->text();
    // Index 0 is level 1, index 9 level 10.
    p.level = CbLevel->currentIndex() + 1;
    p.newPassword = EdPassword->text();
    return p;
}

void TFrmUserProps::Button1Click()
{
    // When the check refuses, nothing is written and the dialog stays open.
    if (!qmk::StorableText::checkAll(this))
        return;
    {
        ui::BusyCursor busy; // hashing a password takes a moment on purpose
        // The busy cursor's scope ends before the password is cleared and the dialog accepted.
        qmk::UserList(mUsers).writeProperties(properties());
    }
    // The typed password is not kept any longer than needed.
    EdPassword->clear();
    accept();
}

} // namespace admin
