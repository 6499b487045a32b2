#pragma once

#include <QString>

#include <stdexcept>

namespace archive {

// Every failure of the archive layer. The message says what went wrong in words a user can act on.
class ArchiveError : public std::runtime_error
{
public:
    enum class Kind {
        Cancelled,     // the progress callback asked to stop
        WrongPassword, // missing or wrong password for an encrypted entry
        Damaged,       // not a zip archive, or its contents do not check out
        UnsafeEntry,   // an entry would land outside its folder, or is a link
        Unsupported,   // an encryption or compression method this program cannot read
        NothingToDo,   // no files to write or to extract
        TooLarge,      // the files would not fit in the free space
        Io,            // reading or writing a file of the disk failed
    };

    ArchiveError(Kind kind, const QString &message);

    Kind kind() const { return mKind; }
    QString message() const { return mMessage; }

private:
    Kind mKind;
    QString mMessage;
};

} // namespace archive
