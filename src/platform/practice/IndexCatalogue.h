#pragma once

#include <QString>
#include <QStringList>

namespace practice {

// The key fields of the practice system's own indexes, in place of its .ADI index files:
// the orders in which the claims import walks and searches the tables.
class IndexCatalogue
{
public:
    // Key fields of index `indexName` of the table file `tableFileName` (for example
    // "MWCLA.ADT", "PRIMARY"), both matched without regard to case; empty when unknown.
    static QStringList keyFields(const QString &tableFileName, const QString &indexName);
};

} // namespace practice
