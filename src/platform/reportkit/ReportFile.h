#pragma once

#include "platform/reportkit/ReportRecording.h"

#include <QByteArray>
#include <QString>

namespace reportkit {

// The report file: a recording kept on disk for the report viewer.
//
// Layout (little-endian): the signature "QMKREPT" 0x1A, a format version, a
// CRC-32 of the header, paper size and orientation, title, the font table and
// a page table giving each page's offset, length and CRC-32; then the pages,
// each with its rectangles, lines and text runs. A page can be read on its
// own through the table.
//
// Writing goes to a temporary file renamed into place only when complete, so
// a failed write leaves the previous report as it was. Reading checks every
// count, offset and checksum against the file: a damaged or truncated file
// raises ReportError naming the file and the damage.
class ReportFile
{
public:
    static constexpr quint16 kVersion = 1;

    static void write(const ReportRecording &recording, const QString &path);
    static ReportRecording read(const QString &path);

    static QByteArray toBytes(const ReportRecording &recording);
    // name is used in messages only. The fuzz test skips the checksums to
    // reach the structure checks behind them; the program always verifies.
    enum class Checksums { Verify, Skip };
    static ReportRecording fromBytes(const QByteArray &bytes, const QString &name,
                                     Checksums checksums = Checksums::Verify);
};

} // namespace reportkit
