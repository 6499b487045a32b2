#include "accounts/AccountListLoader.h"

#include "accounts/AccountLists.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/Table.h"

#include <functional>

namespace accounts {

namespace {

// Every row of a shared table that may not be open yet (the account window can come up before
// the main window has opened it), read with the shared cursor put back where it stood.
QList<AccountListLoader::Choice>
readChoices(dbf::Table &shared, const QString &file,
            const std::function<AccountListLoader::Choice(const dbf::Table &)> &choice)
{
    QList<AccountListLoader::Choice> choices;
    dbf::Table own;
    dbf::Table *table = &shared;
    try {
        if (!table->isOpen()) {
            own.open(file);
            table = &own;
        }
        const dbf::Bookmark mark = table->bookmark();
        for (table->first(); !table->eof(); table->next())
            choices << choice(*table);
        if (mark)
            table->gotoBookmark(mark);
    } catch (const dbf::DbfError &) {
        // Without the table the list stays empty; the stored value is kept.
    }
    return choices;
}

} // namespace

QList<QStringList> AccountListLoader::carrierRows(dbf::Table &carriers)
{
    QList<QStringList> rows;
    const QString tag = carriers.currentTag();
    carriers.setCurrentTag(QStringLiteral("NAME"));
    for (carriers.first(); !carriers.eof(); carriers.next())
        rows << QStringList{carriers.text(QStringLiteral("NAME")), carriers.text(QStringLiteral("CARRIER")),
                            carriers.text(QStringLiteral("MISC1")), carriers.text(QStringLiteral("MISC2")),
                            carriers.text(QStringLiteral("PHONE"))};
    carriers.setCurrentTag(tag);
    return rows;
}

QList<AccountListLoader::Choice> AccountListLoader::userChoices(dbf::Table &shared, const QString &file)
{
    return readChoices(shared, file, [](const dbf::Table &users) {
        return Choice{users.text(QStringLiteral("EMPNAME")), users.text(QStringLiteral("EMPMSNUM"))};
    });
}

QList<AccountListLoader::Choice> AccountListLoader::denialChoices(dbf::Table &shared, const QString &file)
{
    return readChoices(shared, file, [](const dbf::Table &types) {
        return Choice{types.text(QStringLiteral("DENIALDESC")),
                      QString::number(types.integer(QStringLiteral("DENIALNO")))};
    });
}

QList<AccountListLoader::Choice> AccountListLoader::codeChoices(const QStringList &entries)
{
    QList<Choice> choices;
    for (const QString &entry : entries)
        choices << Choice{AccountLists::entryName(entry), QString::number(AccountLists::entryNumber(entry))};
    return choices;
}

QStringList AccountListLoader::customFields()
{
    QStringList fields;
    const struct
    {
        const char *prefix;
        int count;
    } kinds[] = {{"STRING", 5}, {"BOOL", 5}, {"LONG", 3}, {"NUM", 5}};
    for (const auto &k : kinds)
        for (int n = 1; n <= k.count; ++n)
            fields << QString::fromLatin1(k.prefix) + QString::number(n);
    return fields;
}

QString AccountListLoader::customFieldCaption(const dbf::Table &config, const QString &field)
{
    // A field without a caption keeps its place, unlabelled.
    if (config.isEmpty() || !config.hasField(field))
        return QString();
    return config.text(field);
}

} // namespace accounts
