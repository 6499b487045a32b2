#include "accounts/AccountGroupOps.h"

#include "core/AppState.h"
#include "core/GroupFiles.h"
#include "core/MenuAccess.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/Table.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <optional>

namespace accounts {

namespace {

const QString kName = QStringLiteral("ACTGRPNAME");
const QString kOrder = QStringLiteral("ACTGRPORD");
const QString kWorking = QStringLiteral("Working");
const QString kResolved = QStringLiteral("Resolved");

// The four tables of a group, by the suffix of their files.
const std::array<const char *, 4> kGroupTables = {"_Accounts", "_Letters", "_Notes", "_Fields"};

struct GroupRow
{
    quint32 recNo = 0;
    QString name;
};

QString groupsPath(const dbf::Table &groups)
{
    if (groups.isOpen())
        return groups.path();
    return dbf::FileResolver::resolve(qmk::appState().DataFolder, QStringLiteral("AccountGroups.dbf"));
}

// Every row's name, read through a cursor of our own so that the caller's cursor (and the grid on
// it) stays where it is. A table that cannot be read gives no rows.
QList<GroupRow> readGroupRows(const dbf::Table &groups)
{
    QList<GroupRow> rows;
    try {
        dbf::Table scan;
        scan.open(groupsPath(groups));
        for (scan.first(); !scan.eof(); scan.next())
            rows.append({scan.recNo(), scan.text(kName)});
    } catch (const dbf::DbfError &) {
        // The groups table could not be read: the name checks then find no group to clash with,
        // and the open or write that follows reports the table's fault itself.
    }
    return rows;
}

bool sameNameIgnoringCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The order number of a new group: that of the last group in name order plus 1, so that the new
// group's node comes after the groups that were there.
int nextOrderNumber(const dbf::Table &groups)
{
    dbf::Table scan;
    scan.open(groups.path());
    scan.setCurrentTag(kName);
    scan.last();
    if (scan.eof() && scan.bof())
        return 1;
    return scan.integer(kOrder) + 1;
}

// Exclusive opens of a group's tables, held while its files are removed so that no other
// workstation can open the group half way through.
class GroupTablesHold
{
public:
    // False when another workstation or window has one of the tables open. A table that is
    // missing is passed over; one that is damaged cannot be open anywhere either.
    bool take(const QString &name)
    {
        for (size_t i = 0; i < kGroupTables.size(); ++i) {
            const QString path =
                qmk::GroupFiles::path(name, QString::fromLatin1(kGroupTables[i]) + QStringLiteral(".dbf"));
            if (!QFileInfo::exists(path))
                continue;
            try {
                mTables[i].open(path, true);
            } catch (const dbf::DbfError &e) {
                if (e.isLockConflict()) {
                    release();
                    return false;
                }
            }
        }
        return true;
    }

    void release()
    {
        for (dbf::Table &t : mTables) {
            try {
                t.close();
            } catch (const dbf::DbfError &) {
                // Closing only lets go of the files, whose rows were saved or left as they were.
            }
        }
    }

    ~GroupTablesHold() { release(); }

private:
    std::array<dbf::Table, 4> mTables;
};

// Puts the cursor on the group's row: the current row when it bears the name, else the row the
// ACTGRPNAME tag finds. Leaves the cursor's order as it was.
bool locateRow(dbf::Table &groups, const QString &name)
{
    if (!groups.isOpen())
        return false;
    if (groups.recNo() != 0 && groups.text(kName) == name)
        return true;
    const QString tag = groups.currentTag();
    groups.setCurrentTag(kName);
    const bool found = groups.findKey({name});
    const dbf::Bookmark row = groups.bookmark();
    groups.setCurrentTag(tag);
    if (found)
        groups.gotoBookmark(row);
    return found;
}

} // namespace

QString AccountGroupOps::alreadyExistsMessage()
{
    return QStringLiteral("The selected Account Group name already exists.  Please select another name.");
}

QString AccountGroupOps::inUseMessage(const QString &name)
{
    return QStringLiteral("The %1 Account Group is in use on another workstation and cannot be deleted now.  "
                          "Please try again after it has been closed there.")
        .arg(name.trimmed());
}

QString AccountGroupOps::nameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("The Account Group name cannot be blank.");
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')))
            return QStringLiteral(
                "The Account Group name can contain only alphabetical characters - no spaces, numbers or other characters.");
    }
    if (name.toUpper() == QLatin1String("ACCOUNTGROUPS"))
        return QStringLiteral("The Account Group name cannot be \"Account Groups\".");
    if (name.size() > qmk::GroupFiles::MaxNewNameLength)
        return QStringLiteral("The Account Group name cannot be longer than %1 characters.")
            .arg(qmk::GroupFiles::MaxNewNameLength);
    return {};
}

bool AccountGroupOps::isSystemGroup(const QString &name)
{
    return name == kWorking || name == kResolved;
}

bool AccountGroupOps::isTaken(const QString &name, const dbf::Table &groups)
{
    if (sameNameIgnoringCase(name, kWorking) || sameNameIgnoringCase(name, kResolved))
        return true;
    // Any leftover table of that name counts: a new group must start from the templates alone,
    // and never take over or overwrite what another group left behind.
    if (qmk::GroupFiles::isValidName(name)) {
        for (const QString &file : qmk::GroupFiles::allFiles(name)) {
            if (QFileInfo::exists(file))
                return true;
        }
    }
    const QList<GroupRow> rows = readGroupRows(groups);
    return std::any_of(rows.cbegin(), rows.cend(),
                       [&](const GroupRow &row) { return sameNameIgnoringCase(row.name, name); });
}

bool AccountGroupOps::createGroup(dbf::Table &groups, const QString &name)
{
    const QString problem = nameProblem(name);
    if (!problem.isEmpty()) {
        ui::dialogs().information(problem);
        return false;
    }
    if (isTaken(name, groups)) {
        ui::dialogs().information(alreadyExistsMessage());
        return false;
    }
    ui::BusyCursor busy;
    try {
        const int order = nextOrderNumber(groups);
        // New groups start with the practice's letter header and footer; a configuration that
        // cannot be read leaves them empty and the group is made all the same.
        std::optional<QByteArray> header, footer;
        {
            dbf::Table TblConfig;
            qmk::appState().TableOpenFailed = !qmk::OpenDataTable(TblConfig, QStringLiteral("Config.dbf"));
            if (!qmk::appState().TableOpenFailed && TblConfig.recNo() != 0) {
                header = TblConfig.memoBytes(QStringLiteral("HEADER"));
                footer = TblConfig.memoBytes(QStringLiteral("FOOTER"));
            }
        }
        groups.append();
        groups.setText(kName, name);
        groups.setInteger(kOrder, order);
        groups.setBoolean(QStringLiteral("ACTGRPDFLT"), false);
        groups.setBoolean(QStringLiteral("DEFPROVIDE"), true);
        groups.setBoolean(QStringLiteral("DEFLETTER"), true);
        if (header)
            groups.setMemoBytes(QStringLiteral("HEADER"), *header);
        if (footer)
            groups.setMemoBytes(QStringLiteral("FOOTER"), *footer);
        qmk::SharedTables::postAndFlush(groups);
    } catch (const dbf::DbfError &e) {
        if (groups.state() == dbf::Table::State::Append)
            groups.cancel();
        ui::dialogs().error(QString::fromStdString(e.what()));
        return false;
    }
    qmk::GroupFiles::CreateGroupFiles(name);
    return true;
}

AccountGroupOps::DeleteOutcome AccountGroupOps::deleteGroup(const QString &groupName, dbf::Table &groups,
                                                            const QStringList &openGroupWindows)
{
    if (!qmk::MenuAccess::CheckMenuAccess(QStringLiteral("2")))
        return DeleteOutcome::NotDeleted;
    const QString name = groupName.left(qmk::GroupFiles::MaxNameLength);
    if (name.trimmed().isEmpty())
        return DeleteOutcome::NotDeleted;
    if (isSystemGroup(name)) {
        ui::dialogs().information(QStringLiteral("This group is used by the system and cannot be deleted."));
        return DeleteOutcome::NotDeleted;
    }
    if (openGroupWindows.contains(name)) {
        ui::dialogs().information(QStringLiteral("You must first close the ") + name.trimmed()
                                  + QStringLiteral(" Account Group name before it can be deleted."));
        return DeleteOutcome::NotDeleted;
    }
    if (ui::dialogs().confirm(QStringLiteral("Delete Account Group Titled, ") + name.trimmed()
                                  + QStringLiteral("?"),
                              ui::Buttons::YesNoCancel)
        != ui::Answer::Yes)
        return DeleteOutcome::NotDeleted;

    ui::BusyCursor busy;
    bool rowHeld = false;
    bool filesTouched = false;
    try {
        const bool hasRow = locateRow(groups, name);
        const quint32 rowNo = hasRow ? groups.recNo() : 0;
        // Files are addressed only through a valid group name. A row whose name differs from
        // another group's (or a system group's) only in case shares that group's files, and
        // removing them would take the other group's accounts with it.
        bool deleteFiles = qmk::GroupFiles::isValidName(name) && !sameNameIgnoringCase(name, kWorking)
            && !sameNameIgnoringCase(name, kResolved);
        if (deleteFiles) {
            for (const GroupRow &row : readGroupRows(groups)) {
                if (row.recNo != rowNo && sameNameIgnoringCase(row.name, name))
                    deleteFiles = false;
            }
        }

        if (hasRow) {
            try {
                groups.edit();
                rowHeld = true;
            } catch (const dbf::DbfError &e) {
                if (!e.isLockConflict())
                    throw;
                ui::dialogs().information(inUseMessage(name));
                return DeleteOutcome::NotDeleted;
            }
        }
        GroupTablesHold hold;
        if (deleteFiles) {
            if (!hold.take(name)) {
                if (rowHeld)
                    groups.cancel();
                ui::dialogs().information(inUseMessage(name));
                return DeleteOutcome::NotDeleted;
            }
            const QStringList files = qmk::GroupFiles::allFiles(name);
            filesTouched = true;
            for (const QString &file : files)
                QFile::remove(file); // a missing file, or one that cannot go, is passed over
        }
        hold.release();
        if (hasRow) {
            groups.deleteRecord();
            rowHeld = false;
            groups.flush();
        }
    } catch (const std::exception &e) {
        if (rowHeld && groups.state() == dbf::Table::State::Edit)
            groups.cancel();
        ui::dialogs().error(QString::fromStdString(e.what()));
        return filesTouched ? DeleteOutcome::Failed : DeleteOutcome::NotDeleted;
    }
    return DeleteOutcome::Deleted;
}

} // namespace accounts
