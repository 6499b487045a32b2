#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ini {

// A file the program writes whole: a settings file, an export, a saved list, letter or report.
// It is written under a temporary name beside the target and put in place by a rename only once
// every byte is on disk, so that a full disk, a failed write or a crash leaves the old file as it
// was and never a cut one under its name. Every write, the flush to disk and the rename are
// checked; a failure keeps the reason in errorString() and removes the temporary file.
//
// (QSaveFile is not used for this: it puts a file in place even when its last buffered bytes
// could not be written, and a short write of a large block is no error to it.)
class WholeFile
{
public:
    explicit WholeFile(const QString &path);
    // A file neither committed nor kept aside is removed.
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    // Makes the temporary file. The new file gets the mode of the file it replaces, or the
    // usual mode for a new file.
    bool open();
    // Appends bytes; false once any write failed (nothing later is written).
    bool append(QByteArrayView bytes);
    // Puts the file in place over the target.
    bool commit();
    // Leaves the complete file under its temporary name, which is returned (empty on failure), for
    // the caller to put in place while this writer lives (it holds the file against clearStale).
    QString keepAside();
    // Why the last step failed: "the disk is full", a file past the system's size limit, or the
    // system's own words.
    QString errorString() const { return mError; }
    // The temporary file's name once open() made it, for a writer that fills it by name (a
    // printer); commit() still checks it to disk and puts it in place.
    QString tempPath() const;

    // Removes the temporary files that writers killed before their files were in place left in
    // a folder; those being written at this moment (by this or another workstation) stay.
    // Returns how many went.
    static int clearStale(const QString &folder);

    // Writes bytes as the whole of the file at path; false with the reason in *error.
    static bool write(const QString &path, QByteArrayView bytes, QString *error = nullptr);
    // The words for a system error number, with every kind of full disk told as one.
    static QString reasonOf(int code);
    // What a temporary file's name holds after the target's name, before six random characters.
    static QString tempInfix() { return QStringLiteral(".new-qmk-"); }

private:
    bool finish();
    bool close();
    bool fail(int code);

    QString mPath;
    QByteArray mTemp;
    int mFd = -1;
    bool mFailed = false;
    bool mDone = false;
    QString mError;
};

} // namespace ini
