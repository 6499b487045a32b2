/*
 * Tests the pure rules behind the account status report: which status numbers a flag string
 * selects, how a status number maps to a display name, which index tag each sort text picks, and
 * how the report and PDF file names are formed. Each test feeds table cases to static members of
 * StatusReportRules or ReportFileNames and compares the results.
 */
#include "reports/ReportFileNames.h"
#include "reports/StatusReportRules.h"

#include "core/AppState.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using reports::ReportFileNames;
using reports::StatusReportRules;

TEST(StatusReportRulesTest, StatusFlagsChooseTheAccounts)
{
    struct Case
    {
        const char *flags;
        int status;
        bool printed;
    };
    // Flags are read by position: status n uses character n-1, so "101" with status 2 reads '0'.
    // Status 0 or below reads the first character, and a status past the end of the string is
    // never selected, as the "" and "111" with 4 cases show.
    const Case cases[] = {
        {"101", 1, true},
        {"101", 2, false},
        {"101", 3, true},
        {"101", 0, true},
        {"011", 0, false},
        {"101", -4, true}, // 0 or less counts as status 1
        {"111", 4, false},
        {"", 1, false}, // beyond the flags: never
        {"0000000000011", 13, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StatusReportRules::isSelected(c.flags, c.status), c.printed)
            << c.flags << " status " << c.status;
}

TEST(StatusReportRulesTest, StatusNamesAndInvalidNumbers)
{
    const QStringList names{"Open", "Appeal Sent"};
    EXPECT_EQ(StatusReportRules::statusName(names, 1), "Open");
    EXPECT_EQ(StatusReportRules::statusName(names, 2), "Appeal Sent");
    // Only 1 to names.size() are valid; 0, negatives and numbers past the list all get the
    // placeholder, and so does any number when the list is empty.
    for (int bad : {0, -1, 3, 99})
        EXPECT_EQ(StatusReportRules::statusName(names, bad), "[Invalid or Not Set]") << bad;
    EXPECT_EQ(StatusReportRules::statusName({}, 1), "[Invalid or Not Set]");
}

TEST(StatusReportRulesTest, SortTextsChooseTheIndex)
{
    const QStringList names = StatusReportRules::sortNames();
    const QStringList tags{"ACTNAME",   "ACTNUMBER", "FUDATE",   "POLICY1CAR",
                           "TOTALCHGS", "DISCGDATE", "STATTYPE", "USER"};
    ASSERT_EQ(names.size(), tags.size());
    EXPECT_EQ(names.first(), "Account Name");
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(StatusReportRules::sortTag(names[i]), tags[i]) << names[i].toStdString();
    // Matching is exact and case-sensitive, so an empty, lowercased or unknown text falls back to
    // the account-name tag.
    for (const char *other : {"", "account name", "Carrier Name"})
        EXPECT_EQ(StatusReportRules::sortTag(other), "ACTNAME") << other;
    // One '1' or '0' per bool, in order.
    EXPECT_EQ(StatusReportRules::flagsFor({true, false, true}), "101");
}

TEST(ReportFileNamesTest, OneReportFilePerUser)
{
    // The shared state is reset on both sides so the data folder and user number set here reach no
    // other test.
    qmk::appState().reset();
    qmk::appState().setDataFolder("/data/qmk");
    qmk::appState().CurrentUserNo = "001";
    EXPECT_EQ(ReportFileNames::reportFile(), "/data/qmk/001RP.RPT");
    qmk::appState().CurrentUserNo = "012";
    EXPECT_EQ(ReportFileNames::reportFile(), "/data/qmk/012RP.RPT");
    qmk::appState().reset();
}

TEST(ReportFileNamesTest, PdfNames)
{
    // Every ".RPT" in the path becomes ".PDF", folder names included, while a lowercase ".rpt" is
    // left as it was.
    EXPECT_EQ(ReportFileNames::suggestedPdfName("/d/000RP.RPT"), "/d/000RP.PDF");
    EXPECT_EQ(ReportFileNames::suggestedPdfName("/d.RPT/000RP.RPT"), "/d.PDF/000RP.PDF");
    EXPECT_EQ(ReportFileNames::suggestedPdfName("/d/000rp.rpt"), "/d/000rp.rpt"); // exact case only

    // No extension gets ".PDF"; any case of ".pdf" is kept; another extension gets ".pdf"
    // appended; a dot in a folder name does not count as an extension; an empty choice stays
    // empty.
    const struct
    {
        const char *chosen;
        const char *saved;
    } cases[] = {
        {"/x/report", "/x/report.PDF"},
        {"/x/report.pdf", "/x/report.pdf"},
        {"/x/report.PDF", "/x/report.PDF"},
        {"/x/report.Pdf", "/x/report.Pdf"},
        {"/x/report.txt", "/x/report.txt.pdf"},
        {"/x.y/report", "/x.y/report.PDF"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportFileNames::completePdfName(c.chosen), c.saved) << c.chosen;
}

} // namespace
