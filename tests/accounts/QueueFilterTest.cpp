/*
 * Tests QueueFilter, which turns follow-up queue choices into a filter over a group's accounts,
 * and QueueSettings, which loads and saves those choices in an ini [Queue] section. filterText is
 * checked as plain text, and apply by which accounts stay visible. resolve is checked by how
 * stored names turn into the user, carrier, status, priority and denial values of QueueChoices.
 * SetUp fixes the short date format and today's date so filter dates and defaults are predictable;
 * TearDown restores both.
 */
#include "accounts/QueueFilter.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DataFolderMaker.h"
#include "core/DateFormat.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "support/IniContents.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using accounts::QueueChoices;
using accounts::QueueFilter;
using accounts::QueueSettings;

namespace {

const QString &queueAdminHash()
{
    static const QString hash = qmk::DataFolderMaker::hashPassword("x");
    return hash;
}

class QueueFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With M/d/yyyy, 15 March 2003 appears in the filter as '3/15/2003'.
        qmk::DateFormat::setShortFormat("M/d/yyyy");
        qmk::Clock::setToday(QDate(2026, 3, 10));
    }
    void TearDown() override
    {
        qmk::DateFormat::setShortFormat(QString());
        qmk::Clock::reset();
    }
};

TEST_F(QueueFilterTest, FilterTextQuotesEveryValue)
{
    const struct
    {
        QueueChoices choices;
        QString expected;
    } cases[] = {
        {{QDate(2003, 3, 15), "$1,250.00", QString("001")},
         "FUDATE < '3/15/2003' AND TOTALCHGS >= '1250.00' AND USER = '001'"},
        {{QDate(2026, 3, 10), "(500)"}, "FUDATE < '3/10/2026' AND TOTALCHGS >= '-500'"},
        {{QDate(2026, 3, 10), "none"}, "FUDATE < '3/10/2026' AND TOTALCHGS >= '0'"},
        {{QDate(2026, 3, 10), "1.2.3"}, "FUDATE < '3/10/2026' AND TOTALCHGS >= '0'"},
        {{QDate(2026, 3, 10), "0' AND USER = '001"}, "FUDATE < '3/10/2026' AND TOTALCHGS >= '0001'"},
        {{QDate(2026, 3, 10), "$0.00", std::nullopt, QString("O'Neil Mutual"), 3, 2, 16},
         "FUDATE < '3/10/2026' AND TOTALCHGS >= '0.00' AND POLICY1CAR = 'O''Neil Mutual' AND STATTYPE = '3'"
         " AND PRIORITY = '2' AND DENIALTYPE = '16'"},
        {{QDate(), "0", QString("0' AND USER <> '")},
         "FUDATE < '3/10/2026' AND TOTALCHGS >= '0' AND USER = '0'' AND USER <> '''"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QueueFilter::filterText(c.choices), c.expected);
}

TEST_F(QueueFilterTest, SettingsKeepTheirDefaultsAndSurviveABadStoredDate)
{
    qmktest::TempIni ini;
    const QStringList status{"Open", "Appeal Sent", "Closed"};
    const QStringList levels{"Low", "High"};
    QueueSettings s = QueueSettings::load(ini.path(), status, levels);
    // Defaults with an empty ini: follow-up date today, balance $0.00, every "all" flag on, and
    // the first entry of each given list as its filter.
    EXPECT_EQ(s.fuDate, QDate(2026, 3, 10));
    EXPECT_EQ(s.balance, "$0.00");
    EXPECT_TRUE(s.allUsers && s.allCarriers && s.allStatus && s.allPriority && s.allDenial && s.displayQueue);
    EXPECT_EQ(s.usersFilter, "Administrator");
    EXPECT_EQ(s.statusFilter, "Open");
    EXPECT_EQ(s.pLevelFilter, "Low");

    s.fuDate = QDate(2026, 1, 31);
    s.allStatus = false;
    s.statusFilter = "Closed";
    s.displayQueue = false;
    s.save(ini.path());
    const QueueSettings back = QueueSettings::load(ini.path(), status, levels);
    EXPECT_EQ(back.fuDate, QDate(2026, 1, 31));
    EXPECT_FALSE(back.allStatus);
    EXPECT_EQ(back.statusFilter, "Closed");
    EXPECT_FALSE(back.displayQueue);
    // Flags are written as "0" or "1"; here Status holds the cleared allStatus.
    EXPECT_EQ(ini::IniFile(ini.path()).readString("Queue", "Status"), "0");

    // "31/31/2026" is not a valid M/d/yyyy date, and each bad or empty value falls back to today.
    for (const char *bad : {"31/31/2026", "soon", ""}) {
        ini::IniFile(ini.path()).writeString("Queue", "FUDate", bad);
        EXPECT_EQ(QueueSettings::load(ini.path(), status, levels).fuDate, QDate(2026, 3, 10)) << bad;
    }
}

// A workstation's [Queue] with every key set to something other than its default: each key must
// be found under its stored spelling, and saving must write the same keys back.
TEST_F(QueueFilterTest, AWorkstationsStoredKeysAreReadAndWrittenBackUnchanged)
{
    qmktest::TempFolder folder;
    qmktest::writeText(folder.file("stored.ini"),
                       "[Queue]\nFUDate=1/31/2026\nBalance=$1,250.00\nUsers=0\n"
                       "UsersFilter=Jane Smith\nCarriers=0\nCarriersFilter=Blue Shield\n"
                       "Status=0\nStatusFilter=Closed\nPriority=0\nPLevelFilter=High\n"
                       "Denial=0\nDenialFilter=Coding Error\nDisplayQueue=0\n");
    const QStringList status{"Open", "Appeal Sent", "Closed"};
    const QStringList levels{"Low", "High"};
    // Loading and then saving to a new file must give the same parsed contents, key for key.
    QueueSettings::load(folder.file("stored.ini"), status, levels).save(folder.file("written.ini"));
    EXPECT_EQ(qmktest::iniContents(folder.file("written.ini")), qmktest::iniContents(folder.file("stored.ini")));
}

// A group with accounts that differ in one filtered field each.
class QueueFilterGroupTest : public QueueFilterTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the fixed date and format also apply to the rows added
        // here.
        QueueFilterTest::SetUp();
        qmk::DataFolderMaker(qmktest::sourcePath("data")).makeWithPasswordHash(folder.path(), queueAdminHash());
        qmk::appState().reset();
        qmk::appState().setDataFolder(folder.path());
        accounts.open(folder.file("Working_Accounts.dbf"));
        // The delivered placeholder account has no follow-up date and no charges.
        addAccount("BASE", "Base", QDate(2026, 3, 1), 100, "001", "Acme", 1, 1, 1);
        // LATE differs from BASE only in its follow-up date, today, which is not before today.
        addAccount("LATE", "Late", QDate(2026, 3, 10), 100, "001", "Acme", 1, 1, 1);
        addAccount("RICH", "Rich", QDate(2026, 3, 1), 5000, "002", "Acme1", 2, 3, 4);
        // HOST's user and carrier contain quotes and filter words, so matching them shows they are
        // compared as plain values.
        addAccount("HOST", "Hostile", QDate(2026, 2, 1), 100, "0' ", "X' AND USER = '001", 3, 2, 16);
        addAccount("QUOT", "Quote", QDate(2026, 2, 1), 100, "001", "O'Neil", 1, 1, 1);
        // Ordered by account name, so listed() returns accounts in name order.
        accounts.setCurrentTag("ACTNAME");
    }

    void addAccount(const QString &no, const QString &name, const QDate &fu, double charges, const QString &user,
                    const QString &carrier, int stat, int prio, int denial)
    {
        accounts.append();
        accounts.setText("ACTNUMBER", no);
        accounts.setText("ACTNAME", name);
        accounts.setDate("FUDATE", fu);
        accounts.setNumber("TOTALCHGS", charges);
        accounts.setText("USER", user);
        accounts.setText("POLICY1CAR", carrier);
        accounts.setInteger("STATTYPE", stat);
        accounts.setInteger("PRIORITY", prio);
        accounts.setInteger("DENIALTYPE", denial);
        accounts.post();
    }

    // Applies the filter to the shared cursor and walks it, collecting the account numbers left
    // visible.
    QStringList listed(const QueueChoices &choices)
    {
        QueueFilter::apply(accounts, choices);
        QStringList out;
        for (accounts.first(); !accounts.eof(); accounts.next())
            out << accounts.text("ACTNUMBER");
        return out;
    }

    qmktest::TempFolder folder;
    dbf::Table accounts;
};

TEST_F(QueueFilterGroupTest, ListsExactlyTheDueAccountsThatMatch)
{
    const QDate today(2026, 3, 10);
    const struct
    {
        QueueChoices choices;
        QStringList expected; // in account name order
    } cases[] = {
        // A blank follow-up date counts as due (before every date).
        {{today, "$0.00"}, {"BASE", "HOST", "QUOT", "RICH", "0000000000"}},
        {{QDate(2026, 3, 11), "$0.00"}, {"BASE", "HOST", "LATE", "QUOT", "RICH", "0000000000"}},
        {{today, "$1,000.00"}, {"RICH"}},
        {{today, "(500)"}, {"BASE", "HOST", "QUOT", "RICH", "0000000000"}},
        {{today, "$0", QString("001")}, {"BASE", "QUOT"}},
        {{today, "$0", std::nullopt, QString("Acme1")}, {"RICH"}},
        {{today, "$0", std::nullopt, std::nullopt, 2}, {"RICH"}},
        {{today, "$0", std::nullopt, std::nullopt, std::nullopt, 2}, {"HOST"}},
        {{today, "$0", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 16}, {"HOST"}},
        // Typed or stored values stay values, whatever quotes and words they hold.
        {{today, "$0", std::nullopt, QString("X' AND USER = '001")}, {"HOST"}},
        {{today, "$0", std::nullopt, QString("O'Neil")}, {"QUOT"}},
        {{today, "$0", QString("0' ")}, {"HOST"}},
        {{today, "$0", QString("001' AND STATTYPE <> '0")}, {}},
        {{today, "0' AND TOTALCHGS < '1"}, {"BASE", "HOST", "QUOT", "RICH"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QueueFilter::filterText(c.choices).toStdString());
        EXPECT_EQ(listed(c.choices), c.expected);
    }
}

TEST_F(QueueFilterGroupTest, StoredTextsSelectTheEntriesShown)
{
    dbf::Table users, carriers, denials;
    users.open(folder.file("users.dbf"));
    carriers.open(folder.file("Carriers.dbf"));
    denials.open(folder.file("DenialTypes.dbf"));
    for (const auto &[key, name] : {std::pair<QString, QString>{"Acme", "Acme"}, {"Acme1", "Acme"}}) {
        carriers.append();
        carriers.setText("CARRIER", key);
        carriers.setText("NAME", name);
        carriers.post();
    }
    carriers.setCurrentTag("CARRIER");
    carriers.first();
    // Saved so the check below can show that resolve leaves the shared carrier cursor where it
    // was.
    const dbf::Bookmark place = carriers.bookmark();

    QueueSettings s;
    s.fuDate = QDate(2026, 3, 10);
    s.allUsers = false; // Administrator is user 000
    s.allCarriers = false;
    // Both carriers are named "Acme", and the filter resolves to the key "Acme".
    s.carriersFilter = "Acme";
    s.allStatus = false;
    s.statusFilter = "Second Appeal Sent";
    s.allDenial = false;
    s.denialFilter = "Other";
    s.allPriority = false;
    s.pLevelFilter = "no longer a level";
    const QStringList status{"Open", "Appeal Sent", "Second Appeal Sent"};
    const QueueChoices c = QueueFilter::resolve(s, users, carriers, status, {"Low"}, denials);
    EXPECT_EQ(c.userNo, std::optional<QString>("000"));
    EXPECT_EQ(c.carrier, std::optional<QString>("Acme"));
    // "Second Appeal Sent" is third in the status list, so the status is 3.
    EXPECT_EQ(c.status, std::optional<int>(3));
    EXPECT_EQ(c.denialNo, std::optional<int>(16));
    // A level name that is no longer in the list gives no priority condition.
    EXPECT_FALSE(c.priority.has_value());
    // The shared carrier cursor is left where the other windows had it.
    EXPECT_EQ(carriers.currentTag(), "CARRIER");
    EXPECT_EQ(carriers.bookmark(), place);
}

} // namespace
