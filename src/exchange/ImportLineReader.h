#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace exchange {

// Reads the lines of an import file in pieces, whatever ends them: CR LF, LF or a lone CR. A
// line longer than the limit is not kept: it is read to its end without being held in memory
// and reported as too long, so that a huge file without line breaks cannot exhaust memory.
class ImportLineReader
{
public:
    // Far above any real record (84 values of at most a few hundred characters, or a note).
    static constexpr qsizetype DefaultMaxLineBytes = 1 << 20;

    struct Line
    {
        QByteArray bytes;  // without its end; empty when tooLong
        QByteArray ending; // "\r\n", "\n", "\r", or empty for a last line without one
        qint64 number = 0; // from 1
        bool tooLong = false;
    };

    explicit ImportLineReader(QIODevice &device, qsizetype maxLineBytes = DefaultMaxLineBytes);

    // The next line; false at the end of the file. Throws std::runtime_error when the file
    // cannot be read.
    bool next(Line &line);
    // Whether the file began with the UTF-8 byte-order mark (which the first line does not hold).
    bool startsWithUtf8Mark() const { return mUtf8Mark; }
    qsizetype maxLineBytes() const { return mMax; }

    // Where the next line starts, and its number: to come back to it with rewind().
    qint64 position() const;
    qint64 nextNumber() const { return mNumber + 1; }
    // Reads on from a position given by position(), the line there numbered number.
    void rewind(qint64 position, qint64 number);

    // Only a regular file is read: a pipe, a device or a folder named as the import file could
    // block the program or never end.
    static bool isRegularFile(const QString &path);

private:
    bool fill();

    QIODevice &mDevice;
    qsizetype mMax;
    QByteArray mBuffer;
    qsizetype mPos = 0;
    bool mEnd = false;
    bool mStarted = false;
    bool mUtf8Mark = false;
    qint64 mNumber = 0;
};

} // namespace exchange
