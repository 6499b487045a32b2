#pragma once

#include "exchange/ImportLineParser.h"

#include <QHash>
#include <QString>

#include <stdexcept>

namespace dbf {
class Table;
}

namespace exchange {

// The carriers' keys by their names, read once for a whole import: an export file names each
// policy's carrier by its name, and looking every name up row by row would read the whole carriers
// table for every line.
struct CarrierNames
{
    bool loaded = false;
    QHash<QString, QStringList> keysByName; // every carrier of each name, in key order
};

// The rows one import line is written into: the account and its user-field row (account sets)
// or the note row (note sets), already in append or edit state; and the carriers table that new
// insurance carriers are added to (closed when it could not be opened).
struct ImportRows
{
    dbf::Table *account = nullptr;
    dbf::Table *fields = nullptr;
    dbf::Table *note = nullptr;
    dbf::Table *carriers = nullptr;
    QString currentUserNo;
    CarrierNames *carrierNames = nullptr; // kept over the lines of one import; read from carriers when null
};

// Reads one import line into the rows: pass 1 only keeps the line's account number, pass 2
// assigns the values to their fields and completes an account (name, address, default codes,
// new carriers).
class ImportRecordWriter
{
public:
    // A value the completion cannot work into the account (total charges that are not a number, a
    // carrier name that more than one carrier has); the message names the field.
    class ConversionError : public std::runtime_error
    {
    public:
        explicit ConversionError(const QString &message)
            : std::runtime_error(message.toStdString())
        {
        }
        QString message() const { return QString::fromStdString(what()); }
    };

    explicit ImportRecordWriter(ImportLayout layout)
        : mParser(std::move(layout))
    {
    }

    const ImportLineParser &parser() const { return mParser; }
    ImportHolders &holders() { return mHolders; }
    // The account number pass 1 found (at most 80 characters): of the account (account sets) or
    // of the note's account (note sets).
    QString accountNumber() const { return mHolders.accountNumber; }

    // Pass 2 assigns every value it can and notes a problem for each value that does not convert
    // or holds a character the tables cannot keep; a line with problems is not completed (no
    // carrier is added) and must not be posted.
    void ReadRecordFields(const QString &line, int pass, const ImportRows &rows);
    // What pass 2 found wrong, each naming the field: e.g. "'13/45/2020' is not a valid value for
    // Admission Date."
    const QStringList &problems() const { return mProblems; }

    enum class Assigned { Done, NoField, BadValue };
    // As assignText, telling a field the table does not have from a value that does not convert.
    static Assigned assign(dbf::Table &table, const QString &field, const QString &value);

    // Assigns a value given as text to a field: text cut to the field's size; numbers, dates and
    // on/off values converted (an empty value empties the field). False, with the field
    // unchanged, when the table has no such field or the value does not convert.
    static bool assignText(dbf::Table &table, const QString &field, const QString &value);

    // Works the holders into the account row (in append or edit state) and adds carriers that
    // are new. A policy's carrier is found by its key, else by its name; a name that more than one
    // carrier has is never guessed. Throws ConversionError when the total charges are not a number
    // or a carrier name is shared, before any carrier is added.
    static void completeAccount(dbf::Table &account, const ImportHolders &holders, dbf::Table *carriers,
                                const QString &currentUserNo, CarrierNames *carrierNames = nullptr);

    // Puts the table (ordered by a tag on field) on the row whose field is exactly key (blanks
    // after it aside); false when there is none.
    static bool findExact(dbf::Table &table, const QString &field, const QString &key);

private:
    ImportLineParser mParser;
    ImportHolders mHolders;
    QStringList mProblems;
};

} // namespace exchange
