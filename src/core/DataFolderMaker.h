#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace qmk {

// A data folder could not be made; the message says why in the user's terms.
class DataFolderError : public std::runtime_error
{
public:
    explicit DataFolderError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// Makes the data folder of a new installation: every global and template table of the catalogue
// with the delivered rows, the tables of the groups "Working" and "Resolved" copied from the
// templates with their index tags built, qmkglobal.ini, and the administrator "000" whose password
// is stored only as a hash.
class DataFolderMaker
{
public:
    // dataDir: the delivered content (tables/, letters/, ..., qmkglobal.ini).
    explicit DataFolderMaker(const QString &dataDir);

    // Refuses a folder that already holds AccountGroups.dbf or any other file it would write
    // (names compared without regard to case), and an empty password. On failure nothing that was
    // written stays behind. Throws DataFolderError.
    void make(const QString &folder, const QString &adminPassword) const;
    // The same with the administrator's password already hashed (hashPassword): lets a test suite
    // make many folders while paying for the deliberately slow hash once.
    void makeWithPasswordHash(const QString &folder, const QString &passwordHash) const;

    // The stored form of a password: a libsodium password hash string of the upper-cased password,
    // since passwords are compared without regard to case.
    static QString hashPassword(const QString &password);

    // The group tables made from the templates at installation.
    static QStringList systemGroups() { return {QStringLiteral("Working"), QStringLiteral("Resolved")}; }

private:
    void writeTables(const QString &folder, const QString &passwordHash, QStringList *written) const;
    // Creates the folder when missing and refuses it when it holds a file make() would write;
    // returns its absolute path ending with "/".
    static QString checkTarget(const QString &folder);
    // Every file name make() writes into the folder.
    static QStringList fileNames();
    QString mDataDir;
};

} // namespace qmk
