#pragma once

#include "exchange/ExportNoteLines.h"
#include "exchange/ExportSettings.h"
#include "platform/dbf/Table.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace exchange {

class ExportLine;

// One export of a group's accounts or notes into a text file, and the reset of the group's
// "exported" marks.
//
// The file is written whole beside its final name and put in place only when every line is in
// it, so a run that fails or is stopped never leaves half a file and leaves an older file as it
// was. Records are marked as exported only once the file is in place: a record is never marked
// for a file that does not hold it.
class ExportRun
{
public:
    struct Progress
    {
        enum class Phase { Writing, Marking, Resetting };
        Phase phase = Phase::Writing;
        int position = 0; // 1 for the first account
        int total = 0;
        QString accountName; // ACTNAME while writing and resetting
    };
    // Called for every account (and while marking); returning false stops a run that is still
    // writing or resetting. Marking, once the file is in place, always runs to its end.
    using ProgressFn = std::function<bool(const Progress &)>;

    enum class Outcome {
        Written,         // the file is in place and its records are marked
        NoCarriers,      // accounts cannot be written without the carriers table
        CannotCreate,    // the output file could not be created
        TablesNotOpened, // a group table could not be opened (its message was shown)
        Stopped,         // stopped by the caller before the file was complete
        WriteFailed,     // the file could not be written in full or put in place
        FileRefused,     // the output file is one of the data folder's own files (error names it)
        ValueProblem,    // a value cannot be written as it is (error names record and field)
    };

    struct Result
    {
        Outcome outcome = Outcome::Written;
        int linesWritten = 0;
        int recordsWritten = 0;  // accounts or notes written to the file
        int recordsUnmarked = 0; // of those, rows another workstation kept from being marked
        QString error;           // the reason for CannotCreate, WriteFailed, FileRefused and ValueProblem
        // Fixed width: the fields whose values were cut to their column, each with how many were
        // cut, in the order of the field list.
        QList<QPair<QString, int>> cuts;
        // "n values of <field> were cut to its column of w characters." lines, for the user.
        QStringList cutReport() const;
    };

    // carriers: the carriers table, open (it is switched to its CARRIER tag), or nullptr when it
    // could not be opened. noteLines wraps a note's text into the lines of the notes box.
    ExportRun(const ExportSettings &settings, dbf::Table *carriers, ExportNoteLines noteLines);
    ~ExportRun();

    // Gives the group's tables back any lost index, then opens its letters, notes, fields and
    // accounts tables in this order, stopping at the first that fails (after its message).
    // Sets TableOpenFailed to the outcome.
    bool OpenGroupTables(const QString &group);
    void CloseGroupTables();

    Result run(const QString &group, const ProgressFn &progress);

    // Clears the "exported" mark of every account, user-field row and note of the group. A row
    // that another workstation holds is passed over. False when the tables could not be opened or
    // the caller stopped it.
    bool resetExported(const QString &group, const ProgressFn &progress);

    // The lines of the account or of the account's notes where the cursors stand; empty when the
    // record choice leaves it out. Adds the notes written to *noteRows when given.
    QStringList ExportAccount();
    QStringList ExportNotes(QList<dbf::Bookmark> *noteRows = nullptr);

    bool takesRecord(const dbf::Table &table) const;

    // Why the export must not write to path: it is a table, memo, index, INI or configuration
    // file of the data folder. Empty when it may.
    static QString refusedOutputFile(const QString &path);
    // The first value the last ExportAccount or ExportNotes could not write, with the record and
    // the field named; empty when every value could be written.
    const QString &valueProblem() const { return mValueProblem; }
    // The columns of the values the last ExportAccount or ExportNotes cut to their fixed width.
    const QStringList &lastCuts() const { return mLastCuts; }

    dbf::Table TblAccount;
    dbf::Table TblNotes;
    dbf::Table TblFields;
    dbf::Table TblLetters;

private:
    void loadCarrierValues();
    // Text and column width of a field, read through the layouts taken when the tables opened.
    QString fieldText(const dbf::Table &table, const QList<dbf::FieldDef> &layout, const QString &field) const;
    int fieldWidth(const dbf::Table &table, const QList<dbf::FieldDef> &layout, const QString &field) const;
    void AppendAccountField(ExportLine &line, const QString &field) const;
    void AppendUserField(ExportLine &line, const QString &field, bool haveRow) const;
    void AppendCarrierValue(ExportLine &line, int policy, const QString &field) const;
    void AppendNoteField(ExportLine &line, int item, bool blank) const;
    static bool markExported(dbf::Table &table, dbf::Bookmark row, bool exported);

    ExportSettings mSettings;
    dbf::Table *mCarriers;
    ExportNoteLines mNoteLines;
    QString mCarrierValues[3][4]; // NAME, ADDRESS, PHONE, FAX of policies 1 to 3
    QList<dbf::FieldDef> mAccountLayout, mNotesLayout, mFieldsLayout, mCarrierLayout;
    QString mValueProblem;
    QStringList mLastCuts; // columns cut in the last ExportAccount or ExportNotes
};

} // namespace exchange
