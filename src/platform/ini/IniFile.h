#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace ini {

// One INI file. Reads see the file as it is on disk now (a file changed by another
// workstation is read again); every write is a locked read-change-write of the whole
// file, so concurrent writers keep each other's keys. A missing file reads as empty
// and is created, with its folder, by the first write. Text is written as UTF-8; a
// file in Latin-1 (from older installations) is read as such.
//
// Write failures throw IniError; a failed write (a full disk among them) leaves the file as it
// was. Reads never throw: an unreadable file gives the defaults, as the office's settings always
// have, and readProblem() says why.
class IniFile
{
public:
    explicit IniFile(const QString &path);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    QString fileName() const;
    // Empty when the file reads, or is not there; else why a file that is there cannot be read,
    // naming it. The reads then give their defaults, so a step that must not act on a guess
    // (a one-time conversion, say) checks this first.
    QString readProblem() const;

    QString readString(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    // The value's leading digits (blanks and a sign allowed before them); the default
    // when the key is missing or its value starts with no digit.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // Any integer other than 0 is true.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    double readFloat(const QString &section, const QString &key, double defaultValue) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void writeFloat(const QString &section, const QString &key, double value);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList readSections() const;                            // in file order
    QStringList readSection(const QString &section) const;       // key names, in file order
    QStringList readSectionValues(const QString &section) const; // "key=value", in file order
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    // Reads the file under its lock, lets change() read and change it, and writes it
    // once if anything changed; for files that several workstations change together
    // (the data folder's shared settings, the wizards' settings files). Nothing is
    // written when change() throws.
    static void update(const QString &path, const std::function<void(IniFile &)> &change);

    // As update(), but the changed file is written whole under a temporary name beside the file
    // and handed to putInPlace(), which moves it over the file as part of a larger change made as
    // one unit (a data folder update). The file stays locked meanwhile; the temporary file is
    // removed when putInPlace() throws. Nothing is handed over when nothing changed.
    static void updateWith(const QString &path, const std::function<void(IniFile &)> &change,
                           const std::function<void(const QString &changedFile)> &putInPlace);

    // How long a writer waits for another workstation's lock before giving up.
    static void setLockTimeoutMs(int ms);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ini
