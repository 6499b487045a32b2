/*
 * Reads and writes configuration-set files through the INI wrapper and the key definitions of
 * ConfigSetKeys. readSettings fills a ConfigSetSettings from [Settings]; writeSettings and
 * writeFields each rewrite the file in place through IniFile::update, and create calls the two in
 * that order. Separators and delimiters go out through storedCharacter and come back through
 * characterFromStored, and a raw scan of the file recovers a tab or blank written as itself.
 * Field<n> keys are read two ways: up to a fixed key count for the dialog, or up to the first gap
 * for an import. The item helpers split a "label,start,end" item into its parts.
 */
#include "exchange/ConfigSetFile.h"

#include "core/TextRoutines.h"
#include "exchange/ConfigSetKeys.h"
#include "platform/ini/IniFile.h"

#include <QFile>

namespace exchange {

namespace {

using Keys = ConfigSetKeys;
// The section name as a QString, for readSection and deleteKey in writeFields.
const QString Fields = QString::fromLatin1(Keys::FieldsSection);

// The value of a key as it stands in the file, up to the line's end: the settings reader trims
// blanks and tabs around a value, which leaves nothing of a separator written as a tab itself.
// Empty when the key is missing.
QString rawValue(const QString &path, const char *section, const char *key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    bool inSection = false;
    while (!f.atEnd()) {
        // Each line is read in pieces of at most 64 KiB.
        QByteArray line = f.readLine(64 * 1024);
        // Both CR and LF are chopped, so files with CRLF line ends compare the same as LF files.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        const QByteArray trimmed = line.trimmed();
        // Any header line sets inSection again. "[" with no closing bracket gives close == -1,
        // which leaves the section. Section names compare without regard to case.
        if (trimmed.startsWith('[')) {
            const qsizetype close = trimmed.indexOf(']');
            inSection =
                close > 0 && trimmed.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        // eq > 0 means a line that starts with '=' has no key. The key side is trimmed, but the
        // value after '=' is kept as it is, so "FieldSeparator=\t" yields a tab. The first match
        // wins.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(line.mid(eq + 1));
    }
    return QString();
}

// A separator or delimiter: the stored word or character, or a tab or blank written as itself.
QString characterSetting(const ini::IniFile &f, const decltype(Keys::FieldSeparator) &key, const QString &path)
{
    const QString raw = rawValue(path, key.section, key.key);
    // A value made only of blanks or tabs, such as "FieldSeparator= ", would be empty after the
    // reader trims it, so its first raw character is used instead. Any other value goes through
    // characterFromStored, e.g. "Tab" becomes a tab.
    if (!raw.isEmpty() && raw.trimmed().isEmpty())
        return raw.left(1);
    return ConfigSetFile::characterFromStored(key.read(f));
}

} // namespace

ConfigSetSettings ConfigSetFile::readSettings(const QString &path)
{
    ConfigSetSettings s;
    const ini::IniFile f(path);
    s.Database = Keys::Database.read(f);
    s.Overwrite = Keys::Overwrite.read(f);
    s.ImportType = Keys::ImportType.read(f);
    s.InputFile = Keys::InputFile.read(f);
    s.GroupName = Keys::GroupName.read(f);
    // The separator and delimiter also need the path, because rawValue opens the file again and
    // scans its lines.
    s.FieldSeparator = characterSetting(f, Keys::FieldSeparator, path);
    s.FieldDelimiter = characterSetting(f, Keys::FieldDelimiter, path);
    return s;
}

void ConfigSetFile::create(const QString &path, const ConfigSetSettings &settings)
{
    writeSettings(path, settings);
    // An empty list blanks Field1..Field60 and removes any higher Field keys, so the new set has
    // no fields.
    writeFields(path, {});
}

QString ConfigSetFile::storedCharacter(const QString &character)
{
    // This is the reverse of characterFromStored for tab and blank. Any other string is stored as
    // it is, even one longer than a character.
    if (character == QLatin1String("\t"))
        return QStringLiteral("Tab");
    if (character == QLatin1String(" "))
        return QStringLiteral("Space");
    return character;
}

QString ConfigSetFile::characterFromStored(const QString &stored)
{
    // "Tab" in any case, and also the two characters backslash and t, both give a tab.
    if (stored.compare(QLatin1String("Tab"), Qt::CaseInsensitive) == 0 || stored == QLatin1String("\\t"))
        return QStringLiteral("\t");
    if (stored.compare(QLatin1String("Space"), Qt::CaseInsensitive) == 0)
        return QStringLiteral(" ");
    // Anything else is cut to its first character, e.g. "||" gives "|"; empty stays empty.
    return stored.left(1);
}

void ConfigSetFile::writeSettings(const QString &path, const ConfigSetSettings &s)
{
    ini::IniFile::update(path, [&s](ini::IniFile &f) {
        Keys::Database.write(f, s.Database);
        // An Overwrite outside 1..3 is not written, so the file keeps what it had for that key.
        if (s.Overwrite >= 1 && s.Overwrite <= 3)
            Keys::Overwrite.write(f, s.Overwrite);
        Keys::FieldSeparator.write(f, storedCharacter(s.FieldSeparator));
        Keys::FieldDelimiter.write(f, storedCharacter(s.FieldDelimiter));
        Keys::ImportType.write(f, s.ImportType);
        Keys::InputFile.write(f, s.InputFile);
        Keys::GroupName.write(f, s.GroupName);
    });
}

QStringList ConfigSetFile::readSelectedFields(const QString &path, int lastKey)
{
    const ini::IniFile f(path);
    QStringList out;
    // Empty values are skipped, so gaps close up: Field1=A, Field2 empty and Field3=B give [A, B].
    for (int n = 1; n <= lastKey; ++n) {
        const QString v = Keys::field(n).read(f);
        if (!v.isEmpty())
            out << v;
    }
    return out;
}

void ConfigSetFile::writeFields(const QString &path, const QStringList &items)
{
    ini::IniFile::update(path, [&items](ini::IniFile &f) {
        // All 60 keys are blanked first, so a shorter list leaves empty keys in place of older
        // values.
        for (int n = 1; n <= SavedFieldKeys; ++n)
            Keys::field(n).write(f, QString());
        for (int n = 1; n <= items.size(); ++n)
            Keys::field(n).write(f, items[n - 1]);
        // The keys kept are max(60, item count). With 3 items, keep is 60 and Field61 and Field62
        // are deleted; with 70 items, keep is 70.
        const int keep = std::max<int>(SavedFieldKeys, int(items.size()));
        const QStringList keys = f.readSection(Fields);
        for (const QString &key : keys) {
            if (!key.startsWith(QLatin1String(Keys::FieldPrefix), Qt::CaseInsensitive))
                continue;
            bool ok = false;
            // The text after the prefix must parse as a whole number; a key such as "FieldX" fails
            // and is left alone.
            const int n = key.mid(qstrlen(Keys::FieldPrefix)).toInt(&ok);
            if (ok && n > keep)
                f.deleteKey(Fields, key);
        }
    });
}

QStringList ConfigSetFile::readImportFields(const QString &path)
{
    const ini::IniFile f(path);
    QStringList out;
    // Reading stops at the first missing or empty key, so a single gap hides every later field.
    // That is why writeFields removes the tail.
    for (int n = 1;; ++n) {
        const QString v = Keys::field(n).read(f);
        if (v.isEmpty())
            break;
        out << v;
    }
    return out;
}

bool ConfigSetFile::namesAccountNumber(const QString &path)
{
    const ini::IniFile f(path);
    for (int n = 1; n <= SavedFieldKeys; ++n) {
        const QString v = Keys::field(n).read(f);
        // Only the start of each value is compared, so "Account Number,1,10" matches. Only
        // Field1..Field60 are checked.
        if (v.left(14) == QLatin1String("Account Number") || v.left(22) == QLatin1String("Patient Account Number"))
            return true;
    }
    return false;
}

QString ConfigSetFile::itemLabel(const QString &item)
{
    const int comma = int(item.indexOf(QLatin1Char(',')));
    return comma < 0 ? item : item.left(comma);
}

int ConfigSetFile::itemStart(const QString &item)
{
    // The second comma-separated part, e.g. "1" of "Name,1,10".
    return qmk::TextToInt(item.section(QLatin1Char(','), 1, 1));
}

int ConfigSetFile::itemEnd(const QString &item)
{
    // Everything after the second comma, e.g. "10" of "Name,1,10".
    return qmk::TextToInt(item.section(QLatin1Char(','), 2));
}

QString ConfigSetFile::NextItemPart(const QString &item, int &pos)
{
    // pos is 1-based; 0, set after the last part, means there is nothing left.
    if (pos < 1)
        return QString();
    const QString rest = item.mid(pos - 1);
    const int comma = int(rest.indexOf(QLatin1Char(',')));
    if (comma < 0) {
        pos = 0;
        return rest.left(4);
    }
    // Trace for "Name,1,10": from pos 1 it returns "Name" with pos 6, then "1" with pos 8, then
    // "10" with pos 0.
    pos += comma + 1;
    return rest.left(comma);
}

} // namespace exchange
