#include "letters/TFrmQckView.h"

#include "core/QmkPaths.h"
#include "core/TQMKPlace.h"
#include "core/WorkstationSettings.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/Memo.h"
#include "platform/richtext/RtfError.h"

#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTextEdit>
#include <QVBoxLayout>

namespace letters {

TFrmQckView::TFrmQckView(dbf::Table &table, QWidget *parent, int tag)
    : QDialog(parent)
    , mTable(table)
    , mTag(tag)
{
    setObjectName(QStringLiteral("FrmQckView"));
    setWindowTitle(QStringLiteral("Quick View"));

    mHeader = new QWidget(this);
    mHeader->setObjectName(QStringLiteral("Panel1"));
    mHeader->setMinimumHeight(40);
    auto *caption = new QLabel(QStringLiteral("Letter Name:"), mHeader);
    caption->move(8, 12);
    mRecordName = new QLabel(mHeader);
    mRecordName->setObjectName(QStringLiteral("L1"));
    mRecordName->move(90, 12);
    mRecordName->setMinimumWidth(300);
    mBtnPrevious = new QPushButton(QStringLiteral("<< &Previous"), mHeader);
    mBtnPrevious->setObjectName(QStringLiteral("BtnPrevious"));
    mBtnNext = new QPushButton(QStringLiteral("&Next >>"), mHeader);
    mBtnNext->setObjectName(QStringLiteral("BtnNext"));
    mBtnOk = new QPushButton(QStringLiteral("&Ok"), mHeader);
    mBtnOk->setObjectName(QStringLiteral("BtnOk"));
    mBtnOk->setDefault(true);
    for (QPushButton *b : {mBtnPrevious, mBtnNext, mBtnOk})
        b->resize(75, 25);

    mView = new QTextEdit(this);
    mView->setObjectName(QStringLiteral("DBRichEdit1"));
    mView->setReadOnly(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mHeader);
    layout->addWidget(mView, 1);
    resize(640, 480);

    connect(mBtnPrevious, &QPushButton::clicked, this, &TFrmQckView::BtnPreviousClick);
    connect(mBtnNext, &QPushButton::clicked, this, &TFrmQckView::BtnNextClick);
    connect(mBtnOk, &QPushButton::clicked, this, &QDialog::accept);

    mPlacement = new qmk::TQMKPlace(this);
    mPlacement->setObjectName(QStringLiteral("Placement1"));
    mPlacement->setEntry(qmk::WorkstationSettings::QuickViewPlacement.keyName());
    mPlacement->setIniFileName(qmk::QmkPaths::iniFile());
    showRow();
}

TFrmQckView::~TFrmQckView()
{
    mPlacement->SavePlacement();
}

void TFrmQckView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    mPlacement->RestorePlacement();
    ShowRecordName();
}

void TFrmQckView::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeButtons();
}

void TFrmQckView::placeButtons()
{
    const int w = mHeader->width();
    mBtnOk->move(w - 81, 8);
    mBtnNext->move(w - 161, 8);
    mBtnPrevious->move(w - 241, 8);
}

void TFrmQckView::ShowRecordName()
{
    if (mTable.eof() && mTable.bof()) {
        mRecordName->clear();
        return;
    }
    mRecordName->setText(mTable.text(mTag == 1 ? QStringLiteral("PATNAME") : QStringLiteral("LETTERNAME")));
}

void TFrmQckView::showRow()
{
    try {
        richtext::Memo::load(mTable.memoBytes(QStringLiteral("LETTER")), mView->document());
    } catch (const richtext::RtfError &) {
        // A letter whose text cannot be read shows empty rather than closing the viewer.
        mView->clear();
    }
    keepTablesInView(mView->document());
    // Reading the text carries the cursor to its end: each letter is shown from its start.
    mView->moveCursor(QTextCursor::Start);
    ShowRecordName();
}

void TFrmQckView::keepTablesInView(QTextDocument *document)
{
    // A table may start left of the text, in the page's margin (its row's left edge set before
    // the margin, as other word processors write it). The viewer has no page margin: the text
    // moves right by as much as the table reaches out, so that its first letters are not cut.
    qreal reach = 0;
    for (QTextFrame *frame : document->rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            reach = std::max(reach, -table->format().leftMargin());
    if (reach <= 0)
        return;
    QTextFrameFormat root = document->rootFrame()->frameFormat();
    root.setLeftMargin(document->documentMargin() + reach);
    const bool modified = document->isModified();
    document->rootFrame()->setFrameFormat(root);
    document->setModified(modified);
}

void TFrmQckView::BtnPreviousClick()
{
    mTable.prior();
    if (mTable.bof())
        mTable.first();
    showRow();
}

void TFrmQckView::BtnNextClick()
{
    mTable.next();
    if (mTable.eof())
        mTable.last();
    showRow();
}

} // namespace letters
