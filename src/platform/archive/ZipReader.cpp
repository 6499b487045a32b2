#include "platform/archive/ZipReader.h"

#include "platform/archive/ArchiveError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMessageAuthenticationCode>
#include <QScopeGuard>

#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace archive {

struct ZipReader::Handle
{
    zip_t *za = nullptr;
    QByteArray password; // kept alive while the archive is open
};

namespace {

// The AES form of WinZip, which 7-Zip writes too: the stored data is a salt (8, 12 or 16 bytes
// for 128, 192 or 256-bit keys), a 2-byte password verifier, the encrypted data and a 10-byte
// authentication code (HMAC-SHA1 of the encrypted data). The keys and the verifier come from the
// password and the salt, by PBKDF2-HMAC-SHA1 with 1000 rounds.
constexpr qint64 kAesVerifierSize = 2;
constexpr qint64 kAesCodeSize = 10;
constexpr int kAesRounds = 1000;

// The key length in bytes of an AES method; 0 for any other.
int aesKeyLength(zip_uint16_t method)
{
    switch (method) {
    case ZIP_EM_AES_128: return 16;
    case ZIP_EM_AES_192: return 24;
    case ZIP_EM_AES_256: return 32;
    default: return 0;
    }
}

ArchiveError::Kind kindOf(int code)
{
    switch (code) {
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_NOPASSWD: return ArchiveError::Kind::WrongPassword;
    case ZIP_ER_CANCELLED: return ArchiveError::Kind::Cancelled;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_COMPNOTSUPP: return ArchiveError::Kind::Unsupported;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_MULTIDISK: return ArchiveError::Kind::Damaged;
    default: return ArchiveError::Kind::Io;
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
    default: message = QStringLiteral("%1 could not be read (%2).").arg(file, cause);
    }
    if (!entry.isEmpty())
        message += QStringLiteral(" Entry: %1.").arg(entry);
    return ArchiveError(kind, message);
}

} // namespace

ZipReader::ZipReader(const QString &zipPath, const QString &password)
    : mPath(zipPath)
    , mZip(new Handle)
{
    if (!QFileInfo(zipPath).isFile()) {
        delete mZip;
        throw ArchiveError(
            ArchiveError::Kind::Io,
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
        e.aesKeyBytes = e.encrypted ? aesKeyLength(st.encryption_method) : 0;
        e.compressed = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE;
        e.storedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(st.comp_size) : 0;
        // The library takes a zero checksum of an AE-2 entry as a wrong one (it only allows it for
        // entries under 20 bytes) and reads every such entry of 7-Zip as damaged.
        e.aesWithoutChecksum = e.aesKeyBytes > 0 && (st.valid & ZIP_STAT_CRC) && st.crc == 0 && e.size >= 20;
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
    // content then fails its checksum. For such an entry that is the likelier cause. An AES entry's
    // password has passed its verifier and its authentication code before any of it is read.
    if (entry.encrypted && entry.aesKeyBytes == 0 && error.kind() == ArchiveError::Kind::Damaged)
        return ArchiveError(ArchiveError::Kind::WrongPassword,
                            QStringLiteral("The password for %1 is wrong, or the archive is damaged.")
                                .arg(QDir::toNativeSeparators(mPath)));
    return error;
}

namespace {

// An entry whose data is not as long as its directory says: the archive is damaged (or made to
// pass off a cut file as a whole one), never a file to put in place.
ArchiveError sizeMismatch(const QString &entryName, const QString &archivePath, qint64 declaredSize, bool longer)
{
    return ArchiveError(ArchiveError::Kind::Damaged,
                        QStringLiteral("%1 in %2 unpacks to %3 than the %4 bytes it declares; the archive is "
                                       "damaged.")
                            .arg(entryName, QDir::toNativeSeparators(archivePath),
                                 longer ? QStringLiteral("more") : QStringLiteral("fewer"))
                            .arg(declaredSize));
}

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
            throw sizeMismatch(entryName, archivePath, declaredSize, true);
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
            throw ArchiveError(
                ArchiveError::Kind::Cancelled,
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

namespace {

// PBKDF2 (RFC 8018) with HMAC-SHA1: `length` bytes of key material from a password and a salt.
QByteArray pbkdf2Sha1(const QByteArray &password, const QByteArray &salt, int length)
{
    QByteArray out;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha1, password);
    for (quint32 block = 1; out.size() < length; ++block) {
        const char index[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        mac.reset();
        mac.addData(salt);
        mac.addData(index, 4);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int round = 1; round < kAesRounds; ++round) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype i = 0; i < t.size(); ++i)
                t[i] = char(t[i] ^ u[i]);
        }
        out += t;
    }
    return out.left(length);
}

} // namespace

void ZipReader::verifyAuthentication(const ZipEntry &entry)
{
    // Checked here from the stored bytes, whatever the entry's compression and checksum: the
    // library checks the code only when a read decrypts to the very end, which a window over a
    // checksum-free entry never does, and a stored entry cannot be read whole without the
    // checksum comparison that such an entry fails.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(mZip->za, zip_uint64_t(entry.index), 0, &st) != 0)
        throw errorFor(mPath, zip_error_code_zip(zip_get_error(mZip->za)), entry.name);
    const int keyLength = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) ? aesKeyLength(st.encryption_method) : 0;
    if (keyLength == 0)
        return;
    if (mZip->password.isEmpty())
        throw errorFor(mPath, ZIP_ER_NOPASSWD, entry.name);
    const qint64 saltSize = keyLength / 2;
    const auto damaged = [&] {
        return ArchiveError(
            ArchiveError::Kind::Damaged,
            QStringLiteral("%1 in %2 is damaged: its authentication code does not match its contents.")
                .arg(entry.name, QDir::toNativeSeparators(mPath)));
    };

    zip_source_t *src = openSource(entry, ZIP_FL_ENCRYPTED, 0, -1);
    const auto release = qScopeGuard([src] { closeSource(src); });
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    QByteArray head;    // salt and verifier
    QByteArray pending; // the last bytes read: the code, once the data ends
    std::unique_ptr<QMessageAuthenticationCode> mac;
    qint64 total = 0;
    for (;;) {
        const zip_int64_t n = zip_source_read(src, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0) {
            // The library compares a stored entry's checksum and size even on this raw read,
            // against the encrypted bytes, which never match: once all the stored bytes have
            // come, that comparison is the end of the data, and the code below decides.
            const int code = zip_error_code_zip(zip_source_error(src));
            if ((code == ZIP_ER_CRC || code == ZIP_ER_INCONS) && (st.valid & ZIP_STAT_COMP_SIZE)
                && (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE
                && total == qint64(st.comp_size))
                break;
            throw readError(entry, code);
        }
        if (n == 0)
            break;
        total += n;
        QByteArrayView piece(buffer.constData(), n);
        if (!mac) {
            const qint64 need = saltSize + kAesVerifierSize - head.size();
            head += piece.first(qMin<qint64>(need, piece.size()));
            piece = piece.sliced(qMin<qint64>(need, piece.size()));
            if (head.size() < saltSize + kAesVerifierSize)
                continue;
            const QByteArray keys =
                pbkdf2Sha1(mZip->password, head.left(saltSize), int(2 * keyLength + kAesVerifierSize));
            if (keys.sliced(2 * keyLength) != head.sliced(saltSize))
                throw errorFor(mPath, ZIP_ER_WRONGPASSWD, entry.name);
            mac = std::make_unique<QMessageAuthenticationCode>(QCryptographicHash::Sha1,
                                                               keys.sliced(keyLength, keyLength));
        }
        pending += piece;
        if (pending.size() > kAesCodeSize) {
            mac->addData(pending.constData(), pending.size() - kAesCodeSize);
            pending.remove(0, pending.size() - kAesCodeSize);
        }
    }
    if (!mac || pending.size() != kAesCodeSize || mac->result().left(kAesCodeSize) != pending)
        throw damaged();
}

void ZipReader::extractAesWithoutChecksum(const ZipEntry &entry, QIODevice &out,
                                          const std::function<bool(qint64)> &chunk)
{
    const auto mismatch = [&](bool longer) { return sizeMismatch(entry.name, mPath, entry.size, longer); };
    if (!entry.compressed) {
        // A stored entry holds exactly its salt, verifier, contents and code: their length says
        // whether the size it declares is true, before any of it is written.
        const qint64 holds = entry.storedSize - entry.aesKeyBytes / 2 - kAesVerifierSize - kAesCodeSize;
        if (holds != entry.size)
            throw mismatch(holds > entry.size);
        // Two windows, since one over the whole entry would compare the missing checksum.
        const qint64 written = extractRange(entry, 0, entry.size - 1, out, 0, chunk);
        if (extractRange(entry, entry.size - 1, 1, out, written, chunk) != entry.size)
            throw mismatch(false);
        return;
    }
    // A compressed entry is decrypted by the library and unpacked here, to the end of its stream:
    // the library would unpack it only up to the size the entry declares, and a window would stop
    // there too, so an entry declaring less than it holds would come out cut and seem whole.
    zip_source_t *src = openSource(entry, 0, 0, -1); // the whole entry: decrypted, still packed
    const auto release = qScopeGuard([src] { closeSource(src); });
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw ArchiveError(ArchiveError::Kind::Io,
                           QStringLiteral("%1 could not be unpacked: out of memory.").arg(entry.name));
    const auto endStream = qScopeGuard([&z] { inflateEnd(&z); });
    const auto damaged = [&] {
        return ArchiveError(ArchiveError::Kind::Damaged,
                            QStringLiteral("%1 in %2 is damaged: its compressed data does not unpack.")
                                .arg(entry.name, QDir::toNativeSeparators(mPath)));
    };
    QByteArray packed(64 * 1024, Qt::Uninitialized);
    bool ended = false;
    std::optional<ArchiveError> failure;
    const auto read = [&](char *data, zip_uint64_t size) -> zip_int64_t {
        z.next_out = reinterpret_cast<Bytef *>(data);
        z.avail_out = uInt(size);
        while (z.avail_out > 0 && !ended) {
            if (z.avail_in == 0) {
                const zip_int64_t n = zip_source_read(src, packed.data(), zip_uint64_t(packed.size()));
                if (n <= 0) { // the packed data ends before its stream does
                    failure = n < 0 ? readError(entry, zip_error_code_zip(zip_source_error(src))) : damaged();
                    return -1;
                }
                z.next_in = reinterpret_cast<Bytef *>(packed.data());
                z.avail_in = uInt(n);
            }
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                ended = true;
            } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.avail_in == 0)) {
                failure = damaged();
                return -1;
            }
        }
        return zip_int64_t(size - z.avail_out);
    };
    const qint64 written = copyEntryData(
        read, [&] { return *failure; }, entry.name, mPath, out, 0, chunk, entry.size);
    if (written != entry.size)
        throw mismatch(false);
}

void ZipReader::extract(const ZipEntry &entry, QIODevice &out, const std::function<bool(qint64)> &chunk)
{
    // Checked here rather than left to the library, which does not tidy up after refusing a method.
    if (!entry.readable)
        throw errorFor(mPath, ZIP_ER_ENCRNOTSUPP, entry.name);
    // An AES entry is vouched for by its authentication code: nothing of it is written before
    // the code is found to match.
    if (entry.encrypted)
        verifyAuthentication(entry);
    if (entry.aesWithoutChecksum) {
        extractAesWithoutChecksum(entry, out, chunk);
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
        const qint64 written =
            copyEntryData([zf](char *data, zip_uint64_t size) { return zip_fread(zf, data, size); },
                          [&] { return readError(entry, zip_error_code_zip(zip_file_get_error(zf))); }, entry.name,
                          mPath, out, 0, chunk, entry.size);
        if (written != entry.size)
            throw sizeMismatch(entry.name, mPath, entry.size, false);
        release.dismiss();
    }
    // Closing compares the checksum of what was read.
    const int closed = zip_fclose(zf);
    if (closed != 0)
        throw readError(entry, closed);
}

} // namespace archive
