#include "platform/archive/ZipWriter.h"

#include "platform/archive/ArchiveError.h"
#include "platform/archive/OwnedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace archive {

namespace {

// What all sources of one archive share: the running counts and the abort request.
struct WriteState
{
    ZipProgress progress;
    ProgressCallback callback;
    bool cancelled = false;
    QString failedFile;

    bool report()
    {
        if (cancelled)
            return false;
        if (callback && !callback(progress))
            cancelled = true;
        return !cancelled;
    }
};

// A libzip source that reads one file of the disk in chunks, counting what it reads and asking
// the caller between chunks whether to go on; so the window stays live and an abort takes
// effect within one chunk.
struct FileSource
{
    QString path;
    QString entryName;
    qint64 size = 0;
    time_t mtime = 0;
    QFile file;
    zip_error_t error;
    WriteState *state = nullptr;

    FileSource() { zip_error_init(&error); }
    ~FileSource() { zip_error_fini(&error); }
};

zip_int64_t fileSourceCallback(void *userdata, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto *src = static_cast<FileSource *>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        src->file.setFileName(src->path);
        if (!src->file.open(QIODevice::ReadOnly)) {
            src->state->failedFile = src->path;
            zip_error_set(&src->error, ZIP_ER_OPEN, errno);
            return -1;
        }
        src->state->progress.currentFile = src->entryName;
        if (!src->state->report()) {
            zip_error_set(&src->error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 n = src->file.read(static_cast<char *>(data), qint64(qMin<zip_uint64_t>(len, 1 << 20)));
        if (n < 0) {
            src->state->failedFile = src->path;
            zip_error_set(&src->error, ZIP_ER_READ, EIO);
            return -1;
        }
        ZipProgress &p = src->state->progress;
        p.bytesDone += n;
        p.bytesTotal = qMax(p.bytesTotal, p.bytesDone); // a file that grew while it was read
        if (!src->state->report()) {
            zip_error_set(&src->error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        src->file.close();
        if (src->state->progress.filesDone < src->state->progress.filesTotal)
            ++src->state->progress.filesDone;
        src->state->report();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        st->size = zip_uint64_t(src->size);
        st->mtime = src->mtime;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&src->error, data, len);
    case ZIP_SOURCE_FREE: delete src; return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: zip_error_set(&src->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

// libzip's words, but a full disk or a file past the system's size limit in the program's own.
QString zipErrorText(zip_error_t *error)
{
    if (zip_error_system_type(error) == ZIP_ET_SYS) {
        const int code = zip_error_code_system(error);
        if (code == ENOSPC || code == EDQUOT)
            return QStringLiteral("the disk is full");
        if (code == EFBIG)
            return QStringLiteral("the file would be larger than this system allows");
    }
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

const QString WorkPrefix = QStringLiteral(".qmk-zip-");

[[noreturn]] void failWrite(const QString &zipPath, const QString &cause)
{
    throw ArchiveError(
        ArchiveError::Kind::Io,
        QStringLiteral("The archive %1 could not be written: %2.").arg(QDir::toNativeSeparators(zipPath), cause));
}

} // namespace

QStringList ZipWriter::write(const QString &zipPath, const QList<ZipInput> &inputs, const Options &options,
                             const ProgressCallback &progress)
{
    WriteState state;
    state.callback = progress;

    // Inputs that cannot be opened now are left out, as files held by someone else are.
    QStringList skipped;
    QList<ZipInput> readable;
    for (const ZipInput &in : inputs) {
        QFile f(in.sourcePath);
        if (QFileInfo(in.sourcePath).isFile() && f.open(QIODevice::ReadOnly)) {
            readable << in;
            state.progress.bytesTotal += f.size();
        } else {
            skipped << in.sourcePath;
        }
    }
    if (readable.isEmpty())
        throw ArchiveError(ArchiveError::Kind::NothingToDo,
                           QStringLiteral("There are no files to put into the archive."));
    state.progress.filesTotal = int(readable.size());

    // The archive is built in a work folder of its own beside zipPath, where libzip keeps its
    // temporary file too: a process killed while writing leaves only that folder, which the
    // next write into the folder (or the next start, for the data folder) clears.
    const QString folder = QFileInfo(zipPath).absolutePath();
    clearStale(folder);
    OwnedFolder work(folder, WorkPrefix);
    const QString building = work.filePath(QStringLiteral("archive.zip"));
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(building).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const QString cause = zipErrorText(&ze);
        zip_error_fini(&ze);
        failWrite(zipPath, cause);
    }
    // Until zip_close succeeds nothing is written; discarding leaves zipPath untouched.
    auto discard = [&]() { zip_discard(za); };

    for (const ZipInput &in : readable) {
        auto *src = new FileSource;
        src->path = in.sourcePath;
        src->entryName = in.entryName;
        const QFileInfo info(in.sourcePath);
        src->size = info.size();
        src->mtime = time_t(info.lastModified().toSecsSinceEpoch());
        src->state = &state;
        zip_source_t *zs = zip_source_function(za, fileSourceCallback, src);
        if (!zs) {
            delete src;
            const QString cause = zipErrorText(zip_get_error(za));
            discard();
            failWrite(zipPath, cause);
        }
        const zip_int64_t idx =
            zip_file_add(za, in.entryName.toUtf8().constData(), zs, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(zs);
            const QString cause = zipErrorText(zip_get_error(za));
            discard();
            failWrite(zipPath, cause);
        }
        bool ok =
            zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, zip_uint32_t(options.compressionLevel))
            == 0;
        if (ok && !options.password.isEmpty())
            ok = zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_AES_256,
                                         options.password.toUtf8().constData())
                == 0;
        if (!ok) {
            const QString cause = zipErrorText(zip_get_error(za));
            discard();
            failWrite(zipPath, cause);
        }
    }

    if (zip_close(za) != 0) {
        const QString cause = zipErrorText(zip_get_error(za));
        discard();
        if (state.cancelled)
            throw ArchiveError(ArchiveError::Kind::Cancelled,
                               QStringLiteral("The archive was not written: the process was aborted."));
        if (!state.failedFile.isEmpty())
            failWrite(zipPath,
                      QStringLiteral("%1 could not be read").arg(QDir::toNativeSeparators(state.failedFile)));
        failWrite(zipPath, cause);
    }
    if (std::rename(QFile::encodeName(building).constData(), QFile::encodeName(zipPath).constData()) != 0)
        failWrite(zipPath, QString::fromLocal8Bit(std::strerror(errno)));
    return skipped;
}

void ZipWriter::clearStale(const QString &folder)
{
    OwnedFolder::clearStale(folder, WorkPrefix);
}

} // namespace archive
