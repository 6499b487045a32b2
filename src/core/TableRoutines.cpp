#include "core/TableRoutines.h"

#include "core/AccountJournal.h"
#include "core/AppState.h"
#include "core/ErrorText.h"
#include "core/TableCatalogue.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/ProductionIndex.h"
#include "platform/dbf/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ini/WholeFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qmk {

namespace {

QString dataPath(const QString &fileName)
{
    return appState().DataFolder + fileName;
}

void rebuildGroupTable(const QString &group, GroupTable kind, dbf::Table &cursor)
{
    const QString tableName = group + TableCatalogue::groupSuffix(kind);
    AppState &state = appState();
    if (RestoreLostTags(tableName, TableCatalogue::instance().groupTemplate(kind).tags, cursor))
        state.PackPending = true;
    if (state.PackPending) {
        PackDataTable(cursor, tableName + QStringLiteral(".dbf"));
        state.PackPending = false;
    }
}

void loadNames(const QString &fileName, const QString &prefix, QStringList &list, bool withNumbers)
{
    list.clear();
    if (!dbf::FileResolver::exists(dbf::FileResolver::resolve(dataPath(fileName))))
        return;
    dbf::Table table;
    if (!OpenDataTable(table, fileName))
        return;
    table.first();
    if (!table.eof()) {
        for (int n = 1; n <= 20; ++n) {
            const QString name = table.text(prefix + QString::number(n));
            if (name.isEmpty())
                continue;
            list << (withNumbers ? name + QLatin1Char('\t') + QString::number(n) : name);
        }
    }
    table.close();
}

// True when a carrier has exactly this key (the tag's search also matches longer keys that begin
// with it, so each candidate is compared whole).
bool carrierKeyExists(dbf::Table &carriers, const QString &key)
{
    carriers.findNearest({key});
    for (; !carriers.eof(); carriers.next()) {
        const QString found = carriers.text(QStringLiteral("CARRIER"));
        if (found == key)
            return true;
        if (!found.startsWith(key))
            return false;
    }
    return false;
}

} // namespace

bool RestoreLostTags(const QString &tableName, const QList<dbf::TagDef> &tags, dbf::Table &cursor)
{
    const QString dbfPath = dbf::FileResolver::resolve(dataPath(tableName + QStringLiteral(".dbf")));
    QList<dbf::TagDef> lost = tags;
    if (dbf::hasProductionIndex(dbfPath)) {
        // Tags are added one at a time: a program stopped while adding them left an index that
        // holds only the first ones.
        dbf::ProductionIndex::Header header;
        {
            dbf::ProductionIndex index;
            index.open(dbf::FileResolver::sibling(dbfPath, QStringLiteral(".mdx")), false);
            if (!index.readHeader(&header))
                return false;
        }
        lost.removeIf([&header](const dbf::TagDef &wanted) {
            return std::any_of(header.tags.cbegin(), header.tags.cend(), [&wanted](const dbf::TagDef &t) {
                return t.name.compare(wanted.name, Qt::CaseInsensitive) == 0;
            });
        });
        if (lost.isEmpty())
            return false;
    } else {
        ClearMdxFlag(dbfPath);
    }
    cursor.close();
    cursor.open(dbfPath);
    for (const dbf::TagDef &tag : lost)
        cursor.addTag(tag.name, tag.expression);
    cursor.close();
    return true;
}

bool RestoreLostTags(const QString &tableName, dbf::Table &cursor)
{
    return RestoreLostTags(tableName, TableCatalogue::instance().table(tableName).tags, cursor);
}

bool OpenDataTable(dbf::Table &table, const QString &fileName)
{
    try {
        table.close();
        table.open(dataPath(fileName));
        return true;
    } catch (const std::exception &e) {
        // The engine's own message says what is wrong with the file (missing, damaged, held by
        // another workstation); it goes under the program's line so the office can act on it.
        // The program's line names the table already (ErrorText::causeFor).
        const QString path = dataPath(fileName);
        const QString cause = ErrorText::causeFor(e, path);
        try {
            table.close();
        } catch (const std::exception &) {
            // The open already failed and is reported just below; a table that never opened has
            // nothing left to release.
        }
        showCannotOpen(path, cause);
        return false;
    }
}

void showCannotOpen(const QString &path, const QString &cause)
{
    QString text = QStringLiteral("Unable to open the file: ") + path;
    if (!cause.isEmpty())
        text += QLatin1Char('\n') + cause;
    ui::dialogs().warning(text);
}

namespace {

// What a failed pack says: the engine's message where it names the table (a damaged table);
// where it names one of the pack's work files (a full disk), the table and the cause instead,
// since the user knows nothing of the work file.
QString packFailure(const QString &fileName, const dbf::DbfError &e)
{
    if (QFileInfo(e.file()).fileName().compare(fileName, Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(e.what());
    QString cause = e.cause();
    for (const int code : {ENOSPC, EDQUOT, EFBIG})
        if (cause.contains(QString::fromLocal8Bit(std::strerror(code))))
            cause = ini::WholeFile::reasonOf(code);
    return QStringLiteral("The table %1 could not be packed (%2). It was left as it was; it is packed at a later "
                          "start.")
        .arg(fileName, cause);
}

} // namespace

void PackDataTable(dbf::Table &table, const QString &fileName)
{
    try {
        table.close();
        table.open(dataPath(fileName), true);
        table.pack();
    } catch (const dbf::DbfError &e) {
        // Another workstation has the table open: the pack waits for a later start. Any other
        // failure (a damaged table the pack refuses) is said, so that it is repaired.
        if (!e.isLockConflict())
            ui::dialogs().warning(packFailure(fileName, e));
    } catch (const std::exception &) {
        // Not the engine's: the pack waits for a later start.
    }
    try {
        table.close();
    } catch (const std::exception &) {
        // The pack is skipped as a whole when the exclusive open failed; closing what did not open
        // has nothing to release, and the next start packs again.
    }
}

void ClearMdxFlag(const QString &dbfPath)
{
    dbf::clearMdxFlag(dbfPath);
}

void CopyRecordFields(const dbf::Table &source, dbf::Table &target)
{
    target.copyFieldsFrom(source);
}

QList<dbf::Bookmark> AccountRows(dbf::Table &table, const QString &number)
{
    static const QString actNumber = QStringLiteral("ACTNUMBER");
    QList<dbf::Bookmark> rows;
    table.setCurrentTag(actNumber);
    if (!table.findKey({number}))
        return rows;
    for (; !table.eof() && table.text(actNumber) == number; table.next())
        rows << table.bookmark();
    return rows;
}

bool CopyFileTo(const QString &source, const QString &target)
{
    // Written through the whole-file writer: a full disk or a crash leaves the old target as it
    // was, never a truncated copy under its name.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    ini::WholeFile out(target);
    bool ok = out.open();
    constexpr size_t kBufferSize = 1 << 20;
    const std::unique_ptr<char[]> buffer(new char[kBufferSize]); // not cleared: only what was read is written
    while (ok) {
        const ssize_t n = ::read(in, buffer.get(), kBufferSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = out.append(QByteArrayView(buffer.get(), qsizetype(n)));
    }
    ::close(in);
    return ok && out.commit();
}

void RebuildAccountsIndexes(const QString &group, dbf::Table &cursor)
{
    rebuildGroupTable(group, GroupTable::Accounts, cursor);
}

void RebuildNotesIndexes(const QString &group, dbf::Table &cursor)
{
    rebuildGroupTable(group, GroupTable::Notes, cursor);
}

void RebuildFieldsIndexes(const QString &group, dbf::Table &cursor)
{
    rebuildGroupTable(group, GroupTable::Fields, cursor);
}

void RebuildLettersIndexes(const QString &group, dbf::Table &cursor)
{
    rebuildGroupTable(group, GroupTable::Letters, cursor);
}

void RepairGroupTables(const QString &group, dbf::Table &accounts, dbf::Table &notes, dbf::Table &fields,
                       dbf::Table &letters)
{
    // A move or delete left unfinished by a process that died is settled before the group is
    // used (and before a pack could renumber the rows its journal names).
    AccountJournal::recoverAll();
    RebuildAccountsIndexes(group, accounts);
    RebuildNotesIndexes(group, notes);
    RebuildFieldsIndexes(group, fields);
    RebuildLettersIndexes(group, letters);
}

void RebuildPreV2AccountsIndexes(const QString &group, dbf::Table &cursor)
{
    RestoreLostTags(group + QStringLiteral("_Accounts"), TableCatalogue::instance().preV2Accounts().tags, cursor);
}

void RebuildPreV5AccountsIndexes(const QString &group, dbf::Table &cursor)
{
    RestoreLostTags(group + QStringLiteral("_Accounts"), TableCatalogue::instance().preV5Accounts().tags, cursor);
}

void LoadStatusTypes(QStringList &list, bool withNumbers)
{
    loadNames(QStringLiteral("stattype.dbf"), QStringLiteral("STATTYPE"), list, withNumbers);
}

void LoadPriorityLevels(QStringList &list, bool withNumbers)
{
    loadNames(QStringLiteral("plevels.dbf"), QStringLiteral("LEVEL"), list, withNumbers);
}

QString UniqueCarrierKey(dbf::Table &carriers, const QString &name)
{
    const QString previousTag = carriers.currentTag();
    carriers.setCurrentTag(QStringLiteral("CARRIER"));
    int width = 80;
    for (const dbf::FieldDef &f : carriers.fields())
        if (f.name == QLatin1String("CARRIER"))
            width = f.length;
    QString key;
    for (int n = 1;; ++n) {
        const QString number = QString::number(n);
        // A key cut by the field would lose its number and could name an existing carrier.
        key = name.left(width - number.size()) + number;
        if (!carrierKeyExists(carriers, key))
            break;
    }
    carriers.setCurrentTag(previousTag);
    return key;
}

} // namespace qmk
