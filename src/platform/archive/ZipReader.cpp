#include "platform/archive/ZipReader.h"

#include "platform/archive/ArchiveError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QScopeGuard>

#include <zip.h>

#include <cerrno>
#include <sys/stat.h>

namespace archive {

struct ZipReader::Handle
{
    zip_t *za = nullptr;
    QByteArray password; // kept alive while the archive is open
};

namespace {

ArchiveError::Kind kindOf(int code)
{
    switch (code) {
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_NOPASSWD:
        return ArchiveError::Kind::WrongPassword;
    case ZIP_ER_CANCELLED:
        return ArchiveError::Kind::Cancelled;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_COMPNOTSUPP:
        return ArchiveError::Kind::Unsupported;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_MULTIDISK:
        return ArchiveError::Kind::Damaged;
    default:
        return ArchiveError::Kind::Io;
    }
}

// The error for a libzip error code, in the user's words.
ArchiveError errorFor(const QString &zipPath, int code, const QString &entry = QString())
{
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    const QString cause = QString::fromLocal8Bit(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    const ArchiveError::Kind kind = kindOf(code);
    const QString file = QDir::toNativeSeparators(zipPath);
    QString message;
    switch (kind) {
    case ArchiveError::Kind::WrongPassword:
        message = QStringLiteral("The password for %1 is missing or wrong.").arg(file);
        break;
    case ArchiveError::Kind::Damaged:
        message = QStringLiteral("%1 is not a readable zip archive or is damaged (%2).").arg(file, cause);
        break;
    case ArchiveError::Kind::Unsupported:
        message = QStringLiteral("%1 uses a compression or encryption method this program cannot read.").arg(file);
        break;
    case ArchiveError::Kind::Cancelled:
        return ArchiveError(kind, QStringLiteral("Reading %1 was aborted.").arg(file));
    default:
        message = QStringLiteral("%1 could not be read (%2).").arg(file, cause);
    }
    if (!entry.isEmpty())
        message += QStringLiteral(" Entry: %1.").arg(entry);
    return ArchiveError(kind, message);
}

} // namespace

ZipReader::ZipReader(const QString &zipPath, const QString &password) : mPath(zipPath), mZip(new Handle)
{
    if (!QFileInfo(zipPath).isFile()) {
        delete mZip;
        throw ArchiveError(ArchiveError::Kind::Io,
                           QStringLiteral("The archive %1 does not exist.").arg(QDir::toNativeSeparators(zipPath)));
    }
    int err = 0;
    mZip->za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!mZip->za) {
        delete mZip;
        mZip = nullptr;
        throw errorFor(zipPath, err);
    }
    if (!password.isEmpty()) {
        mZip->password = password.toUtf8();
        zip_set_default_password(mZip->za, mZip->password.constData());
    }
    const zip_int64_t count = zip_get_num_entries(mZip->za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(mZip->za, zip_uint64_t(i), 0, &st) != 0) {
            const int code = zip_error_code_zip(zip_get_error(mZip->za));
            zip_discard(mZip->za);
            delete mZip;
            mZip = nullptr;
            throw errorFor(zipPath, code);
        }
        ZipEntry e;
        e.index = i;
        e.name = QString::fromUtf8(st.name ? st.name : "");
        e.size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        e.folder = e.name.endsWith(QLatin1Char('/')) || e.name.endsWith(QLatin1Char('\\'));
        e.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        if (e.encrypted && !zip_encryption_method_supported(st.encryption_method, 0))
            e.readable = false;
        if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
            e.readable = false;
        const bool aes = e.encrypted
                         && (st.encryption_method == ZIP_EM_AES_128 || st.encryption_method == ZIP_EM_AES_192
                             || st.encryption_method == ZIP_EM_AES_256);
        // The library takes a zero checksum of an AE-2 entry as a wrong one (it only allows it for
        // entries under 20 bytes) and reads every such entry of 7-Zip as damaged.
        e.aesWithoutChecksum = aes && (st.valid & ZIP_STAT_CRC) && st.crc == 0 && e.size >= 20;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(mZip->za, zip_uint64_t(i), 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX)
            e.link = ((attributes >> 16) & S_IFMT) == S_IFLNK;
        mEntries << e;
    }
}

ZipReader::~ZipReader()
{
    if (mZip) {
        if (mZip->za)
            zip_discard(mZip->za);
        delete mZip;
    }
}

ArchiveError ZipReader::readError(const ZipEntry &entry, int code) const
{
    ArchiveError error = errorFor(mPath, code, entry.name);
    // Traditional zip encryption lets about one wrong password in 256 past its check; the wrong
    // content then fails its checksum. For an encrypted entry that is the likelier cause.
    if (entry.encrypted && error.kind() == ArchiveError::Kind::Damaged)
        return ArchiveError(ArchiveError::Kind::WrongPassword,
                            QStringLiteral("The password for %1 is wrong, or the archive is damaged.")
                                .arg(QDir::toNativeSeparators(mPath)));
    return error;
}

namespace {

// Copies an entry's data from `read` to `out` in blocks, counting on from `written`, and asks
// `chunk` whether to go on after each block. `readFailure` is the error of a failed read.
qint64 copyEntryData(const std::function<zip_int64_t(char *, zip_uint64_t)> &read,
                     const std::function<ArchiveError()> &readFailure, const QString &entryName,
                     const QString &archivePath, QIODevice &out, qint64 written,
                     const std::function<bool(qint64)> &chunk, qint64 declaredSize)
{
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t n = read(buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0)
            throw readFailure();
        if (n == 0)
            return written;
        // An entry that unpacks to more than its directory declares is damaged or hostile: it
        // stops here, before more of it is written.
        if (declaredSize >= 0 && written + n > declaredSize)
            throw ArchiveError(ArchiveError::Kind::Damaged,
                               QStringLiteral("%1 in %2 unpacks to more than the %3 bytes it declares; the archive is "
                                              "damaged.")
                                   .arg(entryName, QDir::toNativeSeparators(archivePath))
                                   .arg(declaredSize));
        if (out.write(buffer.constData(), n) != n) {
            // Qt reports a full disk as an unknown error; the system's own code says which.
            const bool full = errno == ENOSPC || errno == EDQUOT;
            if (full)
                errno = ENOSPC; // callers tell a full disk by it
            throw ArchiveError(ArchiveError::Kind::Io,
                               QStringLiteral("%1 could not be written: %2.")
                                   .arg(entryName, full ? QStringLiteral("the disk is full") : out.errorString()));
        }
        written += n;
        if (chunk && !chunk(written))
            throw ArchiveError(ArchiveError::Kind::Cancelled,
                               QStringLiteral("Reading %1 was aborted.").arg(QDir::toNativeSeparators(archivePath)));
    }
}

} // namespace

zip_source *ZipReader::openSource(const ZipEntry &entry, unsigned flags, qint64 start, qint64 length) const
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    zip_source_t *src = zip_source_zip(mZip->za, mZip->za, zip_uint64_t(entry.index), zip_flags_t(flags),
                                       zip_uint64_t(start), length);
#pragma GCC diagnostic pop
    if (!src)
        throw errorFor(mPath, zip_error_code_zip(zip_get_error(mZip->za)), entry.name);
    if (zip_source_open(src) < 0) {
        const int code = zip_error_code_zip(zip_source_error(src));
        zip_source_free(src);
        throw readError(entry, code);
    }
    return src;
}

void ZipReader::closeSource(zip_source *src)
{
    // Closing keeps errno, by which callers tell a full disk.
    const int saved = errno;
    zip_source_close(src);
    zip_source_free(src);
    errno = saved;
}

// Reads part of an entry through a window, which the library reads without comparing checksums
// (the data is still decrypted, its password checked and its compressed stream checked).
qint64 ZipReader::extractRange(const ZipEntry &entry, qint64 start, qint64 length, QIODevice &out, qint64 written,
                               const std::function<bool(qint64)> &chunk)
{
    zip_source_t *src = openSource(entry, 0, start, length);
    const auto release = qScopeGuard([src] { closeSource(src); });
    return copyEntryData([src](char *data, zip_uint64_t size) { return zip_source_read(src, data, size); },
                         [&] { return readError(entry, zip_error_code_zip(zip_source_error(src))); }, entry.name,
                         mPath, out, written, chunk, entry.size);
}

void ZipReader::verifyAuthentication(const ZipEntry &entry)
{
    // The decryption checks the code once it is asked for more after the last byte. A compressed
    // entry is read as its stored data, which its decompression would stop short of.
    // TODO(stored entries): the library adds its checksum comparison to every whole read of a
    // stored entry and stops a window before the end, so their code is not checked yet.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(mZip->za, zip_uint64_t(entry.index), 0, &st) != 0 || !(st.valid & ZIP_STAT_COMP_METHOD)
        || st.comp_method == ZIP_CM_STORE)
        return;
    zip_source_t *src = openSource(entry, ZIP_FL_COMPRESSED, 0, -1);
    const auto release = qScopeGuard([src] { closeSource(src); });
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t n = zip_source_read(src, buffer.data(), zip_uint64_t(buffer.size()));
        if (n == 0)
            return;
        if (n < 0) {
            const int code = zip_error_code_zip(zip_source_error(src));
            if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD)
                throw errorFor(mPath, code, entry.name);
            throw ArchiveError(ArchiveError::Kind::Damaged,
                               QStringLiteral("%1 in %2 is damaged: its authentication code does not match its "
                                              "contents.")
                                   .arg(entry.name, QDir::toNativeSeparators(mPath)));
        }
    }
}

void ZipReader::extract(const ZipEntry &entry, QIODevice &out, const std::function<bool(qint64)> &chunk)
{
    // Checked here rather than left to the library, which does not tidy up after refusing a method.
    if (!entry.readable)
        throw errorFor(mPath, ZIP_ER_ENCRNOTSUPP, entry.name);
    if (entry.aesWithoutChecksum) {
        // Such an entry is vouched for by its authentication code alone, which the library checks
        // only when it decrypts the stored data to its end: that is done first, on its own.
        verifyAuthentication(entry);
        // Two windows, since one over the whole entry would compare the checksum after all.
        const qint64 written = extractRange(entry, 0, entry.size - 1, out, 0, chunk);
        if (extractRange(entry, entry.size - 1, 1, out, written, chunk) != entry.size)
            throw errorFor(mPath, ZIP_ER_INCONS, entry.name);
        return;
    }
    zip_file_t *zf = zip_fopen_index(mZip->za, zip_uint64_t(entry.index), 0);
    if (!zf)
        throw errorFor(mPath, zip_error_code_zip(zip_get_error(mZip->za)), entry.name);
    {
        auto release = qScopeGuard([zf] {
            const int saved = errno;
            zip_fclose(zf);
            errno = saved;
        });
        copyEntryData([zf](char *data, zip_uint64_t size) { return zip_fread(zf, data, size); },
                      [&] { return readError(entry, zip_error_code_zip(zip_file_get_error(zf))); }, entry.name, mPath,
                      out, 0, chunk, entry.size);
        release.dismiss();
    }
    // Closing compares the checksum of what was read.
    const int closed = zip_fclose(zf);
    if (closed != 0)
        throw readError(entry, closed);
}

} // namespace archive
