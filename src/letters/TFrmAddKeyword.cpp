/*
 * Offers the merge keywords in a modal tool dialog. keywordLines produces the list text, and the
 * constructor puts it into the list widget. After exec, the caller reads selectedLine or
 * selectedToken, where tokenForLine turns the chosen line into the text to insert. OK, Enter (OK
 * is the default button) and a double-click all accept the dialog.
 */
#include "letters/TFrmAddKeyword.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace letters {

QStringList TFrmAddKeyword::keywordLines()
{
    QStringList lines;
    // Headings begin with spaces, and that leading space is the only thing tokenForLine uses to
    // refuse them. No keyword line may therefore begin with a space.
    lines << QStringLiteral("         [ Patient Keywords ]") << QStringLiteral("Account Number")
          << QStringLiteral("Account Name") << QStringLiteral("Patient Name") << QStringLiteral("Patient Address")
          << QStringLiteral("Patient Phone") << QStringLiteral("Responsible Party Name")
          << QStringLiteral("Responsible Party Phone") << QStringLiteral("Total Charges")
          << QStringLiteral("Admission Date") << QStringLiteral("Discharge Date")
          << QStringLiteral("Procedure Codes") << QStringLiteral("Discharge Diagnosis")
          << QStringLiteral("Attending Physician");
    const QStringList policy = {
        QStringLiteral("Number"),         QStringLiteral("Carrier"),  QStringLiteral("Address"),
        QStringLiteral("Phone"),          QStringLiteral("Fax"),      QStringLiteral("File Date"),
        QStringLiteral("Effective Date"), QStringLiteral("Employer"), QStringLiteral("Contact")};
    // Three policies times nine items gives 27 lines, "Insurance Policy #1 Number" through
    // "Insurance Policy #3 Contact".
    for (int p = 1; p <= 3; ++p) {
        for (const QString &item : policy)
            lines << QStringLiteral("Insurance Policy #%1 %2").arg(p).arg(item);
    }
    // Every group after the first is preceded by an empty line, which tokenForLine also refuses.
    lines << QString() << QStringLiteral("       [ Provider Keywords ]") << QStringLiteral("Provider Number")
          << QStringLiteral("Provider Name") << QStringLiteral("Provider Address")
          << QStringLiteral("Provider City") << QStringLiteral("Provider State") << QStringLiteral("Provider Zip")
          << QStringLiteral("Provider Phone") << QStringLiteral("Provider Fax");
    lines << QString() << QStringLiteral("   [ Miscellaneous Keywords ]") << QStringLiteral("Current Date")
          << QStringLiteral("Current Time");
    lines << QString() << QStringLiteral("   [ User Keywords ]") << QStringLiteral("User Name")
          << QStringLiteral("User Title");
    lines << QString() << QStringLiteral("   [ User-Defined Keywords ]");
    // The user-defined group holds five string fields, three long string fields and five numeric
    // fields, each numbered from 1.
    for (int i = 1; i <= 5; ++i)
        lines << QStringLiteral("String Field %1").arg(i);
    for (int i = 1; i <= 3; ++i)
        lines << QStringLiteral("Long String Field %1").arg(i);
    for (int i = 1; i <= 5; ++i)
        lines << QStringLiteral("Numeric Field %1").arg(i);
    return lines;
}

QString TFrmAddKeyword::tokenForLine(const QString &line)
{
    // For example, "Account Number" gives "[~Account Number~]", while "   [ User Keywords ]" and
    // the empty separator give an empty token.
    if (line.isEmpty() || line.at(0) == QLatin1Char(' '))
        return QString();
    // The cut to 255 only matters for lines longer than 251 characters; every line built above is
    // far shorter.
    return (QStringLiteral("[~") + line + QStringLiteral("~]")).left(255);
}

TFrmAddKeyword::TFrmAddKeyword(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAddKeyword"));
    setWindowTitle(QStringLiteral("Field Keywords"));
    setWindowFlag(Qt::Tool);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    mList = new QListWidget(this);
    mList->setObjectName(QStringLiteral("LBKeywords"));
    mList->addItems(keywordLines());
    layout->addWidget(mList);
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK"));
    // As the default button, OK is what Enter presses while the list has focus.
    ok->setDefault(true);
    auto *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The double-click goes to a slot rather than straight to accept so that the slot can require
    // a current item first.
    connect(mList, &QListWidget::itemDoubleClicked, this, &TFrmAddKeyword::LBKeywordsDblClick);
    resize(300, 420);
}

QString TFrmAddKeyword::selectedLine() const
{
    const QListWidgetItem *item = mList->currentItem();
    // A list can have a current item that is not selected, for example after a Ctrl-click clears
    // it; that case counts as no selection.
    return item && item->isSelected() ? item->text() : QString();
}

void TFrmAddKeyword::LBKeywordsDblClick()
{
    // A double-click on a heading or a separator also closes the dialog as Accepted. selectedToken
    // is then empty, so the caller has nothing to insert.
    if (mList->currentItem())
        accept();
}

} // namespace letters
