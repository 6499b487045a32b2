/*
 * Runs an export. run checks the carriers table and the output path, opens the whole-file writer
 * and the group's four tables, then walks the accounts along the ACTNAME tag. Each account becomes
 * lines through ExportAccount, or through ExportNotes for its notes, and the lines are encoded and
 * written in 64 KiB chunks. A value problem from either call stops the run before the file is
 * committed or any row is marked. Once the file is committed, the bookmarks of the written rows
 * are used to set their EXPORTED mark, and a row that cannot be marked is counted rather than
 * stopping the run. The field layouts taken when the tables open are reused for every row.
 */
#include "exchange/ExportRun.h"

#include "core/AppState.h"
#include "core/GroupFiles.h"
#include "core/TableRoutines.h"
#include "exchange/ExportFieldList.h"
#include "exchange/ExportFieldText.h"
#include "exchange/ExportLine.h"
#include "exchange/ExchangeText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ini/WholeFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace exchange {

namespace {

const QString Exported = QStringLiteral("EXPORTED");
const QString ActNumber = QStringLiteral("ACTNUMBER");
const QString ActName = QStringLiteral("ACTNAME");
// The order here is the second index of mCarrierValues: 0 NAME, 1 ADDRESS, 2 PHONE, 3 FAX.
const char *const CarrierFields[4] = {"NAME", "ADDRESS", "PHONE", "FAX"};

int carrierSlot(const QString &field)
{
    for (int i = 0; i < 4; ++i)
        if (field == QLatin1String(CarrierFields[i]))
            return i;
    // A field that is none of the four falls back to slot 0, the carrier's NAME.
    return 0;
}

} // namespace

// A carriers table that is given but not open is stored as nullptr, so an account export then ends
// in NoCarriers.
ExportRun::ExportRun(const ExportSettings &settings, dbf::Table *carriers, ExportNoteLines noteLines)
    : mSettings(settings)
    , mCarriers(carriers && carriers->isOpen() ? carriers : nullptr)
    , mNoteLines(std::move(noteLines))
{
    if (mCarriers) {
        // The tag has to be set before loadCarrierValues looks up a POLICYnCAR key with findKey.
        // The layout is taken once here and used for every account.
        mCarriers->setCurrentTag(QStringLiteral("CARRIER"));
        mCarrierLayout = mCarriers->fields();
    }
}

ExportRun::~ExportRun()
{
    // CloseGroupTables catches each table's DbfError, so a failing close does not escape the
    // destructor.
    CloseGroupTables();
}

bool ExportRun::OpenGroupTables(const QString &group)
{
    qmk::AppState &state = qmk::appState();
    // Tables still open from an earlier group are closed first, so a failure below never leaves
    // two groups' tables open together.
    CloseGroupTables();
    if (!qmk::GroupFiles::isValidName(group)) {
        // Only a name of letters may become part of a path; show the same message an open
        // failure shows, naming the file the group would have.
        qmk::showCannotOpen(state.DataFolder + group + QStringLiteral("_Letters.dbf"));
        state.TableOpenFailed = true;
        return false;
    }
    try {
        // The repair runs before any table opens. A DbfError it throws is shown and sets
        // TableOpenFailed, just as a failed open does.
        qmk::RepairGroupTables(group, TblAccount, TblNotes, TblFields, TblLetters);
    } catch (const dbf::DbfError &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
        state.TableOpenFailed = true;
        CloseGroupTables();
        return false;
    }
    // Letters are opened first and accounts last. Each open sets TableOpenFailed, and the first
    // failure closes the tables already opened.
    const std::pair<dbf::Table *, const char *> order[] = {{&TblLetters, "_Letters.dbf"},
                                                           {&TblNotes, "_Notes.dbf"},
                                                           {&TblFields, "_Fields.dbf"},
                                                           {&TblAccount, "_Accounts.dbf"}};
    for (const auto &[table, suffix] : order) {
        const bool opened = qmk::OpenDataTable(*table, group + QLatin1String(suffix));
        state.TableOpenFailed = !opened;
        if (!opened) {
            CloseGroupTables();
            return false;
        }
    }
    // The layouts are taken once for each opening, and fieldText and fieldWidth take each field's
    // definition from them by index.
    mAccountLayout = TblAccount.fields();
    mNotesLayout = TblNotes.fields();
    mFieldsLayout = TblFields.fields();
    try {
        // Accounts are walked by name, while the other three tables are searched and ranged by
        // account number. ExportAccount, ExportNotes and resetExported depend on these tags.
        TblAccount.setCurrentTag(ActName);
        TblNotes.setCurrentTag(ActNumber);
        TblFields.setCurrentTag(ActNumber);
        TblLetters.setCurrentTag(ActNumber);
    } catch (const dbf::DbfError &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
        state.TableOpenFailed = true;
        CloseGroupTables();
        return false;
    }
    return true;
}

void ExportRun::CloseGroupTables()
{
    // Each table is closed on its own, so one that throws does not keep the others open.
    for (dbf::Table *table : {&TblAccount, &TblNotes, &TblFields, &TblLetters}) {
        try {
            table->close();
        } catch (const dbf::DbfError &) {
            // Nothing of the export is pending in a table being closed.
        }
    }
}

QString ExportRun::fieldText(const dbf::Table &table, const QList<dbf::FieldDef> &layout,
                             const QString &field) const
{
    const int index = table.fieldIndex(field);
    // An unknown field, or an index beyond the layout taken at opening, gives an empty text
    // instead of reading the table.
    return index < 0 || index >= layout.size() ? QString() : ExportFieldText::text(table, index, layout.at(index));
}

int ExportRun::fieldWidth(const dbf::Table &table, const QList<dbf::FieldDef> &layout, const QString &field) const
{
    const int index = table.fieldIndex(field);
    // An unknown field falls back to the table-based width, which is 10 for a field the table does
    // not have.
    return index < 0 || index >= layout.size() ? ExportFieldText::width(table, field)
                                               : ExportFieldText::width(layout.at(index));
}

bool ExportRun::takesRecord(const dbf::Table &table) const
{
    // Exported takes only rows whose EXPORTED mark is set and true. NotExported takes every other
    // row, a null mark included. All takes every row.
    switch (mSettings.records) {
    case ExportSettings::Records::Exported: return !table.isNull(Exported) && table.boolean(Exported);
    case ExportSettings::Records::NotExported: return table.isNull(Exported) || !table.boolean(Exported);
    case ExportSettings::Records::All: break;
    }
    return true;
}

void ExportRun::loadCarrierValues()
{
    // The previous account's values are cleared first, so a policy with no carrier, or with a key
    // that is not found, gives blanks instead of the last account's carrier.
    for (auto &policy : mCarrierValues)
        for (QString &value : policy)
            value.clear();
    if (!mCarriers)
        return;
    // Policy n fills row n-1, so POLICY2CAR fills mCarrierValues[1].
    for (int n = 1; n <= 3; ++n) {
        const QString key = TblAccount.text(QStringLiteral("POLICY%1CAR").arg(n));
        if (key.isEmpty() || !mCarriers->findKey({key}))
            continue;
        for (int i = 0; i < 4; ++i)
            // Not cut: a value too wide for its fixed column stops the export rather than losing its end.
            mCarrierValues[n - 1][i] = fieldText(*mCarriers, mCarrierLayout, QLatin1String(CarrierFields[i]));
    }
}

void ExportRun::AppendAccountField(ExportLine &line, const QString &field) const
{
    line.appendAccountValue(fieldText(TblAccount, mAccountLayout, field),
                            fieldWidth(TblAccount, mAccountLayout, field));
}

void ExportRun::AppendUserField(ExportLine &line, const QString &field, bool haveRow) const
{
    // Without a user-field row the column is still written, empty but at the field's width, so
    // later fixed-width columns keep their place.
    line.appendAccountValue(haveRow ? fieldText(TblFields, mFieldsLayout, field) : QString(),
                            fieldWidth(TblFields, mFieldsLayout, field));
}

void ExportRun::AppendCarrierValue(ExportLine &line, int policy, const QString &field) const
{
    // policy runs from 1 to 3, as in the field list, and indexes mCarrierValues from zero.
    const QString &value = mCarrierValues[policy - 1][carrierSlot(field)];
    // ADDRESS goes through appendAddress, which turns its line breaks into blanks in both layouts.
    // NAME, PHONE and FAX keep theirs when delimited.
    if (field == QLatin1String("ADDRESS"))
        line.appendAddress(value);
    else
        line.appendAccountValue(value, ExportLine::CarrierWidth);
}

void ExportRun::AppendNoteField(ExportLine &line, int item, bool blank) const
{
    const QString field = ExportFieldList::noteColumnFields().at(item);
    // A blank column still takes the field's full width, so the later text lines of a note stay
    // aligned with its first.
    line.appendNoteValue(blank ? QString() : fieldText(TblNotes, mNotesLayout, field),
                         fieldWidth(TblNotes, mNotesLayout, field));
}

QString ExportRun::refusedOutputFile(const QString &path)
{
    static const QStringList OwnSuffixes = {QStringLiteral("dbf"), QStringLiteral("dbt"), QStringLiteral("mdx"),
                                            QStringLiteral("ndx"), QStringLiteral("ini"), QStringLiteral("cfg"),
                                            QStringLiteral("set")};
    const QString dataFolder = qmk::appState().DataFolder;
    // With no data folder set, no path is refused.
    if (dataFolder.isEmpty())
        return {};
    // Folders are compared by canonical path, so a relative path, a path spelled another way or a
    // link into the data folder still matches.
    const QString folder = QDir(dataFolder).canonicalPath();
    // The file as named and, when it is a link, the file it stands for.
    QStringList candidates{QFileInfo(path).absoluteFilePath()};
    const QString target = QFileInfo(path).canonicalFilePath();
    if (!target.isEmpty())
        candidates << target;
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        // An empty canonical path means the candidate's folder does not exist, so it cannot be the
        // data folder.
        const QString where = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (where.isEmpty() || where != folder)
            continue;
        // Suffixes are compared in lower case, so X.DBF is refused just like x.dbf.
        if (OwnSuffixes.contains(info.suffix().toLower()))
            return QStringLiteral(
                       "The export file %1 is a table, memo, index or settings file of the data folder and "
                       "cannot be written over.  Choose another file name.")
                .arg(QDir::toNativeSeparators(path));
    }
    return {};
}

QStringList ExportRun::Result::cutReport() const
{
    QStringList out;
    // A count of 1 takes the singular sentence. For example, {NAME, 3} gives "3 values of NAME
    // were cut to their column."
    for (const auto &[field, count] : cuts)
        out << (count == 1 ? QStringLiteral("1 value of %1 was cut to its column.").arg(field)
                           : QStringLiteral("%1 values of %2 were cut to their column.").arg(count).arg(field));
    return out;
}

QStringList ExportRun::ExportAccount()
{
    // Both are cleared before the record choice is applied, so a skipped account leaves no problem
    // or cuts of the previous account for run to act on.
    mValueProblem.clear();
    mLastCuts.clear();
    if (!takesRecord(TblAccount))
        return {};
    loadCarrierValues();
    // The user-field row is looked up once for each account. When it is missing, every user column
    // is blank but still present.
    const bool haveUserRow = TblFields.findKey({TblAccount.text(ActNumber)});
    ExportLine line(mSettings.layout, mSettings.fieldDelimiter);
    const QList<ExportFieldList::AccountField> &fields = ExportFieldList::accountFields();
    for (int i = 0; i < fields.size(); ++i) {
        // The settings' ticks share their index with accountFields, and an unticked field adds no
        // column at all.
        if (!mSettings.accountFields[size_t(i)])
            continue;
        const ExportFieldList::AccountField &f = fields.at(i);
        // The caption is set before each append, so a cut or a problem names this column.
        line.setColumn(f.caption);
        switch (f.source) {
        case ExportFieldList::Source::Account: AppendAccountField(line, f.field); break;
        case ExportFieldList::Source::Address:
            line.appendAddress(fieldText(TblAccount, mAccountLayout, f.field));
            break;
        case ExportFieldList::Source::Carrier:
        case ExportFieldList::Source::CarrierAddress: AppendCarrierValue(line, f.policy, f.field); break;
        case ExportFieldList::Source::User: AppendUserField(line, f.field, haveUserRow); break;
        }
    }
    mLastCuts = line.cutColumns();
    if (!line.problem().isEmpty())
        mValueProblem = QStringLiteral("Account %1 (%2): %3")
                            .arg(TblAccount.text(ActNumber), TblAccount.text(ActName), line.problem());
    // A taken account always gives exactly one line, which is why run bookmarks it whenever the
    // list is not empty.
    return {line.text()};
}

QStringList ExportRun::ExportNotes(QList<dbf::Bookmark> *noteRows)
{
    mValueProblem.clear();
    mLastCuts.clear();
    QStringList out;
    const QStringList captions = ExportFieldList::noteCaptions();
    // The range limits the walk to the current account's notes on the ACTNUMBER tag. It is
    // cancelled after the loop, including when a problem breaks out of it.
    TblNotes.setRange({TblAccount.text(ActNumber)});
    for (TblNotes.first(); !TblNotes.eof(); TblNotes.next()) {
        if (!takesRecord(TblNotes))
            continue;
        ExportLine line(mSettings.layout, mSettings.fieldDelimiter);
        // blank=true gives the same columns empty, for the second and later text lines of a note.
        const auto appendColumns = [&](bool blank) {
            for (int item = 0; item < ExportFieldList::NoteDetailLines; ++item)
                if (mSettings.noteFields[size_t(item)]) {
                    line.setColumn(captions.at(item));
                    AppendNoteField(line, item, blank);
                }
        };
        appendColumns(false);
        // The tick after the detail columns chooses the note text. When it is unticked, each note
        // gives only one line of its detail columns.
        const QStringList textLines = mSettings.noteFields[ExportFieldList::NoteDetailLines]
            ? mNoteLines.lines(ExportFieldText::memoText(TblNotes, QStringLiteral("NOTE")))
            : QStringList();
        // A note without text lines still gives one line of its detail columns.
        if (textLines.isEmpty()) {
            out << line.text();
        } else {
            for (int i = 0; i < textLines.size(); ++i) {
                if (i > 0) {
                    line.clear();
                    appendColumns(true);
                }
                line.setColumn(captions.at(ExportFieldList::NoteDetailLines));
                line.appendNoteText(textLines.at(i));
                out << line.text();
                if (!line.problem().isEmpty())
                    break;
            }
        }
        if (!line.problem().isEmpty()) {
            const QString date = TblNotes.isNull(QStringLiteral("DATE"))
                ? QString()
                : ExportFieldText::text(TblNotes, QStringLiteral("DATE"));
            mValueProblem = QStringLiteral("Note \"%1\" of %2 of account %3: %4")
                                .arg(TblNotes.text(QStringLiteral("NOTEDESC")), date, TblAccount.text(ActNumber),
                                     line.problem());
            // A problem ends the walk, and the note is neither counted for cuts nor bookmarked.
            break;
        }
        // line.clear keeps the cut list, so this adds the cuts of all of this note's text lines.
        mLastCuts += line.cutColumns();
        if (noteRows)
            noteRows->append(TblNotes.bookmark());
    }
    TblNotes.cancelRange();
    return out;
}

bool ExportRun::markExported(dbf::Table &table, dbf::Bookmark row, bool exported)
{
    try {
        if (!table.gotoBookmark(row))
            return false;
        // A row that already carries the wanted mark is neither edited nor posted, and it counts
        // as marked.
        if (!table.isNull(Exported) && table.boolean(Exported) == exported)
            return true;
        table.edit();
        table.setBoolean(Exported, exported);
        table.post();
        return true;
    } catch (const dbf::DbfError &) {
        // Held by another workstation: the row keeps its mark.
        try {
            table.cancel();
        } catch (const dbf::DbfError &) {
            // Cancel only drops the unposted values and the row lock; a table that cannot even do
            // that has already failed above, and false tells the caller the row keeps its mark.
        }
        return false;
    }
}

ExportRun::Result ExportRun::run(const QString &group, const ProgressFn &progress)
{
    Result result;
    const bool accounts = mSettings.database == ExportSettings::Database::Accounts;
    // Accounts need the carriers table even when no carrier column is ticked.
    if (accounts && !mCarriers) {
        result.outcome = Outcome::NoCarriers;
        return result;
    }
    // The path is refused before the output file is opened, so a data-folder file is never
    // touched.
    const QString refused = refusedOutputFile(mSettings.outputFile);
    if (!refused.isEmpty()) {
        result.outcome = Outcome::FileRefused;
        result.error = refused;
        return result;
    }
    // Written whole or not at all: a disk that fills part-way keeps the old file, and no account
    // is marked as exported unless the file that holds it is in place.
    ini::WholeFile file(mSettings.outputFile);
    if (!file.open()) {
        result.outcome = Outcome::CannotCreate;
        result.error = file.errorString();
        return result;
    }
    // The output file is opened before the group tables, so a path that cannot be created ends in
    // CannotCreate with no table opened.
    if (!OpenGroupTables(group)) {
        result.outcome = Outcome::TablesNotOpened;
        return result;
    }

    // Lines go to the file a chunk at a time rather than one write each.
    constexpr qsizetype kWriteChunk = 1 << 16;
    // Encoded lines gather here until there are at least 64 KiB, then go out in one append. The
    // rest is appended just before the commit.
    QByteArray pending;
    // Closes the tables and returns WriteFailed with the file's error. It is used both during the
    // walk and at the commit.
    const auto writeFailed = [&] {
        CloseGroupTables();
        result.outcome = Outcome::WriteFailed;
        result.error = file.errorString();
        return result;
    };
    QList<dbf::Bookmark> written;
    Progress step;
    step.total = TblAccount.recordCount();
    for (TblAccount.first(); !TblAccount.eof(); TblAccount.next()) {
        // position counts every account, taken or not, so it reaches total at the last account.
        ++step.position;
        step.accountName = TblAccount.text(ActName);
        // Stopping is checked before the account is exported. The file is not committed then, and
        // no row is marked.
        if (progress && !progress(step)) {
            CloseGroupTables();
            result.outcome = Outcome::Stopped;
            return result;
        }
        QStringList lines;
        if (accounts) {
            lines = ExportAccount();
            // Only a non-empty result is bookmarked, so accounts that the record choice leaves out
            // are neither counted nor marked.
            if (!lines.isEmpty())
                written.append(TblAccount.bookmark());
        } else {
            // ExportNotes appends each written note's bookmark to the list itself.
            lines = ExportNotes(&written);
        }
        if (!mValueProblem.isEmpty()) {
            // Nothing is written or marked: a file missing part of a value is worse than none.
            CloseGroupTables();
            result.outcome = Outcome::ValueProblem;
            result.error = mValueProblem;
            return result;
        }
        for (const QString &text : lines) {
            QByteArray bytes;
            exchange::ExchangeText::encode(text, bytes);
            // Every line ends in CR LF, the last one included.
            pending += bytes + "\r\n";
        }
        if (pending.size() >= kWriteChunk) {
            if (!file.append(pending))
                return writeFailed();
            pending.clear();
        }
        result.linesWritten += int(lines.size());
        // Cuts are counted for each column over all records. For example, NAME cut in 3 accounts
        // gives {NAME, 3}.
        for (const QString &column : std::as_const(mLastCuts)) {
            auto it = std::find_if(result.cuts.begin(), result.cuts.end(),
                                   [&column](const QPair<QString, int> &c) { return c.first == column; });
            if (it == result.cuts.end())
                result.cuts.append({column, 1});
            else
                ++it->second;
        }
    }
    // In the order of the field list, as the user ticked them.
    QStringList order = accounts ? ExportFieldList::accountCaptions() : ExportFieldList::noteCaptions();
    // Captions are trimmed because ExportLine records trimmed column captions, and the sort below
    // matches them by text.
    for (QString &caption : order)
        caption = caption.trimmed();
    // A column missing from the caption list gets -1 and sorts first. The stable sort keeps equal
    // columns in the order they were first met.
    std::stable_sort(result.cuts.begin(), result.cuts.end(), [&order](const auto &a, const auto &b) {
        return order.indexOf(a.first) < order.indexOf(b.first);
    });
    // recordsWritten counts bookmarks, that is, accounts or notes, not lines.
    result.recordsWritten = int(written.size());

    // If either the last append or the commit fails, no row is marked.
    if (!file.append(pending) || !file.commit())
        return writeFailed();

    dbf::Table &marked = accounts ? TblAccount : TblNotes;
    Progress marking;
    marking.phase = Progress::Phase::Marking;
    marking.total = int(written.size());
    // Marking cannot be stopped because progress's return value is ignored here. Progress is
    // reported every 64 rows and at the last row.
    for (const dbf::Bookmark row : written) {
        ++marking.position;
        // A row that cannot be marked is counted in recordsUnmarked, and marking goes on with the
        // next row.
        if (!markExported(marked, row, true))
            ++result.recordsUnmarked;
        if (progress && (marking.position % 64 == 0 || marking.position == marking.total))
            progress(marking);
    }
    try {
        // A flush failure is passed over, and the result stays Written.
        marked.flush();
    } catch (const dbf::DbfError &) {
        // Every mark was posted through to the file already.
    }
    CloseGroupTables();
    return result;
}

bool ExportRun::resetExported(const QString &group, const ProgressFn &progress)
{
    if (!OpenGroupTables(group))
        return false;
    // Only TblFields is checked for an EXPORTED field. Accounts and notes are marked without that
    // check.
    const bool fieldsHaveMark = TblFields.hasField(Exported);
    Progress step;
    step.phase = Progress::Phase::Resetting;
    step.total = TblAccount.recordCount();
    bool completed = true;
    for (TblAccount.first(); !TblAccount.eof(); TblAccount.next()) {
        ++step.position;
        step.accountName = TblAccount.text(ActName);
        // Stopping ends the loop but keeps the marks already cleared, and resetExported then
        // returns false.
        if (progress && !progress(step)) {
            completed = false;
            break;
        }
        const QString number = TblAccount.text(ActNumber);
        // markExported's result is ignored here, so a held row simply keeps its mark and the reset
        // goes on.
        markExported(TblAccount, TblAccount.bookmark(), false);
        if (fieldsHaveMark && TblFields.findKey({number}))
            markExported(TblFields, TblFields.bookmark(), false);
        TblNotes.setRange({number});
        // The note bookmarks are all collected before any note is edited, so the range walk ends
        // before the first edit.
        QList<dbf::Bookmark> notes;
        for (TblNotes.first(); !TblNotes.eof(); TblNotes.next())
            notes.append(TblNotes.bookmark());
        for (const dbf::Bookmark row : notes)
            markExported(TblNotes, row, false);
        TblNotes.cancelRange();
    }
    CloseGroupTables();
    return completed;
}

} // namespace exchange
