// Feeds arbitrary bytes to the report file reader: it must either give a
// recording or raise ReportError, never crash or read outside the input.
#include "platform/reportkit/ReportError.h"
#include "platform/reportkit/ReportFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using reportkit::ReportFile;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // Once as the program reads, once past the checksums so that mutated
    // inputs reach the checks of counts, offsets and values.
    for (ReportFile::Checksums checks : {ReportFile::Checksums::Verify, ReportFile::Checksums::Skip}) {
        try {
            reportkit::ReportRecording rec = ReportFile::fromBytes(bytes, QStringLiteral("fuzz.rpt"), checks);
            // What was read must write back and read again to the same pages.
            QByteArray again = ReportFile::toBytes(rec);
            if (!(ReportFile::fromBytes(again, QStringLiteral("again.rpt")) == rec))
                __builtin_trap();
        } catch (const reportkit::ReportError &) {
        }
    }
    return 0;
}
