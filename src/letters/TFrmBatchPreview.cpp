/*
 * Shows a batch's merged letters one table row at a time, read-only. The constructor builds the
 * window and shows whatever row the table is on; Previous and Next move the table's cursor and
 * redraw through showRow. The preview moves the table it is given, so the caller finds the table
 * on the last row viewed.
 */
#include "letters/TFrmBatchPreview.h"

#include "platform/dbf/Table.h"
#include "platform/richtext/Memo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace letters {

TFrmBatchPreview::TFrmBatchPreview(dbf::Table &letters, QWidget *parent)
    : QDialog(parent)
    , mTable(letters)
{
    setObjectName(QStringLiteral("FrmBatchPreview"));
    setWindowTitle(QStringLiteral("Preview Batch Letters"));

    auto *caption = new QLabel(QStringLiteral("Patient Name:"), this);
    mPatientName = new QLabel(this);
    mPatientName->setObjectName(QStringLiteral("L1"));
    BtnPrevious = new QPushButton(QStringLiteral("<< &Previous"), this);
    BtnPrevious->setObjectName(QStringLiteral("BtnPrevious"));
    BtnNext = new QPushButton(QStringLiteral("&Next >>"), this);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    BtnOk = new QPushButton(QStringLiteral("Close"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    // Enter closes the preview.
    BtnOk->setDefault(true);
    mLetter = new QTextEdit(this);
    mLetter->setObjectName(QStringLiteral("DBRichEdit1"));
    mLetter->setReadOnly(true);

    auto *top = new QHBoxLayout;
    top->addWidget(caption);
    top->addWidget(mPatientName, 1);
    top->addWidget(BtnPrevious);
    top->addWidget(BtnNext);
    top->addWidget(BtnOk);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(mLetter, 1);
    resize(680, 520);

    connect(BtnPrevious, &QPushButton::clicked, this, &TFrmBatchPreview::BtnPreviousClick);
    connect(BtnNext, &QPushButton::clicked, this, &TFrmBatchPreview::BtnNextClick);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    showRow();
}

void TFrmBatchPreview::showRow()
{
    // A closed table, or one that is both at eof and bof (it has no rows), shows a blank name and
    // letter instead of reading fields.
    if (!mTable.isOpen() || (mTable.eof() && mTable.bof())) {
        mPatientName->clear();
        mLetter->clear();
        return;
    }
    mPatientName->setText(mTable.text(QStringLiteral("PATNAME")));
    try {
        // The letter comes from the row's STATNOTE memo and is loaded straight into the text box's
        // document, replacing the letter shown before.
        richtext::Memo::load(mTable.memoBytes(QStringLiteral("STATNOTE")), mLetter->document());
    } catch (const std::exception &) {
        // A letter that cannot be read shows empty rather than closing the preview.
        mLetter->clear();
    }
    // Loading leaves the text cursor after the footer; each letter is read from its top.
    mLetter->moveCursor(QTextCursor::Start);
    mLetter->verticalScrollBar()->setValue(mLetter->verticalScrollBar()->minimum());
}

void TFrmBatchPreview::BtnPreviousClick()
{
    // Stepping back from the first row lands on bof; first() brings the cursor back onto that row,
    // so Previous stops there rather than showing nothing.
    mTable.prior();
    if (mTable.bof())
        mTable.first();
    showRow();
}

void TFrmBatchPreview::BtnNextClick()
{
    // Stepping past the last row lands on eof; last() brings the cursor back, so Next stops on the
    // final letter.
    mTable.next();
    if (mTable.eof())
        mTable.last();
    showRow();
}

} // namespace letters
