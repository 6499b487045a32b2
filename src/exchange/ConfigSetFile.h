#pragma once

#include "exchange/ConfigSetKeys.h"

#include <QString>
#include <QStringList>

namespace exchange {

// The [Settings] of a configuration set: the choices of the last import made with it, each
// starting as its key's default (ConfigSetKeys).
struct ConfigSetSettings
{
    int Database = ConfigSetKeys::Database.missingValue();
    int Overwrite = ConfigSetKeys::Overwrite.missingValue();
    int ImportType = ConfigSetKeys::ImportType.missingValue();
    QString InputFile;
    QString GroupName = ConfigSetKeys::GroupName.missingValue();
    QString FieldSeparator = ConfigSetKeys::FieldSeparator.missingValue();
    QString FieldDelimiter = ConfigSetKeys::FieldDelimiter.missingValue();
};

// A configuration set (*.SET): an INI file whose [Fields] section lists the values of an import
// file's lines in order, each as label + "," + start column + "," + end column. A file that does
// not exist reads as an empty set with the default settings.
class ConfigSetFile
{
public:
    // Keys the set dialog reads, and keys written empty before a selection is saved.
    static constexpr int DialogFieldKeys = 62;
    static constexpr int SavedFieldKeys = 60;

    static ConfigSetSettings readSettings(const QString &path);
    // Makes a new set holding the settings and no fields. Throws when it cannot be written.
    static void create(const QString &path, const ConfigSetSettings &settings);
    // How a separator or delimiter is kept in the file: a tab or a blank as the words "Tab" and
    // "Space", since settings files drop blanks around a value; and back.
    static QString storedCharacter(const QString &character);
    static QString characterFromStored(const QString &stored);
    static void writeSettings(const QString &path, const ConfigSetSettings &settings);

    // The non-empty values of Field1 .. Field<lastKey>, in key order.
    static QStringList readSelectedFields(const QString &path, int lastKey = DialogFieldKeys);
    // Field1 .. Field60 written empty, then the items as Field1, Field2, ... Keys beyond both are
    // removed, so that a shorter list never leaves an older tail for the import to read.
    static void writeFields(const QString &path, const QStringList &items);
    // Field1, Field2, ... up to the first key that is missing or empty: the fields of an import.
    static QStringList readImportFields(const QString &path);
    // Whether Field1 .. Field60 name the account number ("Account Number" or "Patient Account Number").
    static bool namesAccountNumber(const QString &path);

    // Parts of a field item: the label (before the first comma), start and end columns.
    static QString itemLabel(const QString &item);
    static int itemStart(const QString &item);
    static int itemEnd(const QString &item);
    // The next part of an item from position pos (from 1) up to the next comma; pos moves past the
    // comma. The last part (no comma follows) is at most 4 characters and sets pos to 0.
    static QString NextItemPart(const QString &item, int &pos);
};

} // namespace exchange
