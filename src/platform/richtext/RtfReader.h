#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

class QTextDocument;

namespace richtext {

// Reads RTF as written by common word processors into a QTextDocument: fonts,
// sizes, styles, colours, paragraph formats, tab stops, tables, page breaks,
// hyperlinks, pictures (original bytes kept) and the page set-up (kept on the
// document, see PageSetup). Lists come in as their literal bullets or numbers. A letter
// has no page headers or footers of its own: their text becomes its first and last paragraphs.
// Unknown destinations are skipped; linked objects, included files and OLE data are
// never followed: only the result text or picture a field or object carries is shown.
// Lengths in the document are in 1/96 inch (15 twips), as Qt's text layout expects.
class RtfReader
{
public:
    // Replaces the document's content. Throws RtfError when the data is not RTF or is
    // nested too deeply; damaged or truncated RTF gives what could be read.
    static void read(const QByteArray &rtf, QTextDocument *document);
    // The document properties the RTF names ({\*\userprops}), without reading its text into a
    // document; none for what is not RTF. Throws RtfError as read() does.
    static QHash<QString, QString> properties(const QByteArray &rtf);
    // True when the data starts like RTF ("{\rtf", leading blanks allowed).
    static bool looksLikeRtf(const QByteArray &data);

    // RTF read once and put into many documents, as a batch of letters that all start as the
    // same text needs it: each fill() gives the document read() would give, without reading
    // the text again.
    class Parsed
    {
    public:
        // Throws RtfError as read() does.
        explicit Parsed(const QByteArray &rtf);
        ~Parsed();
        Parsed(const Parsed &) = delete;
        Parsed &operator=(const Parsed &) = delete;
        // Replaces the document's content.
        void fill(QTextDocument *document) const;

    private:
        struct Impl;
        std::unique_ptr<Impl> d;
    };

    static constexpr int kMaxGroupDepth = 256;
};

} // namespace richtext
