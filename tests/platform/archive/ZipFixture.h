#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

// Hand-made archives for the tests of the archive layer and of the backup, restore and update
// that use it (header only, so that any test binary can take it).

namespace archivetest {

// An entry of a hand-made archive: any name, even ones a careful writer would never make.
struct RawEntry
{
    QString name;
    QByteArray content;
    bool link = false; // recorded as a Unix symbolic link whose target is the content
};

// Writes an archive with exactly these entries (traditional zip encryption when a password is
// given, as older archivers made them); folderState() lists every entry of a folder with its content;
// noise() is content that does not compress to nothing.
inline void makeZip(const QString &path, const QList<RawEntry> &entries, const QString &password = QString())
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        throw std::runtime_error("cannot create test archive");
    const QByteArray pw = password.toUtf8();
    for (const RawEntry &e : entries) {
        // libzip frees the copy once the archive is written (an empty entry needs none).
        void *copy = nullptr;
        if (!e.content.isEmpty()) {
            copy = std::malloc(size_t(e.content.size()));
            std::memcpy(copy, e.content.constData(), size_t(e.content.size()));
        }
        zip_source_t *src = zip_source_buffer(za, copy, zip_uint64_t(e.content.size()), copy ? 1 : 0);
        const zip_int64_t idx = zip_file_add(za, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0)
            throw std::runtime_error(zip_strerror(za));
        if (e.link)
            zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(0120777) << 16);
        if (!password.isEmpty())
            zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_TRAD_PKWARE, pw.constData());
    }
    if (zip_close(za) != 0)
        throw std::runtime_error(zip_strerror(za));
}

// Sets the checksum of every entry to zero, as 7-Zip writes AES entries (the AE-2 form, checked
// by its authentication code instead).
inline void dropChecksums(const QString &zip)
{
    QFile f(zip);
    if (!f.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open test archive");
    QByteArray bytes = f.readAll();
    for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0; at = bytes.indexOf("PK\x03\x04", at + 4))
        bytes.replace(at + 14, 4, QByteArray(4, '\0'));
    for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4))
        bytes.replace(at + 16, 4, QByteArray(4, '\0'));
    f.seek(0);
    f.write(bytes);
}

// An archive of one AES-256 entry as 7-Zip writes it (no checksum), stored or deflated.
inline void makeSevenZipAes(const QString &path, const QString &name, const QByteArray &content,
                            const QString &password, bool deflated)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        throw std::runtime_error("cannot create test archive");
    zip_source_t *src = zip_source_buffer(za, content.constData(), zip_uint64_t(content.size()), 0);
    const zip_int64_t idx = zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    const QByteArray pw = password.toUtf8();
    if (idx < 0
        || zip_set_file_compression(za, zip_uint64_t(idx), deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0
        || zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_AES_256, pw.constData()) != 0
        || zip_close(za) != 0)
        throw std::runtime_error(zip_strerror(za));
    dropChecksums(path);
}

// Changes one byte of the encrypted data of an archive's first AES-256 entry, `offset` bytes
// from the data's start (past the salt and the password verifier).
inline void flipEncryptedByte(const QString &zip, qint64 offset)
{
    QFile f(zip);
    if (!f.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open test archive");
    QByteArray bytes = f.readAll();
    auto le16 = [&](qsizetype at) { return qint64(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8)); };
    const qint64 at = 30 + le16(26) + le16(28) + 16 + 2 + offset;
    bytes[at] = char(bytes[at] ^ 0x01);
    f.seek(0);
    f.write(bytes);
}

inline QMap<QString, QByteArray> folderState(const QString &folder)
{
    QMap<QString, QByteArray> state;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile f(dir.filePath(name));
        state.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<folder>"));
    }
    return state;
}

inline QByteArray noise(int size, int seed)
{
    QByteArray out(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x & 0xff);
    }
    return out;
}

} // namespace archivetest
