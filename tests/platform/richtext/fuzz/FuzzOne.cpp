/*
 * Loads one input as a memo and quietly drops it when loading reports an RtfError. Whatever did
 * load is written to RTF and read again outside any try, so an RtfError there escapes to the
 * caller as a fault.
 */
#include "FuzzOne.h"

#include "platform/richtext/Memo.h"
#include "platform/richtext/RtfError.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QByteArray>
#include <QTextDocument>

namespace richtexttest {

void fuzzOne(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument doc;
    try {
        richtext::loadMemo(input, &doc);
    } catch (const richtext::RtfError &) {
        return;
    }
    const QByteArray written = richtext::RtfWriter::write(&doc);
    QTextDocument again;
    richtext::RtfReader::read(written, &again); // our own output must always read
}

} // namespace richtexttest
