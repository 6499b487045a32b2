/*
 * Answers which key fields make up a named index of a known table, from a fixed list.
 */
#include "platform/practice/IndexCatalogue.h"

#include <QFileInfo>

namespace practice {

namespace {

struct KnownIndex
{
    const char *table;
    const char *index;
    QStringList keyFields;
};

const QList<KnownIndex> &knownIndexes()
{
    static const QList<KnownIndex> list = {
        {"MWCLA", "PRIMARY", {"Claim Number"}},
        {"MWTRN", "IDXCLAIM", {"Claim Number", "Date From", "Entry Number"}},
        {"MWCAS", "PRIMARY", {"Chart Number", "Case Number"}},
        {"MWPAT", "PRIMARY", {"Chart Number"}},
        {"MWPHY", "PRIMARY", {"Code"}},
        {"MWINS", "PRIMARY", {"Code"}},
    };
    return list;
}

} // namespace

QStringList IndexCatalogue::keyFields(const QString &tableFileName, const QString &indexName)
{
    // Only the file's base name is compared, so "data/MWCLA.ADT" and "mwcla.adt" both match MWCLA;
    // tables and indexes not listed give an empty list.
    const QString table = QFileInfo(tableFileName).completeBaseName();
    for (const KnownIndex &known : knownIndexes()) {
        if (table.compare(QLatin1String(known.table), Qt::CaseInsensitive) == 0
            && indexName.compare(QLatin1String(known.index), Qt::CaseInsensitive) == 0)
            return known.keyFields;
    }
    return {};
}

} // namespace practice
