#include "accounts/RowEditState.h"
#include "core/AppState.h"
#include "core/DateFormat.h"
#include "platform/dbf/Table.h"
#include "support/InstalledDataFolder.h"
#include "support/TestSupport.h"
#include "SortOrderAccounts.h"

#include <QCoreApplication>
#include <QDate>
#include <QProcess>

#include <gtest/gtest.h>

// The account's edit and save rules without the window: a second cursor stands for another
// workstation that saves the account between the moment this one showed it and its first
// keystroke.

namespace {

using accounts::RowEditState;
using Values = QList<QPair<QString, QString>>;

struct EditCase
{
    const char *name;
    Values elsewhere;  // saved by another workstation after the row was shown
    const char *field; // where the user types
    const char *typed;
    bool keystrokeTaken;     // false: the field itself was saved elsewhere, the keystroke is taken back
    QStringList caughtUp;    // the fields the screen shows afresh when the edit starts
    const char *refusedWith; // part of the message refusing the typed value, or nullptr
    int refusedAt;           // where the refused character is, -1 for the whole text
    bool cancel;             // the user throws the change away instead of saving
    Values storedAfter;      // the stored fields afterwards (dates as yyyy-MM-dd)
};

void PrintTo(const EditCase &c, std::ostream *os)
{
    *os << c.name;
}

const QStringList kShown = {"PATNAME", "PATPHONE", "FUDATE", "TOTALCHGS", "STATNOTE"};

// clang-format off
const EditCase kCases[] = {
    {"EditStartsAndSavesTheTypedField", {}, "PATNAME", "Lee, Ann", true, {}, nullptr, -1, false, {{"PATNAME", "Lee, Ann"}, {"PATPHONE", ""}}},
    {"AFieldSavedElsewhereIsCaughtUpAndKept", {{"PATPHONE", "555-0199"}}, "PATNAME", "Lee, Ann", true, {"PATPHONE"}, nullptr, -1, false,
     {{"PATNAME", "Lee, Ann"}, {"PATPHONE", "555-0199"}}},
    {"ANoteSavedElsewhereSurvivesADateChangeHere", {{"STATNOTE", "Called payer"}}, "FUDATE", "3/15/2026", true, {"STATNOTE"}, nullptr, -1, false,
     {{"FUDATE", "2026-03-15"}, {"STATNOTE", "Called payer"}}},
    {"TheFieldSavedElsewhereTakesTheStaleKeystrokeBack", {{"PATNAME", "Their Name"}}, "PATNAME", "Mine", false, {}, nullptr, -1, false,
     {{"PATNAME", "Their Name"}}},
    {"ABadDateIsRefusedNamingTheField", {}, "FUDATE", "2/30/2026", true, {}, "not a valid date for Caption", -1, true, {{"FUDATE", "2026-04-01"}}},
    {"ABadAmountIsRefusedNamingTheField", {}, "TOTALCHGS", "12abc", true, {}, "not a valid number for Caption", -1, true, {{"TOTALCHGS", "900"}}},
    {"ACharacterTheTablesCannotHoldIsRefusedWhereItIs", {}, "PATNAME", "Dvo\u0159\u00e1k", true, {}, "cannot hold the character", 3, true, {{"PATNAME", ""}}},
    {"CancelLeavesTheStoredRowAsItWas", {{"PATPHONE", "555-0111"}}, "PATNAME", "Typed", true, {"PATPHONE"}, nullptr, -1, true,
     {{"PATNAME", ""}, {"PATPHONE", "555-0111"}}},
};
// clang-format on

class RowEditStateTest : public ::testing::TestWithParam<EditCase>
{
protected:
    void SetUp() override
    {
        qmk::DateFormat::setShortFormat("M/d/yyyy");
        folder = dir.path() + QStringLiteral("Data/");
        ASSERT_NO_FATAL_FAILURE(qmktest::useInstalledDataFolderCopy(folder));
        dbf::Table accounts;
        accounts.open(file());
        for (const qmktest::SortOrderAccount &a : qmktest::kSortOrderAccounts)
            qmktest::appendSortOrderAccount(accounts, a);
    }

    void TearDown() override { qmk::DateFormat::setShortFormat(QString()); }

    QString file() const { return folder + QStringLiteral("Working_Accounts.dbf"); }

    static void onAccount(dbf::Table &t, const QString &number)
    {
        t.setCurrentTag(QStringLiteral("ACTNUMBER"));
        ASSERT_TRUE(t.findKey({number}));
    }

    QString stored(const QString &field)
    {
        dbf::Table t;
        t.open(file());
        onAccount(t, QStringLiteral("A100"));
        const QVariant v = t.value(field);
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(Qt::ISODate);
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble());
        return v.toString().trimmed();
    }

    qmktest::TempFolder dir;
    qmktest::TempIni ini;
    QString folder;
};

TEST_P(RowEditStateTest, EditAndSave)
{
    const EditCase c = GetParam();
    dbf::Table row;
    row.open(file());
    ASSERT_NO_FATAL_FAILURE(onAccount(row, QStringLiteral("A100")));
    RowEditState state(&row);
    for (const QString &f : kShown) {
        state.track(f);
        state.shown(f);
    }

    if (!c.elsewhere.isEmpty()) {
        dbf::Table other;
        other.open(file());
        ASSERT_NO_FATAL_FAILURE(onAccount(other, QStringLiteral("A100")));
        other.edit();
        for (const auto &[field, value] : c.elsewhere)
            field == QLatin1String("STATNOTE") ? other.setMemo(field, value) : other.setText(field, value);
        other.post();
        other.close();
    }

    ASSERT_EQ(state.start(), RowEditState::Start::Started);
    EXPECT_EQ(state.start(), RowEditState::Start::AlreadyEditing);
    const QString field = QString::fromLatin1(c.field);
    EXPECT_EQ(state.changedElsewhere(field), c.caughtUp);
    for (const QString &f : state.changedElsewhere(field))
        state.shown(f); // the window shows them afresh

    ASSERT_EQ(state.takeKeystroke(field), c.keystrokeTaken);
    if (c.keystrokeTaken) {
        EXPECT_TRUE(state.changedHere(field));
        const RowEditState::Refusal refusal =
            state.storeText(field, QString::fromUtf8(c.typed), QStringLiteral("Caption"));
        if (c.refusedWith) {
            ASSERT_TRUE(refusal.refused());
            EXPECT_TRUE(refusal.message.contains(QString::fromUtf8(c.refusedWith)))
                << refusal.message.toStdString();
            EXPECT_EQ(refusal.at, c.refusedAt);
            // The typed text stays the user's to put right: the field is still changed here.
            EXPECT_TRUE(state.changedHere(field));
        } else {
            EXPECT_FALSE(refusal.refused()) << refusal.message.toStdString();
            EXPECT_FALSE(state.changedHere(field)); // it is in the buffer now
        }
    }

    if (c.cancel) {
        state.cancel();
        EXPECT_EQ(row.state(), dbf::Table::State::Browse);
        EXPECT_FALSE(state.changedHere(field));
    } else {
        QString reason;
        ASSERT_TRUE(state.post(&reason)) << reason.toStdString();
    }
    row.close();
    for (const auto &[f, value] : c.storedAfter)
        EXPECT_EQ(stored(f), value) << f.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, RowEditStateTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EditCase> &info) {
                             return std::string(info.param.name);
                         });

class RowEditStartTest : public RowEditStateTest
{ };

// A row another workstation holds is refused as such; a missing row is made only where the
// owner says how.
TEST_F(RowEditStartTest, HeldMissingAndMadeRows)
{
    QProcess holder;
    holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/accwin_holder/accwin_holder"),
                 {file(), QStringLiteral("A300")});
    ASSERT_TRUE(holder.waitForReadyRead(10000)) << holder.readAllStandardError().toStdString();
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));
    {
        dbf::Table row;
        row.open(file());
        ASSERT_NO_FATAL_FAILURE(onAccount(row, QStringLiteral("A300")));
        RowEditState state(&row);
        EXPECT_EQ(state.start(), RowEditState::Start::HeldElsewhere);
        EXPECT_EQ(row.state(), dbf::Table::State::Browse);
    }
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));

    dbf::Table fields;
    fields.open(folder + QStringLiteral("Working_Fields.dbf"));
    fields.setCurrentTag(QStringLiteral("ACTNUMBER"));
    fields.setRange({QStringLiteral("A100")});
    ASSERT_TRUE(fields.isEmpty());
    EXPECT_EQ(RowEditState(&fields).start(), RowEditState::Start::NoRow);
    RowEditState made(&fields, [](dbf::Table &t) {
        t.append();
        t.setText(QStringLiteral("ACTNUMBER"), QStringLiteral("A100"));
        return true;
    });
    EXPECT_EQ(made.start(), RowEditState::Start::Started);
    EXPECT_EQ(fields.state(), dbf::Table::State::Append);
    ASSERT_TRUE(made.post());
    EXPECT_EQ(fields.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A100"));
}

} // namespace
