/*
 * Builds a new data folder from the delivered content. It refuses a folder that already holds any
 * file it would write. It then creates every global and template table with its delivered rows,
 * clones the templates into each system group's tables and builds their index tags, and copies
 * qmkglobal.ini and the two import sets. Each file is recorded in a list as it appears, so
 * makeWithPasswordHash can delete them all when a step throws. The administrator's password
 * arrives only as a libsodium hash, written over the delivered EMPPASS of user "000".
 */
#include "core/DataFolderMaker.h"

#include "core/DeliveredData.h"
#include "core/TableCatalogue.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/Table.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

namespace qmk {

namespace {

// Turns one delivered text value into the field's type. A logical is true only for exactly "T", so
// "t", "Y" or empty give false. A date is read as ISO yyyy-MM-dd, and anything else gives a null
// date. A number that does not parse is stored as 0.
void setFromText(dbf::Table &table, const dbf::FieldDef &field, const QString &value)
{
    switch (field.type) {
    case dbf::FieldType::Character: table.setText(field.name, value); break;
    case dbf::FieldType::Memo: table.setMemo(field.name, value); break;
    case dbf::FieldType::Numeric: table.setNumber(field.name, value.toDouble()); break;
    case dbf::FieldType::Logical: table.setBoolean(field.name, value == QLatin1String("T")); break;
    case dbf::FieldType::Date: table.setDate(field.name, QDate::fromString(value, Qt::ISODate)); break;
    }
}

// Adds a file to the list of what was written (to be removed again when the make fails).
void noteFile(QStringList *written, const QString &path)
{
    // Only files that exist are recorded, each only once, so callers may note a table's .dbt and
    // .mdx whether or not the table has them, and may note the same path twice.
    if (QFile::exists(path) && !written->contains(path))
        written->append(path);
}

void noteTableFiles(QStringList *written, const QString &dbfPath)
{
    noteFile(written, dbfPath);
    noteFile(written, dbf::FileResolver::sibling(dbfPath, QStringLiteral(".dbt")));
    noteFile(written, dbf::FileResolver::sibling(dbfPath, QStringLiteral(".mdx")));
}

void copyFile(const QString &from, const QString &to, QStringList *written)
{
    // QFile::copy does not overwrite an existing file, so the target is removed first; the copy is
    // recorded only once it has succeeded.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw DataFolderError(QStringLiteral("Unable to copy %1 to %2").arg(from, to));
    noteFile(written, to);
}

} // namespace

DataFolderMaker::DataFolderMaker(const QString &dataDir)
    : mDataDir(dataDir)
{
}

QString DataFolderMaker::hashPassword(const QString &password)
{
    // sodium_init may be called more than once; only a negative result means the library could not
    // start. Upper-casing first lets the same letters typed in either case verify against this
    // hash.
    if (sodium_init() < 0)
        throw DataFolderError(QStringLiteral("The password library could not be started."));
    const QByteArray plain = password.toUpper().toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, plain.constData(), static_cast<unsigned long long>(plain.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw DataFolderError(QStringLiteral("Not enough memory to store the password."));
    // crypto_pwhash_str fills the buffer with a zero-terminated ASCII string, so reading it as
    // Latin-1 loses nothing.
    return QString::fromLatin1(hash);
}

void DataFolderMaker::make(const QString &folder, const QString &adminPassword) const
{
    if (adminPassword.isEmpty())
        throw DataFolderError(QStringLiteral("The administrator password cannot be blank."));
    checkTarget(folder); // before the slow hash
    // makeWithPasswordHash checks the folder again, so the early check only spares the user the
    // hash when the folder will be refused.
    makeWithPasswordHash(folder, hashPassword(adminPassword));
}

QStringList DataFolderMaker::fileNames()
{
    const TableCatalogue &catalogue = TableCatalogue::instance();
    QStringList bases;
    for (const TableLayout *t :
         catalogue.tablesOfKind(TableKind::Global) + catalogue.tablesOfKind(TableKind::Template))
        bases << t->baseName();
    for (const QString &group : systemGroups())
        for (GroupTable kind : TableCatalogue::groupTables())
            bases << group + TableCatalogue::groupSuffix(kind);
    QStringList names;
    for (const QString &base : bases)
        names << base + QStringLiteral(".dbf") << base + QStringLiteral(".dbt") << base + QStringLiteral(".mdx");
    names << QStringLiteral("qmkglobal.ini") << QStringLiteral("AccountImport.set")
          << QStringLiteral("NoteImport.set");
    return names;
}

QString DataFolderMaker::checkTarget(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw DataFolderError(QStringLiteral("Unable to create the folder %1").arg(folder));
    const QString target = QDir(folder).absolutePath() + '/';
    const QString groups = dbf::FileResolver::resolve(target, QStringLiteral("AccountGroups.dbf"));
    if (dbf::FileResolver::exists(groups))
        throw DataFolderError(QStringLiteral("%1 already holds a data folder (%2); nothing was changed.")
                                  .arg(target, QFileInfo(groups).fileName()));
    // Never replace a file that is already there: it may be someone's data.
    for (const QString &name : fileNames()) {
        const QString existing = dbf::FileResolver::resolve(target, name);
        if (dbf::FileResolver::exists(existing))
            throw DataFolderError(QStringLiteral("%1 already holds %2; nothing was changed.")
                                      .arg(target, QFileInfo(existing).fileName()));
    }
    return target;
}

void DataFolderMaker::makeWithPasswordHash(const QString &folder, const QString &passwordHash) const
{
    if (passwordHash.isEmpty())
        throw DataFolderError(QStringLiteral("The administrator password cannot be blank."));
    const QString target = checkTarget(folder);
    QStringList written;
    // On any std::exception, every file recorded so far is deleted and the message is passed on as
    // a DataFolderError.
    try {
        writeTables(target, passwordHash, &written);
    } catch (const std::exception &e) {
        for (const QString &path : written)
            QFile::remove(path);
        throw DataFolderError(QString::fromUtf8(e.what()));
    }
}

void DataFolderMaker::writeTables(const QString &folder, const QString &passwordHash, QStringList *written) const
{
    const DeliveredData data(mDataDir);
    const TableCatalogue &catalogue = TableCatalogue::instance();
    const QList<const TableLayout *> tables =
        catalogue.tablesOfKind(TableKind::Global) + catalogue.tablesOfKind(TableKind::Template);

    // Read every delivered file first, so a fault in the delivery leaves no half-made folder.
    QList<QList<DeliveredData::Row>> rows;
    // rows[i] holds the delivered rows of tables[i]; the loop below relies on both lists keeping
    // the same order.
    for (const TableLayout *layout : tables)
        rows << data.rows(layout->fileName);

    for (int i = 0; i < tables.size(); ++i) {
        const TableLayout &layout = *tables[i];
        const QString path = folder + layout.fileName;
        // Templates carry no index: only their data and memo files are ever copied.
        dbf::Table::create(path, layout.fields,
                           layout.kind == TableKind::Template ? QList<dbf::TagDef>() : layout.tags);
        // Noted right after creation, before any row is written, so a failure while filling the
        // table still removes its files.
        noteTableFiles(written, path);
        dbf::Table table;
        table.open(path);
        for (const DeliveredData::Row &row : rows[i]) {
            table.append();
            for (auto it = row.begin(); it != row.end(); ++it)
                setFromText(table, *layout.field(it.key()), it.value());
            // Set after the delivered fields, so the hash replaces whatever EMPPASS the delivery
            // holds for user "000".
            if (layout.fileName == QLatin1String("users.dbf") && row.value("EMPMSNUM") == QLatin1String("000"))
                table.setText(QStringLiteral("EMPPASS"), passwordHash);
            table.post();
        }
        table.close();
    }

    // The system groups' tables: copies of the templates, then their index tags.
    for (const QString &group : systemGroups()) {
        for (GroupTable kind : TableCatalogue::groupTables()) {
            const TableLayout &layout = catalogue.groupTemplate(kind);
            const QString path = folder + group + TableCatalogue::groupSuffix(kind) + QStringLiteral(".dbf");
            // The template was created above without index tags, so the copy starts with only its
            // data file and, when the layout has a memo, its .dbt.
            copyFile(folder + layout.fileName, path, written);
            if (layout.hasMemo())
                copyFile(folder + layout.baseName() + QStringLiteral(".dbt"),
                         folder + group + TableCatalogue::groupSuffix(kind) + QStringLiteral(".dbt"), written);
            dbf::Table table;
            table.open(path);
            // Building the tags on the copy creates its index file; noteTableFiles runs after
            // close so that file is recorded too.
            for (const dbf::TagDef &tag : layout.tags)
                table.addTag(tag.name, tag.expression);
            table.close();
            noteTableFiles(written, path);
        }
    }

    // mDataDir carries no trailing slash, hence the "/" here, while folder already ends with one
    // from checkTarget.
    copyFile(mDataDir + QStringLiteral("/qmkglobal.ini"), folder + QStringLiteral("qmkglobal.ini"), written);
    // The import wizard's two default configuration sets.
    for (const QString &set : {QStringLiteral("AccountImport.set"), QStringLiteral("NoteImport.set")})
        copyFile(mDataDir + QStringLiteral("/import/") + set, folder + set, written);
}

} // namespace qmk
