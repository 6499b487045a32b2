#pragma once

#include "platform/archive/ArchiveError.h"

#include <QList>
#include <QString>

#include <functional>

class QIODevice;
struct zip_source;

namespace archive {

// One entry of an archive, as its directory describes it.
struct ZipEntry
{
    qint64 index = 0;
    QString name;    // as stored, folders included
    qint64 size = 0; // uncompressed
    bool folder = false;
    bool link = false; // a symbolic link recorded by a Unix archiver
    bool encrypted = false;
    int aesKeyBytes = 0;     // 16, 24 or 32 for an AES entry; 0 for any other
    bool compressed = false; // packed by a compression method (not stored as it is)
    qint64 storedSize = 0;   // the bytes it takes in the archive, encryption included
    bool readable = true;    // its compression and encryption methods are ones this program reads
    // AES entries in the AE-2 form (7-Zip writes all of its AES entries so) carry no checksum:
    // they are checked by their authentication code and their compressed data alone.
    bool aesWithoutChecksum = false;
};

// Reads an archive: its list of entries and their contents. Raises ArchiveError (Damaged for a
// file that is not a sound zip archive, WrongPassword, Unsupported, Io).
class ZipReader
{
public:
    // password: for encrypted entries (traditional or AES); empty when none is known.
    explicit ZipReader(const QString &zipPath, const QString &password = QString());
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    const QList<ZipEntry> &entries() const { return mEntries; }

    // Writes the entry's content to out, checking it against its checksum. chunk is called with
    // the bytes written so far after each piece; returning false stops with Cancelled.
    void extract(const ZipEntry &entry, QIODevice &out, const std::function<bool(qint64)> &chunk = {});

private:
    ArchiveError readError(const ZipEntry &entry, int code) const;
    // The entry's data from start on (length -1: to its end), opened; closeSource() ends it.
    zip_source *openSource(const ZipEntry &entry, unsigned flags, qint64 start, qint64 length) const;
    static void closeSource(zip_source *src);
    // Checks an AES entry's authentication code against its stored data (nothing for other
    // entries); raises ArchiveError (Damaged when the code does not match, WrongPassword).
    void verifyAuthentication(const ZipEntry &entry);
    qint64 extractRange(const ZipEntry &entry, qint64 start, qint64 length, QIODevice &out, qint64 written,
                        const std::function<bool(qint64)> &chunk);
    // An AES entry without a checksum, read whole, so that its length is checked against the
    // size it declares.
    void extractAesWithoutChecksum(const ZipEntry &entry, QIODevice &out,
                                   const std::function<bool(qint64)> &chunk);

    QString mPath;
    struct Handle;
    Handle *mZip = nullptr;
    QList<ZipEntry> mEntries;
};

} // namespace archive
