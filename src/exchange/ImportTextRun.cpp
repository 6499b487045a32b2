/*
 * Reads a text file of separated values and turns each record into an account with its fields row,
 * or into a note, in the group's open tables, counting what was imported, skipped or refused. run
 * pulls physical lines from ImportLineReader and joins lines while an enclosed value stays open,
 * checking each one with ImportLineParser. It holds back blank lines until a record follows them,
 * then hands each whole record to importLine. importLine reads the record twice through
 * ImportRecordWriter: once to learn the account number, then into the rows that
 * ExistingRecordAction chose. A refused record or a thrown error discards the pending row through
 * mTables.cancelPending.
 */
#include "exchange/ImportTextRun.h"

#include "exchange/ImportGroupTables.h"
#include "exchange/ExchangeText.h"
#include "exchange/ImportLineReader.h"
#include "exchange/ImportRecordWriter.h"

#include <QFile>

namespace exchange {

namespace {

// Calls the hook only when one was given, because calling an empty std::function throws
// bad_function_call.
void runEvents(const std::function<void()> &processEvents)
{
    if (processEvents)
        processEvents();
}

QString tooLongText(qint64 number, qint64 last, qsizetype limit)
{
    if (last == number)
        return QStringLiteral("Line %1 is longer than %2 characters and was not imported.").arg(number).arg(limit);
    return QStringLiteral("Lines %1 to %2 are one record longer than %3 characters; none of them was imported.")
        .arg(number)
        .arg(last)
        .arg(limit);
}

// Shared tail for refusals: "it" when the record was one line, the line range when it ran over
// several.
QString linesNotImported(qint64 number, qint64 last)
{
    return last == number ? QStringLiteral("it was not imported.")
                          : QStringLiteral("lines %1 to %2 were not imported.").arg(number).arg(last);
}

} // namespace

// run calls this only with NotClosed or OverLimit. OverLimit names MaxLinesInValue + 1 lines (51
// with the limit of 50), which counts the opening line. NotClosed falls through to the "never
// closed" wording.
QString ImportTextRun::notClosedText(qint64 number, qint64 last, Spread spread) const
{
    const QString opens =
        QStringLiteral("Line %1 has a value that opens with the delimiter %2").arg(number).arg(mLayout.delimiter);
    switch (spread) {
    case Spread::OverLimit:
        return opens + QStringLiteral(" and is not closed within %1 lines; ").arg(MaxLinesInValue + 1)
            + linesNotImported(number, last);
    case Spread::NotClosed:
    case Spread::Whole: break;
    }
    return opens + QStringLiteral(" and is never closed; ") + linesNotImported(number, last);
}

// Counts physical lines, not records, so a record spanning three lines counts three. Returns -1
// for a blank path, a path that is not a regular file, a file that cannot be opened, or a
// runtime_error from the reader.
int ImportTextRun::countLines(const QString &path, const std::function<void()> &processEvents,
                              qsizetype maxLineBytes)
{
    if (path.trimmed().isEmpty() || !ImportLineReader::isRegularFile(path))
        return -1;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A limit of zero or less means the reader's default, the same rule run applies.
    ImportLineReader reader(f, maxLineBytes > 0 ? maxLineBytes : ImportLineReader::DefaultMaxLineBytes);
    ImportLineReader::Line line;
    int count = 0;
    try {
        while (reader.next(line)) {
            ++count;
            // Events run on every 64th line, which keeps the window responsive without calling the
            // hook on every line.
            if (count % 64 == 0)
                runEvents(processEvents);
        }
    } catch (const std::runtime_error &) {
        return -1;
    }
    return count;
}

// The tables are held by reference, so the ImportGroupTables must outlive this object.
ImportTextRun::ImportTextRun(ImportGroupTables &tables, ImportLayout layout, Overwrite overwrite,
                             QString currentUserNo)
    : mTables(tables)
    , mLayout(std::move(layout))
    , mOverwrite(overwrite)
    , mUserNo(std::move(currentUserNo))
{
}

ImportTextRun::Result ImportTextRun::run(const QString &path, int lineCount, const Hooks &hooks)
{
    QFile f(path);
    // A path that is not a regular file is never opened. Failure here throws instead of returning
    // a Result.
    if (!ImportLineReader::isRegularFile(path) || !f.open(QIODevice::ReadOnly))
        throw std::runtime_error("Unable to open import file.");
    ImportLineReader reader(f, mMaxLineBytes > 0 ? mMaxLineBytes : ImportLineReader::DefaultMaxLineBytes);
    const ImportLineParser parser(mLayout);
    Result result;
    // Every refusal increments the count once and keeps its text, in the order the lines were
    // read.
    const auto refuse = [&result](const QString &text) {
        ++result.refused;
        result.refusals << text;
    };
    ImportLineReader::Line physical;
    // Blank lines are refused only when a record follows them: empty lines closing the file are
    // no records.
    QList<qint64> blankLines;
    // Called only when a non-blank record arrives, so blank lines still held when the file ends
    // are never refused.
    const auto refuseBlankLines = [&] {
        for (const qint64 n : std::as_const(blankLines))
            refuse(QStringLiteral("Line %1 is blank and was not imported.").arg(n));
        blankLines.clear();
    };
    for (;;) {
        // Cancellation is checked before each record is read, and result.lines then holds the last
        // line read.
        if (hooks.cancelled && hooks.cancelled()) {
            result.cancelled = true;
            break;
        }
        if (!reader.next(physical))
            break;
        const qint64 number = physical.number;
        // Set before any check can refuse the line, so refused lines are counted as read too.
        result.lines = int(number);
        if (hooks.progress)
            hooks.progress(int(number), lineCount);
        bool tooLong = physical.tooLong;
        // A line over the limit has no text to decode; it stays empty and the record is refused
        // further down.
        QString text = tooLong ? QString() : ExchangeText::decodeLine(physical.bytes, reader.startsWithUtf8Mark());
        // An enclosed value that holds line breaks goes on over the next lines until it closes,
        // however many separators they hold: the record ends where a standard reader of such
        // files ends it, so that no line of a value is ever taken for a record of its own. A value
        // that is not closed within the limit is read on to where it closes (or to the file's end)
        // without being kept, and refused with every line it ran over.
        Spread spread = Spread::Whole;
        qint64 last = number; // the last line of the record
        // Joining starts only when the first line leaves a delimiter-enclosed value open; a line
        // that is too long is never examined.
        if (!tooLong && parser.readAsCsv(text).endsEnclosed) {
            spread = Spread::NotClosed;
            // Raw bytes of the record so far, compared with the reader's limit as each line is
            // joined.
            qsizetype size = physical.bytes.size();
            // The loop ends when the last line read has no line ending, which means the file ended
            // on it; joined counts the lines added after the first.
            for (int joined = 0; !physical.ending.isEmpty(); ++joined) {
                // Copied before next() overwrites physical, because the break between the two
                // lines belongs to the value and is put back into text.
                const QByteArray ending = physical.ending;
                if (!reader.next(physical))
                    break;
                last = physical.number;
                if (physical.tooLong) {
                    // Where its value would close cannot be known: the record ends with it.
                    tooLong = true;
                    spread = Spread::Whole;
                    break;
                }
                const QString next = ExchangeText::decodeLine(physical.bytes, reader.startsWithUtf8Mark());
                // open decides whether joining goes on; false ends the record with this line.
                const bool open = parser.readAsCsv(next, true).endsEnclosed;
                if (joined >= MaxLinesInValue) {
                    text.clear();
                    if (!open) {
                        spread = Spread::OverLimit;
                        break;
                    }
                    continue;
                }
                // Example: with a limit of 100, a 60-byte first line, a CR LF and a 40-byte next
                // line give 102, so the record is marked too long but is still read to its close.
                size += ending.size() + physical.bytes.size();
                if (size > reader.maxLineBytes())
                    tooLong = true;
                // A record past the limit is still read to its end, not kept, so that none of its
                // lines is read as a record of its own.
                if (tooLong)
                    text.clear();
                else
                    text += QString::fromLatin1(ending) + next;
                if (!open) {
                    spread = Spread::Whole;
                    break;
                }
            }
            // The file ended with the value still open. If more than 50 lines followed the opening
            // one (opening at 10, end at 61, 51 > 50), the refusal uses the over-the-limit
            // wording.
            if (spread == Spread::NotClosed && last - number > MaxLinesInValue)
                spread = Spread::OverLimit;
            // Moves the count to the record's last line, so it and the refusals use the same
            // numbering.
            result.lines = int(last);
        }
        runEvents(hooks.processEvents);
        // A record that is whole, not too long and only whitespace is held back as blank rather
        // than refused right away.
        if (spread == Spread::Whole && !tooLong && text.trimmed().isEmpty()) {
            blankLines << number;
            continue;
        }
        // A real record follows, so the blank lines held before it are refused first, keeping the
        // refusals in line order.
        refuseBlankLines();
        // Checks run in this order: an open value, then length, then enclosure. Each refusal skips
        // writing the record.
        if (spread != Spread::Whole) {
            refuse(notClosedText(number, last, spread));
            continue;
        }
        if (tooLong) {
            refuse(tooLongText(number, last, reader.maxLineBytes()));
            continue;
        }
        if (!parser.readsAsCsv(text)) {
            refuse(QStringLiteral("Line %1 has a value whose delimiters %2 do not enclose it whole; ")
                       .arg(number)
                       .arg(mLayout.delimiter)
                   + linesNotImported(number, last));
            continue;
        }
        try {
            QString refusal;
            switch (importLine(text, hooks, refusal)) {
            case LineOutcome::Imported: ++result.imported; break;
            case LineOutcome::Skipped: ++result.skipped; break;
            case LineOutcome::Refused:
                // importLine may return Refused after appending or editing a row; cancelPending
                // discards that row so the next record does not post it.
                mTables.cancelPending();
                refuse(QStringLiteral("Line %1 %2").arg(number).arg(refusal));
                break;
            }
        } catch (const std::exception &e) {
            mTables.cancelPending();
            result.stopped = QStringLiteral("Line %1: %2").arg(number).arg(QString::fromUtf8(e.what()));
            break;
        }
    }
    return result;
}

// The writer reads the record in two passes. Pass 1 binds no account, fields or note rows and only
// yields the account number; pass 2 fills the rows picked by the action. carrierNames points at a
// member, so what the writer keeps there lasts across the lines of one run.
ImportTextRun::LineOutcome ImportTextRun::importLine(const QString &line, const Hooks &hooks, QString &refusal)
{
    ImportRecordWriter writer(mLayout);
    writer.holders().clear();
    ImportRows rows;
    rows.currentUserNo = mUserNo;
    rows.carriers = &mTables.TblCarriers;
    rows.carrierNames = &mCarrierNames;
    writer.ReadRecordFields(line, 1, rows);
    runEvents(hooks.processEvents);

    // Every account, and every note's account, is found by its number: a line without one would
    // make (or overwrite) a record nobody can tell from another.
    if (writer.accountNumber().trimmed().isEmpty()) {
        refusal = line.trimmed().isEmpty() ? QStringLiteral("is blank and was not imported.")
                                           : QStringLiteral("gives no account number and was not imported.");
        return LineOutcome::Refused;
    }

    // Skip returns before any row is appended or edited, so there is nothing left to cancel.
    const Action action = ExistingRecordAction(writer.accountNumber(), hooks);
    if (action == Action::Skip)
        return LineOutcome::Skipped;
    // Notes always append, because ExistingRecordAction returns Append for the notes database.
    const bool notes = mLayout.database == ImportLabels::Database::Notes;
    bool newFieldsRow = false;
    if (notes) {
        mTables.TblNotes.append();
        rows.note = &mTables.TblNotes;
    } else {
        // A new account appends both rows; the fields row gets its ACTNUMBER after pass 2 has
        // written the account's number.
        if (action == Action::Append) {
            mTables.TblAccount.append();
            mTables.TblFields.append();
            newFieldsRow = true;
        } else {
            // Replace edits the account that ExistingRecordAction left current. Its fields row is
            // found by the stored number, or appended when none exists.
            mTables.TblAccount.edit();
            const QString number = mTables.TblAccount.text(QStringLiteral("ACTNUMBER"));
            if (ImportRecordWriter::findExact(mTables.TblFields, QStringLiteral("ACTNUMBER"), number)) {
                mTables.TblFields.edit();
            } else {
                mTables.TblFields.append();
                newFieldsRow = true;
            }
        }
        rows.account = &mTables.TblAccount;
        rows.fields = &mTables.TblFields;
    }
    writer.ReadRecordFields(line, 2, rows);
    runEvents(hooks.processEvents);
    // Any problem from pass 2 refuses the whole line; the appended or edited rows are still
    // pending, and run cancels them.
    if (!writer.problems().isEmpty()) {
        refusal = QStringLiteral("was not imported: ") + writer.problems().join(QLatin1Char(' '));
        return LineOutcome::Refused;
    }

    if (notes) {
        mTables.postAndFlush(mTables.TblNotes);
        return LineOutcome::Imported;
    }
    // Copies the number pass 2 wrote onto the account, which links the new fields row to it.
    if (newFieldsRow)
        mTables.TblFields.setText(QStringLiteral("ACTNUMBER"),
                                  mTables.TblAccount.text(QStringLiteral("ACTNUMBER")));
    // The fields row is posted before the account row.
    mTables.postAndFlush(mTables.TblFields);
    mTables.postAndFlush(mTables.TblAccount);
    return LineOutcome::Imported;
}

// Looks the number up on the ACTNUMBER tag and restores the caller's tag. It then returns to the
// found row by bookmark, so importLine edits that account under the restored order.
ImportTextRun::Action ImportTextRun::ExistingRecordAction(const QString &accountNumber, const Hooks &hooks)
{
    if (mLayout.database == ImportLabels::Database::Notes)
        return Action::Append;
    dbf::Table &accounts = mTables.TblAccount;
    const QString previousTag = accounts.currentTag();
    accounts.setCurrentTag(QStringLiteral("ACTNUMBER"));
    const bool found = ImportRecordWriter::findExact(accounts, QStringLiteral("ACTNUMBER"), accountNumber);
    // The bookmark is taken while the found row is still current, before the tag changes back.
    const dbf::Bookmark row = found ? accounts.bookmark() : 0;
    accounts.setCurrentTag(previousTag);
    if (!found)
        return Action::Append;
    accounts.gotoBookmark(row);
    switch (mOverwrite) {
    case Overwrite::Never: return Action::Skip;
    case Overwrite::Always: return Action::Replace;
    case Overwrite::Prompt: break;
    }
    // Under Prompt with no replaceExisting hook, an existing account is kept (Skip).
    return hooks.replaceExisting && hooks.replaceExisting(accountNumber) ? Action::Replace : Action::Skip;
}

} // namespace exchange
