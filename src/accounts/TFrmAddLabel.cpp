/*
 * Shows a modal dialog with four address blocks: the patient's and the carriers of policies 1 to
 * 3. The constructor builds each block, sets the tab order and pre-fills the blocks from the
 * account cursor's current row, looking up each policy's carrier on the carriers cursor. OK closes
 * the dialog only when qmk::StorableText::checkAll accepts every field. After the dialog is
 * accepted, the caller reads chosenLabels, which turns each ticked block into one LabelEntry.
 */
#include "accounts/TFrmAddLabel.h"
#include "core/StorableText.h"

#include "platform/dbf/Table.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace accounts {

namespace {

// Index i here, in kBlockNames and in mBlocks is the same block: 0 is the patient and 1 to 3 are
// the policies. Both arrays are sized by BlockCount, so a change to the count needs an entry added
// to each.
const char *const kBlockTitles[TFrmAddLabel::BlockCount] = {
    "Patient Address",
    "Carrier Address - Policy 1",
    "Carrier Address - Policy 2",
    "Carrier Address - Policy 3",
};
// Object names: Pat for the patient, Pol1 to Pol3 for the policies.
const char *const kBlockNames[TFrmAddLabel::BlockCount] = {"Pat", "Pol1", "Pol2", "Pol3"};

} // namespace

TFrmAddLabel::TFrmAddLabel(const dbf::Table &account, dbf::Table &carriers, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAddLabel"));
    setWindowTitle(QStringLiteral("Add Label to Print Queue"));
    setModal(true);

    auto *blocks = new QGridLayout;
    for (int i = 0; i < BlockCount; ++i) {
        const QString n = QLatin1String(kBlockNames[i]);
        auto *box = new QGroupBox(QLatin1String(kBlockTitles[i]), this);
        // Every widget name is built from the short name. For block 1 these are "GBPol1",
        // "EdPol1Contact", "EdPol1Name", "MemoPol1Address" and "CkBxPol1".
        box->setObjectName(QStringLiteral("GB") + n);
        Block &b = mBlocks[i];
        b.contact = new QLineEdit(box);
        b.contact->setObjectName(QStringLiteral("Ed") + n + QStringLiteral("Contact"));
        // Typing in the attention and name lines stops at 80 characters. The address box sets no
        // such limit.
        b.contact->setMaxLength(80);
        b.name = new QLineEdit(box);
        b.name->setObjectName(QStringLiteral("Ed") + n + QStringLiteral("Name"));
        b.name->setMaxLength(80);
        b.address = new QPlainTextEdit(box);
        b.address->setObjectName(QStringLiteral("Memo") + n + QStringLiteral("Address"));
        b.address->setTabChangesFocus(true);
        // The height fits about four text lines plus 10 pixels of frame.
        b.address->setMinimumHeight(4 * fontMetrics().lineSpacing() + 10);
        b.add = new QCheckBox(QStringLiteral("Add to Queue"), box);
        b.add->setObjectName(QStringLiteral("CkBx") + n);
        auto *form = new QGridLayout(box);
        // Each label names its box, in a message about what the box holds too.
        const auto label = [box](const QString &text, QWidget *buddy) {
            auto *l = new QLabel(text, box);
            l->setBuddy(buddy);
            return l;
        };
        form->addWidget(label(QStringLiteral("Attn:"), b.contact), 0, 0);
        form->addWidget(b.contact, 0, 1);
        form->addWidget(label(QStringLiteral("Name:"), b.name), 1, 0);
        form->addWidget(b.name, 1, 1);
        form->addWidget(label(QStringLiteral("Address:"), b.address), 2, 0, Qt::AlignTop);
        form->addWidget(b.address, 2, 1);
        form->addWidget(b.add, 3, 1);
        // Two blocks a row: the patient beside policy 1, policy 2 beside policy 3.
        blocks->addWidget(box, i / 2, i % 2);
    }

    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setAutoDefault(false);
    // Text the tables cannot hold is refused before the dialog closes, so nothing typed is lost.
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        // The dialog is passed as the scope of the check. When the check returns false, the dialog
        // stays open with its text as typed.
        if (qmk::StorableText::checkAll(this))
            accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(blocks);
    layout->addLayout(buttons);

    // Tab runs through the blocks in their order, each from its attention line to its tick.
    QWidget *previous = nullptr;
    // previous starts as null, so the first widget is not chained from anything. When the loop
    // ends, previous holds block 3's tick, which the next line chains to OK.
    for (const Block &b : mBlocks)
        for (QWidget *w : std::initializer_list<QWidget *>{b.contact, b.name, b.address, b.add}) {
            if (previous)
                setTabOrder(previous, w);
            previous = w;
        }
    setTabOrder(previous, BtnOK);
    setTabOrder(BtnOK, BtnCancel);

    // When the account cursor is closed or its record number is 0, every block stays empty. The
    // user can still type in the blocks and tick them.
    if (account.isOpen() && account.recNo() != 0) {
        mBlocks[0].name->setText(account.text(QStringLiteral("PATNAME")));
        mBlocks[0].address->setPlainText(account.memo(QStringLiteral("PATADDRESS")));
        if (carriers.isOpen()) {
            // The lookup switches the caller's carriers cursor to the CARRIER tag and moves it
            // with findKey. This is why the carriers table is taken non-const.
            carriers.setCurrentTag(QStringLiteral("CARRIER"));
            for (int p = 1; p <= 3; ++p) {
                // The field names run POLICY1CAR to POLICY3CAR as p goes from 1 to 3, so block p
                // always shows policy p's carrier.
                const QString key = account.text(QStringLiteral("POLICY%1CAR").arg(p));
                // An empty key is skipped before any lookup. The final test keeps a block empty
                // unless the row found holds exactly the key asked for.
                if (key.isEmpty() || !carriers.findKey({key}) || carriers.text(QStringLiteral("CARRIER")) != key)
                    continue; // a carrier not on file leaves its block empty
                mBlocks[p].name->setText(carriers.text(QStringLiteral("NAME")));
                mBlocks[p].address->setPlainText(carriers.memo(QStringLiteral("ADDRESS")));
            }
        }
    }
    // The cursor starts in the patient's attention line.
    mBlocks[0].contact->setFocus();
}

QList<LabelEntry> TFrmAddLabel::chosenLabels() const
{
    QList<LabelEntry> out;
    for (const Block &b : mBlocks) {
        if (!b.add->isChecked())
            continue;
        // The address is normalised in two steps. Step one turns CR LF into LF, so line ends that
        // are already CR LF are not doubled. Step two turns every LF into CR LF. For example,
        // "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
        QString address = b.address->toPlainText();
        address.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        address.replace(QChar('\n'), QStringLiteral("\r\n"));
        out << LabelEntry{b.contact->text(), b.name->text(), address};
    }
    return out;
}

} // namespace accounts
