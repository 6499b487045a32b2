#include "core/Conversions.h"

#include "core/AppState.h"
#include "core/BackupTableGuard.h"
#include "core/Clock.h"
#include "core/GlobalSettings.h"
#include "core/GroupFiles.h"
#include "core/TFrmStatus.h"
#include "core/TableCatalogue.h"
#include "core/TableRoutines.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/FileSetCommit.h"
#include "platform/dbf/StepHook.h"
#include "platform/dbf/TableHold.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace qmk {

namespace {

// The qmkglobal.ini flag that conversion 2, 25 or 5 has run.
const SettingKey<bool> &conversionFlag(int conversion)
{
    switch (conversion) {
    case 2: return GlobalSettings::ConvertedToV2;
    case 25: return GlobalSettings::ConvertedToV25;
    case 5: return GlobalSettings::ConvertedToV5;
    }
    throw std::logic_error("no such conversion");
}

const QStringList kExtensions{QStringLiteral(".dbf"), QStringLiteral(".dbt"), QStringLiteral(".mdx")};

QString dataFile(const QString &fileName)
{
    return dbf::FileResolver::resolve(appState().DataFolder, fileName);
}

bool fileExists(const QString &path)
{
    return dbf::FileResolver::exists(path);
}

// path without its extension: "/data/Working_Accounts.dbf" -> "/data/Working_Accounts".
QString stem(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('.')));
}

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

void removeFile(const QString &path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        fail(QStringLiteral("%1 could not be deleted").arg(QFileInfo(path).fileName()));
}

void copyFile(const QString &from, const QString &to)
{
    if (!CopyFileTo(from, to))
        fail(QStringLiteral("%1 could not be copied to %2").arg(QFileInfo(from).fileName(), to));
}

// The Backup copies made in this start. When two conversions of the same table run in one start,
// the first one's copies are the tables as the user left them; the second's would be the first
// conversion's output, so they must not replace them.
QSet<QString> &backedUpThisStart()
{
    static QSet<QString> copies;
    return copies;
}

// Copies the .dbf, .dbt and .mdx of a table (those that exist) into the Backup folder;
// keepEarlier leaves a copy made by an earlier run as it is.
void backUpTable(const QString &dbfPath, bool keepEarlier)
{
    const QString backup = Conversions::backupFolder();
    for (const QString &ext : kExtensions) {
        const QString source = dbf::FileResolver::sibling(dbfPath, ext);
        if (!fileExists(source))
            continue;
        const QString name = QFileInfo(source).fileName();
        const QString existing = dbf::FileResolver::resolve(backup, name);
        if ((keepEarlier || backedUpThisStart().contains(existing.toLower())) && fileExists(existing))
            continue;
        copyFile(source, existing);
        backedUpThisStart().insert(existing.toLower());
        dbf::reachStep("conversion-backup-copied");
    }
}

[[noreturn]] void refuseInUse(const QString &dbfPath)
{
    fail(QStringLiteral(
             "%1 is open at another workstation, so it was not converted.  Close Quillmark at every other "
             "workstation; the conversion runs again at the next start.")
             .arg(QFileInfo(dbfPath).fileName()));
}

// Keeps every cursor of every workstation out of a table whose files are about to be replaced,
// as the restore does: a workstation that had it open would go on writing into the old files.
void holdForReplace(dbf::TableHold &hold, const QString &dbfPath)
{
    if (hold.tryHold(dbfPath) == dbf::TableHold::Outcome::InUse)
        refuseInUse(dbfPath);
}

// Puts the table built under workDbf in targetDbf's place, with its memo file, as one unit: a
// crash at any moment leaves the old table with its own memo file or the new one with its own,
// never the old .dbf beside the new .dbt. The table's index file goes with the old table (the
// tags are added when the table is next opened).
void replaceTable(const QString &workDbf, const QString &targetDbf)
{
    const QString workMemo = dbf::FileResolver::sibling(workDbf, QStringLiteral(".dbt"));
    removeFile(dbf::FileResolver::sibling(workDbf, QStringLiteral(".mdx")));
    const QString targetName = QFileInfo(targetDbf).fileName();
    QList<dbf::FileSetCommit::File> files{{workDbf, targetName}};
    if (fileExists(workMemo))
        files.append({workMemo, stem(targetName) + QStringLiteral(".dbt")});
    try {
        dbf::FileSetCommit::commit(QFileInfo(targetDbf).absolutePath(), files);
    } catch (const dbf::DbfError &e) {
        fail(QStringLiteral("%1 could not be replaced: %2").arg(targetName, QString::fromUtf8(e.what())));
    }
    dbf::reachStep("conversion-replaced");
}

void removeTableFiles(const QString &dbfPath)
{
    for (const QString &ext : kExtensions)
        QFile::remove(dbf::FileResolver::sibling(dbfPath, ext));
}

// The progress window every conversion shows while it runs.
class Progress
{
public:
    Progress(QWidget *parent, int maximum)
    {
        mWindow = std::make_unique<TFrmStatus>(parent);
        mWindow->setWindowTitle(QStringLiteral("Converting"));
        mWindow->setStatus(QStringLiteral("Converting data files to new format"));
        mWindow->setMaximum(maximum);
        mWindow->setPosition(0);
        mWindow->show();
        QApplication::processEvents();
    }
    void step()
    {
        mWindow->setPosition(++mPosition);
        mWindow->refresh();
    }

private:
    std::unique_ptr<TFrmStatus> mWindow;
    int mPosition = 0;
};

enum class SourceLayout { PreV2, PreV5 };

// Fills the new accounts row from the old one. Fields the old row has are taken over (so a table
// that is already newer than the source layout loses nothing); the follow-up fields an old account
// never had start the way every converted account starts.
void fillAccount(const dbf::Table &old, dbf::Table &row, SourceLayout from)
{
    for (const dbf::FieldDef &f : row.fields()) {
        const QString &name = f.name;
        const bool denialField = name == QLatin1String("PRIORITY") || name == QLatin1String("DENIALTYPE");
        if (old.hasField(name)) {
            switch (f.type) {
            case dbf::FieldType::Character: row.setText(name, old.text(name)); break;
            case dbf::FieldType::Memo: {
                const QByteArray bytes = old.memoBytes(name);
                if (!bytes.isEmpty())
                    row.setMemoBytes(name, bytes);
                break;
            }
            case dbf::FieldType::Numeric:
                if (denialField && from == SourceLayout::PreV5 && old.integer(name) == 0)
                    row.setInteger(name, 1);
                else
                    row.setNumber(name, old.number(name));
                break;
            case dbf::FieldType::Date: row.setDate(name, old.date(name)); break;
            case dbf::FieldType::Logical: row.setBoolean(name, old.boolean(name)); break;
            }
            continue;
        }
        if (name == QLatin1String("FUDATE"))
            row.setDate(name, CurrentDate());
        else if (name == QLatin1String("USER"))
            row.setText(name, QStringLiteral("000"));
        else if (name == QLatin1String("STATTYPE"))
            row.setInteger(name, 1);
        else if (denialField && from == SourceLayout::PreV5)
            row.setInteger(name, 1);
    }
}

enum class GroupOutcome { Converted, PassedOver };

// True when the accounts table already has every field the conversion from this layout adds.
bool hasLayoutFields(const dbf::Table &table, SourceLayout from)
{
    const QStringList added = from == SourceLayout::PreV2
        ? QStringList{QStringLiteral("FUDATE"), QStringLiteral("USER"), QStringLiteral("STATTYPE")}
        : QStringList{QStringLiteral("DENIALTYPE"), QStringLiteral("PRIORITY")};
    for (const QString &name : added)
        if (!table.hasField(name))
            return false;
    return true;
}

// Rebuilds one group's accounts table in the current layout. Errors leave the group's files as
// they were and reach the caller.
GroupOutcome convertGroupAccounts(const QString &group, SourceLayout from)
{
    const QString oldDbf = GroupFiles::path(group, QStringLiteral("_Accounts.dbf"));
    if (!fileExists(oldDbf))
        return GroupOutcome::PassedOver;

    // Another workstation that has the table open would go on writing into the replaced files.
    if (BackupTableGuard::isTableInUse(oldDbf))
        refuseInUse(oldDbf);
    dbf::Table old;
    if (from == SourceLayout::PreV2)
        RebuildPreV2AccountsIndexes(group, old);
    else
        RebuildPreV5AccountsIndexes(group, old);
    // Open alone, and kept open until the new table is in its place: nobody opens it meanwhile.
    try {
        old.open(oldDbf, true);
    } catch (const dbf::DbfError &e) {
        if (e.isLockConflict())
            refuseInUse(oldDbf);
        if (!OpenDataTable(old, QFileInfo(oldDbf).fileName())) // shows the usual message
            fail(QStringLiteral("its accounts table could not be opened"));
        throw;
    }
    // A table that already has the fields this conversion adds is an earlier run's output (a run
    // stopped before its flag was set, or the first conversion of this start): its Backup copies,
    // the tables as the user left them, are kept.
    const bool converted = hasLayoutFields(old, from);
    old.setCurrentTag(QStringLiteral("ACTNAME"));

    const QString workDbf = dataFile(QStringLiteral("CV_Accounts.dbf"));
    removeTableFiles(workDbf);
    dbf::Table work;
    try {
        const QString templ = dataFile(QStringLiteral("AccountGroups_Accounts.dbf"));
        copyFile(templ, workDbf);
        const QString templMemo = dbf::FileResolver::sibling(templ, QStringLiteral(".dbt"));
        if (fileExists(templMemo))
            copyFile(templMemo, stem(workDbf) + QStringLiteral(".dbt"));
        ClearMdxFlag(workDbf);
        if (!OpenDataTable(work, QFileInfo(workDbf).fileName()))
            fail(QStringLiteral("the work table CV_Accounts.dbf could not be opened"));
        // The template's own row is not an account of the group.
        work.first();
        if (!work.eof())
            work.deleteRecord();
        for (old.first(); !old.eof(); old.next()) {
            work.append();
            fillAccount(old, work, from);
            work.post();
        }
        work.close();
        backUpTable(oldDbf, converted);
        replaceTable(workDbf, oldDbf);
        old.close();
    } catch (...) {
        work.close();
        old.close();
        removeTableFiles(workDbf);
        throw;
    }
    return GroupOutcome::Converted;
}

QString describe(const std::exception &e)
{
    return QString::fromLocal8Bit(e.what());
}

void reportFailures(const QStringList &failures)
{
    if (failures.isEmpty())
        return;
    ui::dialogs().warning(
        QStringLiteral("Some data files could not be converted to the new format:\n\n")
        + failures.join(QLatin1Char('\n'))
        + QStringLiteral("\n\nThese files were left as they were and can still be used. The conversion will be "
                         "tried again the next time the program starts."));
}

// The group conversion for every row of the groups table, in its current order.
bool convertAllGroups(dbf::Table &groups, SourceLayout from, QWidget *parent)
{
    QStringList names;
    for (groups.first(); !groups.eof(); groups.next())
        names << groups.text(QStringLiteral("ACTGRPNAME"));
    groups.first();
    Progress progress(parent, int(names.size()));
    QStringList failures;
    for (const QString &name : names) {
        progress.step();
        try {
            convertGroupAccounts(name, from);
        } catch (const std::exception &e) {
            failures << QStringLiteral("Accounts of the group \"%1\": %2").arg(name, describe(e));
        }
    }
    reportFailures(failures);
    return failures.isEmpty();
}

void setDone(int conversion)
{
    ini::IniFile::update(dataFile(GlobalSettings::fileName()),
                         [conversion](ini::IniFile &ini) { conversionFlag(conversion).write(ini, true); });
}

void reopenGroups(dbf::Table &groups, const QString &tag)
{
    if (groups.isOpen())
        return;
    if (OpenDataTable(groups, QStringLiteral("AccountGroups.dbf")) && !tag.isEmpty())
        groups.setCurrentTag(tag);
}

// AccountGroups.dbf in the delivered new layout: the old groups (the system groups come with the
// delivered table) take the configuration's margins and the practice's letter and provider.
void convertAccountGroups(dbf::Table &groups, const dbf::Table &config, Progress &progress)
{
    const QString delivered = dataFile(QStringLiteral("AccountGroupsCV.dbf"));
    if (!fileExists(delivered))
        return;
    // The delivered table is filled under a work name, so that a failed run finds it unchanged.
    const QString workDbf = dataFile(QStringLiteral("CV_AccountGroups.dbf"));
    removeTableFiles(workDbf);
    const QString targetDbf = dataFile(QStringLiteral("AccountGroups.dbf"));
    const QString tag = groups.currentTag();
    dbf::Table work;
    try {
        copyFile(delivered, workDbf);
        const QString deliveredMemo = dbf::FileResolver::sibling(delivered, QStringLiteral(".dbt"));
        if (fileExists(deliveredMemo))
            copyFile(deliveredMemo, stem(workDbf) + QStringLiteral(".dbt"));
        ClearMdxFlag(workDbf);
        if (!OpenDataTable(work, QFileInfo(workDbf).fileName()))
            fail(QStringLiteral("AccountGroupsCV.dbf could not be opened"));
        for (groups.first(); !groups.eof(); groups.next()) {
            const QString name = groups.text(QStringLiteral("ACTGRPNAME"));
            if (name == QLatin1String("Working") || name == QLatin1String("Resolved"))
                continue;
            progress.step();
            work.append();
            work.setText(QStringLiteral("ACTGRPNAME"), name);
            work.setBoolean(QStringLiteral("ACTGRPDFLT"), groups.boolean(QStringLiteral("ACTGRPDFLT")));
            for (const char *field : {"ACTGRPDESC", "NAME", "ADDRESS1", "ADDRESS2", "ADDRESS3", "CITY", "STATE",
                                      "ZIP", "PHONE", "FAX"})
                work.setText(QString::fromLatin1(field), QString());
            work.setBoolean(QStringLiteral("DEFPROVIDE"), true);
            work.setBoolean(QStringLiteral("DEFLETTER"), true);
            for (const char *field : {"MARGINL", "MARGINR", "MARGINT", "MARGINB"})
                work.setNumber(QString::fromLatin1(field), config.number(QString::fromLatin1(field)));
            work.post();
        }
        work.close();
        groups.close();
        dbf::TableHold hold;
        holdForReplace(hold, targetDbf);
        backUpTable(targetDbf, true);
        replaceTable(workDbf, targetDbf);
    } catch (...) {
        work.close();
        removeTableFiles(workDbf);
        reopenGroups(groups, tag);
        throw;
    }
    // The delivered table has served: a later run must not build the groups table again.
    removeTableFiles(delivered);
    RestoreLostTags(QStringLiteral("AccountGroups"), groups);
    reopenGroups(groups, tag);
    if (!groups.isOpen())
        fail(QStringLiteral("AccountGroups.dbf could not be opened again"));
}

// config.dbf in the delivered new layout, with the practice's settings and its letter closing as
// the footer.
void convertConfig(dbf::Table &config, Progress &progress)
{
    const QString delivered = dataFile(QStringLiteral("ConfigCV.dbf"));
    if (!fileExists(delivered))
        return;
    dbf::Table cv;
    if (!OpenDataTable(cv, QFileInfo(delivered).fileName()))
        fail(QStringLiteral("ConfigCV.dbf could not be opened"));
    cv.first();
    progress.step();
    if (cv.eof())
        cv.append();
    else
        cv.edit();
    QStringList textFields{QStringLiteral("NAME"),     QStringLiteral("ADDRESS1"), QStringLiteral("ADDRESS2"),
                           QStringLiteral("ADDRESS3"), QStringLiteral("CITY"),     QStringLiteral("STATE"),
                           QStringLiteral("ZIP"),      QStringLiteral("PHONE"),    QStringLiteral("FAX")};
    for (const char *prefix : {"STRING", "BOOL", "NUM"})
        for (int n = 1; n <= 5; ++n)
            textFields << QString::fromLatin1(prefix) + QString::number(n);
    for (int n = 1; n <= 3; ++n)
        textFields << QStringLiteral("LONG%1").arg(n);
    for (const QString &field : std::as_const(textFields))
        if (config.hasField(field) && cv.hasField(field))
            cv.setText(field, config.text(field));
    for (const char *field : {"MARGINL", "MARGINR", "MARGINT", "MARGINB"})
        if (config.hasField(QString::fromLatin1(field)))
            cv.setNumber(QString::fromLatin1(field), config.number(QString::fromLatin1(field)));
    if (config.hasField(QStringLiteral("SALUTTEXT"))) {
        // Line feed before carriage return: the order in which older versions wrote the closing.
        const QString lfcr = QStringLiteral("\n\r");
        cv.setMemo(QStringLiteral("FOOTER"),
                   config.text(QStringLiteral("SALUTTEXT")) + lfcr + lfcr + lfcr
                       + config.text(QStringLiteral("SALUTLINE1")) + lfcr
                       + config.text(QStringLiteral("SALUTLINE2")) + lfcr
                       + config.text(QStringLiteral("SALUTLINE3")));
    }
    cv.post();
    cv.close();
    const QString targetDbf = config.path();
    config.close();
    dbf::TableHold hold;
    holdForReplace(hold, targetDbf);
    // Only the table itself is kept: older versions kept nothing in its memo file.
    const QString backup = Conversions::backupFolder();
    if (!fileExists(dbf::FileResolver::resolve(backup, QStringLiteral("Config.dbf"))))
        copyFile(targetDbf, backup + QStringLiteral("Config.dbf"));
    // The delivered table stays until the new one is in place: a run stopped before that finds it
    // again.
    const QString workDbf = dataFile(QStringLiteral("CV_Config.dbf"));
    removeTableFiles(workDbf);
    try {
        copyFile(delivered, workDbf);
        const QString deliveredMemo = dbf::FileResolver::sibling(delivered, QStringLiteral(".dbt"));
        if (fileExists(deliveredMemo))
            copyFile(deliveredMemo, stem(workDbf) + QStringLiteral(".dbt"));
        replaceTable(workDbf, targetDbf);
    } catch (...) {
        removeTableFiles(workDbf);
        throw;
    }
    removeTableFiles(delivered);
}

} // namespace

bool Conversions::isDone(int conversion)
{
    return conversionFlag(conversion).read(ini::IniFile(dataFile(GlobalSettings::fileName())));
}

QString Conversions::backupFolder()
{
    const QString folder = appState().DataFolder;
    const QDir dir(folder);
    for (const QString &entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry.compare(QLatin1String("Backup"), Qt::CaseInsensitive) == 0)
            return folder + entry + QLatin1Char('/');
    if (!dir.mkpath(QStringLiteral("Backup")))
        fail(QStringLiteral("the folder Backup could not be made in %1").arg(folder));
    return folder + QStringLiteral("Backup/");
}

void Conversions::RunPending(dbf::Table &groups, dbf::Table &menu, QWidget *parent)
{
    backedUpThisStart().clear();
    // Flags that cannot be read are not "not done": converting current tables again on a guess
    // would rewrite them and replace their Backup copies.
    const QString problem = ini::IniFile(dataFile(GlobalSettings::fileName())).readProblem();
    if (!problem.isEmpty()) {
        ui::dialogs().warning(problem
                              + QStringLiteral("\n\nThe data files were not checked for conversion to the new "
                                               "format and nothing was changed. Make the file readable; the "
                                               "check runs again the next time the program starts."));
        return;
    }
    const bool v2 = isDone(2), v25 = isDone(25), v5 = isDone(5);
    if (!v2)
        ConvertToV2(groups, parent);
    appState().V25ConvertedThisStart = false;
    if (!v25)
        ConvertToV25(groups, parent);
    if (!v5)
        ConvertToV5(groups, menu, parent);
}

bool Conversions::ConvertToV2(dbf::Table &groups, QWidget *parent)
{
    backedUpThisStart().clear(); // the first conversion of a start
    bool ok = false;
    try {
        backupFolder();
        ok = convertAllGroups(groups, SourceLayout::PreV2, parent);
    } catch (const std::exception &e) {
        reportFailures({describe(e)});
    }
    if (ok)
        setDone(2);
    return ok;
}

bool Conversions::ConvertToV25(dbf::Table &groups, QWidget *parent)
{
    bool ok = false;
    try {
        backupFolder();
        Progress progress(parent, groups.recordCount() + 1);
        groups.first();
        dbf::Table config;
        if (!OpenDataTable(config, QStringLiteral("Config.dbf")))
            fail(QStringLiteral("config.dbf could not be opened"));
        config.first();
        convertAccountGroups(groups, config, progress);
        convertConfig(config, progress);
        appState().V25ConvertedThisStart = true;
        ok = true;
    } catch (const std::exception &e) {
        reportFailures({QStringLiteral("Account groups and practice settings: ") + describe(e)});
    }
    if (ok)
        setDone(25);
    return ok;
}

bool Conversions::ConvertToV5(dbf::Table &groups, dbf::Table &menu, QWidget *parent)
{
    bool ok = false;
    try {
        backupFolder();
        ok = convertAllGroups(groups, SourceLayout::PreV5, parent);
        // The option that guards the denial types, new in this layout.
        RestoreLostTags(QStringLiteral("Menu"), menu);
        if (OpenDataTable(menu, QStringLiteral("Menu.dbf"))) {
            menu.setCurrentTag(QStringLiteral("KEY"));
            bool found = menu.findKey({QStringLiteral("14")})
                && menu.text(QStringLiteral("MENU_KEY")) == QLatin1String("14");
            if (!found) {
                menu.append();
                menu.setText(QStringLiteral("MENU_KEY"), QStringLiteral("14"));
                menu.setText(QStringLiteral("MENU_DESC"), QStringLiteral("Maintain Denial Types"));
                menu.setInteger(QStringLiteral("MENU_ACCES"), 1);
                menu.post();
                menu.flush();
            }
        } else {
            ok = false;
        }
    } catch (const std::exception &e) {
        ok = false;
        reportFailures({QStringLiteral("Menu access levels: ") + describe(e)});
    }
    if (ok)
        setDone(5);
    return ok;
}

} // namespace qmk
