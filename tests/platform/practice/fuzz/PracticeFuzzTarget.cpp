// Feeds arbitrary bytes to the practice-table reader as a table file: it must either read
// the table or throw PracticeError, never crash or read outside the bytes.
#include "platform/practice/Practice.h"

#include <cstddef>
#include <cstdint>

namespace {

void readEveryField(practice::Table &t)
{
    for (t.first(); !t.eof(); t.next()) {
        for (int c = 0; c < t.columnCount(); ++c) {
            try {
                if (!t.isEmpty(c))
                    t.value(c);
                t.asText(c);
            } catch (const practice::PracticeError &) {
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        practice::Table t = practice::Table::fromBytes(bytes, QStringLiteral("fuzz.ADT"));
        readEveryField(t);
        if (t.columnCount() == 0)
            return 0;
        QStringList keys{t.column(0).name};
        if (t.columnCount() > 1)
            keys << t.column(t.columnCount() - 1).name;
        t.defineIndex(QStringLiteral("FUZZ"), keys);
        t.setIndex(QStringLiteral("FUZZ"));
        readEveryField(t);
        t.findNearest({QVariant()});
        t.last();
        if (!t.eof()) {
            const QVariant key = t.value(0);
            t.findKey({key.isValid() ? key : QVariant()});
        }
    } catch (const practice::PracticeError &) {
    }
    return 0;
}
