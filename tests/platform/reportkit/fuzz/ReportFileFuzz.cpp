// Feeds arbitrary bytes to the report file reader: it must either give a
// recording or raise ReportError, never crash or read outside the input.
#include "platform/reportkit/ReportError.h"
#include "platform/reportkit/ReportFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        reportkit::ReportRecording rec = reportkit::ReportFile::fromBytes(bytes, QStringLiteral("fuzz.rpt"));
        // What was read must write back and read again to the same pages.
        QByteArray again = reportkit::ReportFile::toBytes(rec);
        if (!(reportkit::ReportFile::fromBytes(again, QStringLiteral("again.rpt")) == rec))
            __builtin_trap();
    } catch (const reportkit::ReportError &) {
    }
    return 0;
}
