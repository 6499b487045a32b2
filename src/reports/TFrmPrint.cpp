#include "reports/TFrmPrint.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace reports {

namespace {

template<typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TFrmPrint::TFrmPrint(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPrint"));
    setWindowTitle(QStringLiteral("Print Report"));

    GroupBox1 = named(new QGroupBox(QStringLiteral("Pages to Print:"), this), "GroupBox1");
    RBAll = named(new QRadioButton(QStringLiteral("&All Pages"), GroupBox1), "RBAll");
    RBRange = named(new QRadioButton(QStringLiteral("&Range of Pages"), GroupBox1), "RBRange");
    LblFrom = named(new QLabel(QStringLiteral("&From"), GroupBox1), "LblFrom");
    LblTo = named(new QLabel(QStringLiteral("&To:"), GroupBox1), "LblTo");
    SpnFrom = named(new QSpinBox(GroupBox1), "SpnFrom");
    SpnTo = named(new QSpinBox(GroupBox1), "SpnTo");
    LblFrom->setBuddy(SpnFrom);
    LblTo->setBuddy(SpnTo);
    auto *pages = new QGridLayout(GroupBox1);
    pages->addWidget(RBAll, 0, 0, 1, 4);
    pages->addWidget(RBRange, 1, 0, 1, 4);
    pages->addWidget(LblFrom, 2, 0);
    pages->addWidget(SpnFrom, 2, 1);
    pages->addWidget(LblTo, 2, 2);
    pages->addWidget(SpnTo, 2, 3);

    GroupBox2 = named(new QGroupBox(QStringLiteral("Copies"), this), "GroupBox2");
    LblCopies = named(new QLabel(QStringLiteral("Copies:"), GroupBox2), "LblCopies");
    SpnCopies = named(new QSpinBox(GroupBox2), "SpnCopies");
    SpnCopies->setRange(1, 99);
    SpnCopies->setValue(1);
    LblCopies->setBuddy(SpnCopies);
    auto *copies = new QHBoxLayout(GroupBox2);
    copies->addWidget(LblCopies);
    copies->addWidget(SpnCopies);

    BtnOk = named(new QPushButton(QStringLiteral("&Ok"), this), "BtnOk");
    BtnCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "BtnCancel");
    BtnOk->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addLayout(buttons);

    RBAll->setChecked(true);
    setPageCount(1);
    RBAllClick();

    connect(RBAll, &QRadioButton::clicked, this, &TFrmPrint::RBAllClick);
    connect(RBRange, &QRadioButton::clicked, this, &TFrmPrint::RBAllClick);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmPrint::setPageCount(int pageCount)
{
    mPageCount = qMax(1, pageCount);
    SpnFrom->setRange(1, mPageCount);
    SpnFrom->setValue(1);
    SpnTo->setRange(1, mPageCount);
    SpnTo->setValue(mPageCount);
}

int TFrmPrint::firstPage() const
{
    return RBRange->isChecked() ? SpnFrom->value() : 1;
}

int TFrmPrint::lastPage() const
{
    return RBRange->isChecked() ? SpnTo->value() : mPageCount;
}

int TFrmPrint::copies() const
{
    return SpnCopies->value();
}

void TFrmPrint::RBAllClick()
{
    const bool range = RBRange->isChecked();
    LblFrom->setEnabled(range);
    LblTo->setEnabled(range);
    SpnFrom->setEnabled(range);
    SpnTo->setEnabled(range);
}

} // namespace reports
