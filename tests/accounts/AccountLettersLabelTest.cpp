/*
 * Tests LabelQueue::fromLetterText. The function reads a letter's plain text and looks for an
 * attention mark. When it finds one, it fills a LabelEntry with the contact, carrier name and
 * address that follow the mark and returns true. When it finds none, or a merge keyword is left
 * over, it returns false. The table-driven test checks the return value of each case and, only for
 * queued cases, the three fields. A second test checks that overlong values are cut to the class's
 * published maximum lengths.
 */
#include "accounts/LabelQueue.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using accounts::LabelEntry;
using accounts::LabelQueue;

TEST(AccountLettersLabelRule, ReadsTheAddresseeAfterTheAttnLine)
{
    // One row per letter. The row holds the input text, whether a label should be queued, and the
    // contact, name and address expected when it is.
    struct Case
    {
        const char *what;
        QString text;
        bool queued;
        QString contact, name, address;
    };
    // A QString line feed, so that expected multi-line addresses such as "B" + lf + "C"
    // concatenate into a QString. Two adjacent char literals cannot be added.
    const QString lf(QChar(10));
    // The expectations: the contact is the trimmed rest of the mark's line, and the name is the
    // next line kept as written, trailing space included. The address is at most three trimmed
    // lines after the name. It stops at a line starting with RE: or a salutation. A single blank
    // line inside it is skipped. An unmerged [~...~] keyword in the contact or the address rejects
    // the whole letter.
    const Case cases[] = {
        {"person, plan, street, empty line, city",
         "Dear Sir\nAttn:   Mary Major  \nBlue Plan \n 12 Main St \n\nDenver, CO 80201\nRE: claim", true,
         "Mary Major", "Blue Plan ", "12 Main St" + lf + "Denver, CO 80201"},
        {"no attention line", "Dear Sir\nPlease reconsider.", false, {}, {}, {}},
        {"first of two attention lines", "Attn: One\nA\nB\nC\nD\nAttn: Two\nE", true, "One", "A",
         "B" + lf + "C" + lf + "D"},
        {"fewer paragraphs than the rule reads", "Attn: Claims\nPlan", true, "Claims", "Plan", ""},
        {"letter case of the mark", "ATTN: Review Unit\nPlan\nStreet", true, "Review Unit", "Plan", "Street"},
        {"mark inside its paragraph", "Please route, Attn: Billing Office\nPlan\nStreet", true, "Billing Office",
         "Plan", "Street"},
        {"paragraph and line separators of the editor",
         QString("Attn: Ann") + QChar::ParagraphSeparator + "Plan" + QChar::LineSeparator + "Street", true, "Ann",
         "Plan", "Street"},
        {"keyword left unmerged in the address",
         "Attn: Appeals\n[~Insurance Policy #1 Address~]\nx",
         false,
         {},
         {},
         {}},
        {"carrier without an address",
         "Attn: Appeals Department\nAcme Health\n\n\nRE: Appeal of Denial\nPatient: X", true, "Appeals Department",
         "Acme Health", ""},
        {"carrier with a one-line address",
         "Attn: Appeals Department\nAcme Health\nPO Box 7\n\nRE: Appeal of Denial\nPatient: X", true,
         "Appeals Department", "Acme Health", "PO Box 7"},
        {"salutation right after the name", "Attn: Claims\nAcme Health\nDear Sir or Madam:\nText", true, "Claims",
         "Acme Health", ""},
        {"keyword left unmerged in the contact", "Attn: [~Insurance Policy #1 Contact~]\nPlan", false, {}, {}, {}},
    };
    // Each case runs independently. SCOPED_TRACE tags any failure with the case's description so
    // the failing row can be found.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh entry per case, so fields from an earlier queued case cannot satisfy a later
        // one.
        LabelEntry e;
        EXPECT_EQ(LabelQueue::fromLetterText(c.text, e), c.queued);
        // Fields are compared only when a label is expected. For rejected letters the test makes
        // no claim about what the entry holds.
        if (c.queued) {
            EXPECT_EQ(e.contact, c.contact);
            EXPECT_EQ(e.name, c.name);
            EXPECT_EQ(e.address, c.address);
        }
    }
}

TEST(AccountLettersLabelRule, LongValuesAreCut)
{
    LabelEntry e;
    // Three hundred characters exceeds both limits. The contact takes the whole line after the
    // mark, and the address is built from two such lines.
    const QString line(300, QChar('x'));
    // No space after the mark and "N" as the name line. Only the contact and address carry long
    // text, so the cut can be seen on each.
    ASSERT_TRUE(LabelQueue::fromLetterText("Attn:" + line + "\nN\n" + line + "\n" + line, e));
    EXPECT_EQ(e.contact.size(), LabelQueue::MaxContactLength);
    EXPECT_EQ(e.address.size(), LabelQueue::MaxAddressLength);
}

} // namespace
