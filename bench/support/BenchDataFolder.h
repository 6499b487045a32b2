#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace dbf {
class Table;
}

namespace qmkbench {

// What a benchmark writes into each account it adds besides the account number and name.
struct AccountRows
{
    // The account's other fields, set before its row is posted.
    std::function<void(int i, dbf::Table &accounts)> account;
    // The user-field row's fields besides ACTNUMBER, set before it is posted; may be empty.
    std::function<void(int i, dbf::Table &fields)> fields;
    // The dates of the account's notes, each "Called the payer", added after both rows are posted;
    // when empty the notes table is not opened.
    std::function<QList<QDate>(int i)> noteDates;
};

// An installation data folder in a temporary folder that goes with the object, with QMK_INI
// pointed at an INI file beside it, so that a benchmark reads and writes nothing outside.
class BenchDataFolder
{
public:
    BenchDataFolder();

    // The temporary folder, for a benchmark's other files.
    QString root() const { return mDir.path(); }
    // The data folder inside it, ending with '/'.
    QString folder() const { return mFolder; }

    // Makes the data folder as an installation does, runs fill, which adds what the benchmark needs,
    // and then starts a fresh application state on the folder. When making or filling fails, prints
    // "<bench>: <what went wrong>" on standard error and returns false.
    bool install(const char *bench, const std::function<void()> &fill) const;

    // Adds `count` accounts to the group "Working": an accounts row and a user-field row each,
    // numbered ACT0000000 on and named so that name order differs from number order, with what
    // `rows` adds.
    void addAccounts(int count, const AccountRows &rows) const;

private:
    QTemporaryDir mDir;
    QString mFolder;
};

} // namespace qmkbench
