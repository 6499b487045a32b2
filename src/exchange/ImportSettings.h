#pragma once

#include <QString>

namespace exchange {

// The import wizard's settings file, QMKImport.CFG in the data folder, [Settings].
struct ImportSettings
{
    QString ConfigSet;        // path of the configuration set; default data folder + "AccountImport.set"
    bool ImportType = true;   // true: text file; false: practice-management system
    QString MedisoftFolder;   // folder of the practice-management system's tables
    int LastClaimNumber = 0;  // last claim read from the practice-management system

    static QString fileName();
    static ImportSettings read();
    // Writes all four keys.
    void write() const;
};

} // namespace exchange
