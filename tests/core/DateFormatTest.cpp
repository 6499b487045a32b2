/*
 * Tests DateFormat's date and money helpers against a pinned short format and a pinned today from
 * Clock. The fixture sets "MM/dd/yyyy" and 14 December 2026 before each test and clears both
 * afterwards. Cases that switch the format or today inside a loop therefore never reach a later
 * test. Between them the tests cover two-digit year windowing, parsing typed text in the format's
 * field order, formatting and reading back, turning locale patterns into numeric ones, money text,
 * and pinning or releasing the clock.
 */
#include "core/Clock.h"
#include "core/DateFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qmk;

namespace {

// Pins the workstation's format and today; the shared state is back to normal after
// each test.
class DateFormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The format decides which typed field is month and which is day. Today's year is the base
        // for the two-digit year window and is used when no year is typed.
        DateFormat::setShortFormat("MM/dd/yyyy");
        Clock::setToday(QDate(2026, 12, 14));
    }
    void TearDown() override
    {
        // An empty format is the same call SystemFormatIsNumericWithAFourDigitYear uses to get the
        // system's own format.
        DateFormat::setShortFormat(QString());
        Clock::reset();
    }
};

} // namespace

// The window starts fifty years before today's year and runs a hundred years. For 2026 it is 1976
// to 2075, so 76 gives 1976 and 75 gives 2075. For 2000 it is 1950 to 2049, so 50 gives 1950. For
// 2001 it is 1951 to 2050, so 50 gives 2050 and 51 gives 1951.
TEST_F(DateFormatTest, TwoDigitYearsFallInTheHundredYearsFromFiftyYearsBack)
{
    const struct
    {
        int year;
        int today;
        int expected;
    } cases[] = {
        {76, 2026, 1976}, {99, 2026, 1999}, {0, 2026, 2000},  {75, 2026, 2075}, {26, 2026, 2026},
        {49, 2000, 2049}, {50, 2000, 1950}, {49, 2001, 2049}, {50, 2001, 2050}, {51, 2001, 1951},
    };
    for (const auto &c : cases) {
        // The day is fixed at June 1 so each case changes only the year of today.
        Clock::setToday(QDate(c.today, 6, 1));
        EXPECT_EQ(DateFormat::windowYear(c.year), c.expected) << c.year << " in " << c.today;
    }
}

// The order comes from the format: "dd/MM" reads 5/1 as 5 January. Slash, dash, dot and
// surrounding spaces are all accepted. A two-digit year goes through the window, and "7/4" with no
// year takes today's 2026. Impossible dates such as 02/30 or 2/29/2025 are refused, as are three-
// or five-digit years, extra fields, trailing text and month names. Bare digit runs must give two
// digits each to month and day, so the seven-digit "2282026" is refused.
TEST_F(DateFormatTest, ParsesTypedDatesInTheWorkstationsOrder)
{
    const struct
    {
        const char *format;
        const char *text;
        QDate expected;
    } cases[] = {
        {"MM/dd/yyyy", "12/14/2026", QDate(2026, 12, 14)},
        {"MM/dd/yyyy", "1/5/2026", QDate(2026, 1, 5)},
        {"MM/dd/yyyy", "01/05/76", QDate(1976, 1, 5)},
        {"MM/dd/yyyy", "01/05/75", QDate(2075, 1, 5)},
        {"MM/dd/yyyy", "1/5/0", QDate(2000, 1, 5)},
        {"MM/dd/yyyy", " 2-29-2024 ", QDate(2024, 2, 29)},
        {"MM/dd/yyyy", "3.4.2026", QDate(2026, 3, 4)},
        {"MM/dd/yyyy", "7/4", QDate(2026, 7, 4)},
        {"M/d/yyyy", "12/31/1999", QDate(1999, 12, 31)},
        {"dd.MM.yyyy", "14.12.26", QDate(2026, 12, 14)},
        {"dd/MM/yyyy", "5/1/2026", QDate(2026, 1, 5)},
        {"yyyy-MM-dd", "2026-12-14", QDate(2026, 12, 14)},
        {"yyyy-MM-dd", "99-1-2", QDate(1999, 1, 2)},
        // not dates
        {"MM/dd/yyyy", "", QDate()},
        {"MM/dd/yyyy", "13/01/2026", QDate()},
        {"MM/dd/yyyy", "02/30/2026", QDate()},
        {"MM/dd/yyyy", "2/29/2025", QDate()},
        {"MM/dd/yyyy", "00/10/2026", QDate()},
        {"MM/dd/yyyy", "12/14/202", QDate()},
        {"MM/dd/yyyy", "12/14/20266", QDate()},
        {"MM/dd/yyyy", "123/4/2026", QDate()},
        {"MM/dd/yyyy", "12/14/2026/1", QDate()},
        {"MM/dd/yyyy", "12/14/2026x", QDate()},
        {"MM/dd/yyyy", "Dec 14 2026", QDate()},
        // Digits without separators, as typed into a date box: two for day and month.
        {"MM/dd/yyyy", "12142026", QDate(2026, 12, 14)},
        {"M/d/yyyy", "02282026", QDate(2026, 2, 28)},
        {"MM/dd/yyyy", "022826", QDate(2026, 2, 28)},
        {"MM/dd/yyyy", "0704", QDate(2026, 7, 4)},
        {"dd.MM.yyyy", "14122026", QDate(2026, 12, 14)},
        {"yyyy-MM-dd", "20261214", QDate(2026, 12, 14)},
        {"MM/dd/yyyy", "2282026", QDate()},
        {"MM/dd/yyyy", "12142026 1", QDate()},
        {"MM/dd/yyyy", "121420266", QDate()},
        {"MM/dd/yyyy", "13142026", QDate()},
        {"MM/dd/yyyy", "02302026", QDate()},
    };
    for (const auto &c : cases) {
        // Changing the format inside the loop is undone by TearDown.
        DateFormat::setShortFormat(c.format);
        EXPECT_EQ(DateFormat::parseDate(c.text), c.expected) << c.format << " \"" << c.text << '"';
    }
}

// An invalid date formats to an empty string. The last check round-trips 1950. That year lies
// outside the 1976 to 2075 window for 2026, so it only comes back if formatDate writes four year
// digits and parseDate keeps them as typed.
TEST_F(DateFormatTest, FormatsInTheShortFormatAndReadsItBack)
{
    EXPECT_EQ(DateFormat::formatDate(QDate(2026, 1, 5)), "01/05/2026");
    EXPECT_EQ(DateFormat::formatDate(QDate()), "");
    DateFormat::setShortFormat("M/d/yyyy");
    EXPECT_EQ(DateFormat::formatDate(QDate(1976, 1, 5)), "1/5/1976");
    DateFormat::setShortFormat("dd.MM.yyyy");
    const QDate d(1950, 2, 28);
    EXPECT_EQ(DateFormat::parseDate(DateFormat::formatDate(d)), d)
        << "a four-digit year must survive even outside the two-digit window";
}

// Every year pattern, "yy" or a single "y", becomes "yyyy". Month names ("MMM", "MMMM") become
// "MM". A leading weekday and its comma are dropped. Quoted literals such as 'de' are removed but
// their spaces stay, so "d 'de' MMMM 'de' y" becomes "d  MM  yyyy" with double spaces.
TEST_F(DateFormatTest, LocalePatternsBecomeNumericWithFourDigitYears)
{
    const struct
    {
        const char *locale, *expected;
    } cases[] = {
        {"M/d/yy", "M/d/yyyy"},
        {"dd/MM/yyyy", "dd/MM/yyyy"},
        {"dd.MM.yy", "dd.MM.yyyy"},
        {"yyyy-MM-dd", "yyyy-MM-dd"},
        {"d MMM yyyy", "d MM yyyy"},
        {"dddd, MMMM d, yyyy", "MM d, yyyy"},
        {"d 'de' MMMM 'de' y", "d  MM  yyyy"},
        {"y/M/d", "yyyy/M/d"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateFormat::numericPattern(c.locale), c.expected) << c.locale;
}

// These checks hold for whatever locale the machine has. Day 14 cannot be a month, so the round
// trip fails if the system order swaps day and month.
TEST_F(DateFormatTest, SystemFormatIsNumericWithAFourDigitYear)
{
    DateFormat::setShortFormat(QString());
    const QString f = DateFormat::shortFormat();
    EXPECT_TRUE(f.contains("yyyy")) << f.toStdString();
    EXPECT_TRUE(f.contains('M') && f.contains('d')) << f.toStdString();
    EXPECT_FALSE(f.contains("MMM")) << f.toStdString();
    const QDate d(2026, 12, 14);
    EXPECT_EQ(DateFormat::parseDate(DateFormat::formatDate(d)), d) << f.toStdString();
}

// Results carry a dollar sign, comma thousands and two decimals. As binary doubles, 1.005 and
// 2.675 sit just below the half cent, yet they give 1.01 and 2.68. So rounding is not done on the
// raw binary value. An amount that rounds to zero loses its sign: -0.004 gives "$0.00", while
// -0.005 gives "-$0.01".
TEST_F(DateFormatTest, MoneyPattern)
{
    const struct
    {
        double amount;
        const char *expected;
    } cases[] = {
        {1234.5, "$1,234.50"},
        {-1234.5, "-$1,234.50"},
        {0, "$0.00"},
        {0.5, "$0.50"},
        {0.07, "$0.07"},
        {999.999, "$1,000.00"},
        {1234567.891, "$1,234,567.89"},
        {100, "$100.00"},
        {100000, "$100,000.00"},
        {1.005, "$1.01"},
        {2.675, "$2.68"},
        {-0.004, "$0.00"},
        {-0.005, "-$0.01"},
        {0.001, "$0.00"},
        {1e15, "$1,000,000,000,000,000.00"},
        {-12.3, "-$12.30"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateFormat::formatMoney(c.amount), c.expected) << c.amount;
    // NaN yields no text at all.
    EXPECT_EQ(DateFormat::formatMoney(std::numeric_limits<double>::quiet_NaN()), "");
}

// CurrentDate first follows the fixture's setToday. setNow then pins both date and time, and reset
// returns to the system clock.
TEST_F(DateFormatTest, ClockCanBePinnedAndReleased)
{
    EXPECT_EQ(CurrentDate(), QDate(2026, 12, 14));
    Clock::setNow(QDateTime(QDate(2027, 1, 2), QTime(9, 30)));
    EXPECT_EQ(CurrentDate(), QDate(2027, 1, 2));
    EXPECT_EQ(CurrentTime(), QTime(9, 30));
    Clock::reset();
    EXPECT_EQ(CurrentDate(), QDate::currentDate());
}
