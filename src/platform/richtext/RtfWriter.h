#pragma once

#include <QByteArray>

class QTextDocument;

namespace richtext {

// Writes a QTextDocument as RTF that common word processors open with the same
// look: font and colour tables, character and paragraph formats, tab stops, tables,
// page breaks, the page set-up, hyperlinks as HYPERLINK fields and pictures (their
// original bytes when the reader kept them, else PNG). The output depends only on
// the document, so the same document always gives the same bytes.
class RtfWriter
{
public:
    static QByteArray write(const QTextDocument *document);
};

} // namespace richtext
