#pragma once

#include "exchange/ImportSettingsKeys.h"

#include <QString>

namespace exchange {

// The import wizard's settings file, QMKImport.CFG in the data folder, [Settings].
struct ImportSettings
{
    QString ConfigSet;                                               // path of the configuration set
    bool ImportType = ImportSettingsKeys::ImportType.missingValue(); // true: text file; false: practice system
    QString MedisoftFolder; // folder of the practice-management system's tables
    int LastClaimNumber = ImportSettingsKeys::LastClaimNumber.missingValue(); // last claim read from it

    static QString fileName();
    static ImportSettings read();
    // Writes all four keys.
    void write() const;
};

} // namespace exchange
