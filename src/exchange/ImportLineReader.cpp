/*
 * Cuts lines out of the device in 64 KiB chunks held in mBuffer, with mPos marking the first
 * unread byte. On its first call, next() skips a leading UTF-8 mark, then scans the buffer for CR
 * or LF, calling fill() for more whenever a line runs past what is buffered. fill() drops consumed
 * bytes before reading, so the buffer holds only unread bytes. position() and rewind() rely on
 * that, and rewind() discards the buffer so reading resumes exactly at the given offset.
 */
#include "exchange/ImportLineReader.h"

#include <QFile>
#include <QIODevice>

#include <stdexcept>

#include <sys/stat.h>

namespace exchange {

namespace {

constexpr qint64 ChunkBytes = 64 * 1024;

} // namespace

ImportLineReader::ImportLineReader(QIODevice &device, qsizetype maxLineBytes)
    : mDevice(device)
    , mMax(maxLineBytes)
{
}

bool ImportLineReader::isRegularFile(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

qint64 ImportLineReader::position() const
{
    // Unread buffered bytes are subtracted from the device's position: with the device at 65536, a
    // 65536-byte buffer and mPos 100, the next line starts at 100.
    return mDevice.pos() - (mBuffer.size() - mPos);
}

void ImportLineReader::rewind(qint64 position, qint64 number)
{
    if (!mDevice.seek(position))
        throw std::runtime_error("Unable to open import file.");
    mBuffer.clear();
    mPos = 0;
    mEnd = false;
    // Set so that a rewind into the middle of the file does not skip the mark check there as if at
    // the start.
    mStarted = true;
    mNumber = number - 1;
}

bool ImportLineReader::fill()
{
    if (mEnd)
        return false;
    if (mPos > 0) {
        mBuffer.remove(0, mPos);
        mPos = 0;
    }
    const qsizetype had = mBuffer.size();
    mBuffer.resize(had + ChunkBytes);
    const qint64 got = mDevice.read(mBuffer.data() + had, ChunkBytes);
    if (got < 0)
        throw std::runtime_error("Unable to open import file.");
    mBuffer.resize(had + got);
    if (got == 0) {
        mEnd = true;
        return false;
    }
    return true;
}

bool ImportLineReader::next(Line &line)
{
    line = Line();
    if (!mStarted) {
        mStarted = true;
        // A read may return fewer than three bytes, so it repeats until three are buffered or the
        // file ends.
        while (mBuffer.size() - mPos < 3 && fill()) { }
        if (mBuffer.mid(mPos, 3) == QByteArray("\xEF\xBB\xBF")) {
            mUtf8Mark = true;
            mPos += 3;
        }
    }
    if (mPos >= mBuffer.size() && !fill())
        return false;

    line.number = ++mNumber;
    for (;;) {
        // Look for the line's end in what is buffered.
        qsizetype i = mPos;
        const qsizetype n = mBuffer.size();
        const char *p = mBuffer.constData();
        while (i < n && p[i] != '\n' && p[i] != '\r')
            ++i;
        const qsizetype piece = i - mPos;
        if (!line.tooLong) {
            // Once too long, later pieces are skipped but mPos still advances, so the rest of the
            // line is consumed.
            if (line.bytes.size() + piece > mMax) {
                line.tooLong = true;
                line.bytes.clear();
                line.bytes.squeeze();
            } else {
                line.bytes.append(p + mPos, piece);
            }
        }
        mPos = i;
        if (i < n) {
            if (p[i] == '\n') {
                line.ending = "\n";
                ++mPos;
                return true;
            }
            // A CR: one more byte decides between CR LF and a lone CR.
            ++mPos;
            // The LF of a CR LF may lie in the next chunk; at the end of the file the CR stands
            // alone.
            if (mPos >= mBuffer.size())
                fill();
            if (mPos < mBuffer.size() && mBuffer.at(mPos) == '\n') {
                ++mPos;
                line.ending = "\r\n";
            } else {
                line.ending = "\r";
            }
            return true;
        }
        // No end is buffered yet: it reads on, and at the end of the file the pieces held form the
        // last line.
        if (!fill())
            return true; // the last line, without an end
    }
}

} // namespace exchange
