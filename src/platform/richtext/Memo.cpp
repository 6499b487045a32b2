/*
 * Moves memo-field contents into and out of QTextDocuments. RTF goes through RtfReader and
 * RtfWriter, while plain memos are decoded here and given a default page, font and tab stops.
 * insert loads a memo into a scratch document and moves it, with its pictures, to a cursor in
 * another document. Prepared parses an RTF memo once so that repeated loads skip the parse.
 */
#include "platform/richtext/Memo.h"

#include "platform/richtext/DocumentProperties.h"
#include "platform/richtext/PageSetup.h"
#include "platform/richtext/RtfCharset.h"
#include "platform/richtext/Picture.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QFont>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

namespace richtext {

namespace {

QString plainText(const QByteArray &memo)
{
    // The decoder is stateless, so hasError reflects this memo alone. Any invalid UTF-8 sends the
    // whole memo to Windows-1252, or to Latin-1 when that codec is unavailable.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(memo);
    if (utf8.hasError()) {
        QStringDecoder cp1252("windows-1252");
        text = cp1252.isValid() ? cp1252(memo) : QString::fromLatin1(memo);
    }
    // dBASE memos may end in the end-of-file mark.
    while (text.endsWith(QChar(0x1A)))
        text.chop(1);
    // CR LF is replaced first and a lone CR after it, so "a\r\nb" gets one newline rather than
    // two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Pictures live in a document's resources; a fragment moved to another document
// needs them there too.
void copyPictures(const QTextDocument *from, QTextDocument *to)
{
    for (QTextBlock b = from->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            Picture::copy(from, to, f.toImageFormat().name());
        }
    }
}

} // namespace

void Memo::load(const QByteArray &memo, QTextDocument *document)
{
    if (RtfReader::looksLikeRtf(memo)) {
        RtfReader::read(memo, document);
        return;
    }
    // Everything is reset, so nothing from a memo loaded earlier into the same document survives.
    document->clear();
    document->setDocumentMargin(0);
    // A plain memo shows in the letter editor's default font.
    document->setDefaultFont(QFont(QStringLiteral("Arial"), 11));
    PageSetup().applyTo(document);
    setDefaultTabs(document);
    DocumentProperties::clear(document);
    document->setPlainText(plainText(memo));
    // Loading is not an edit: undo cannot bring back the earlier content, and the document starts
    // unmodified.
    document->clearUndoRedoStacks();
    document->setModified(false);
}

void Memo::setDefaultTabs(QTextDocument *document)
{
    QTextOption option = document->defaultTextOption();
    // 720 twips / 15 = 48 pixels, which is half an inch at 96 pixels per inch.
    option.setTabStopDistance(DefaultTabTwips / 15.0); // laid out at 96 pixels an inch
    document->setDefaultTextOption(option);
}

QByteArray Memo::windowsText(const QTextDocument *document, QString *unheld)
{
    QByteArray out;
    QString missing;
    const QString text = document->toPlainText();
    // One byte per character plus one more per newline, which becomes a CR LF pair.
    out.reserve(text.size() + text.count(QLatin1Char('\n')));
    for (QChar c : text) {
        if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            out += "\r\n";
            continue;
        }
        if (c == QChar::ObjectReplacementCharacter)
            continue; // a picture has no text
        // A negative result means the character has no Windows-1252 byte.
        const int b = c == QChar::Nbsp ? 0xA0 : RtfCharset::toCp1252(c.unicode());
        if (b < 0) {
            if (!missing.contains(c))
                missing += c;
            continue;
        }
        if (b < 0x20 && c != QLatin1Char('\t'))
            continue; // a control character is no text
        out += char(b);
    }
    if (!text.isEmpty())
        out += "\r\n"; // the last line is ended as every other
    if (unheld)
        *unheld = missing;
    return out;
}

QByteArray Memo::save(const QTextDocument *document)
{
    return RtfWriter::write(document);
}

void Memo::insert(QTextCursor &cursor, const QByteArray &memo)
{
    QTextDocument *target = cursor.document();
    if (!target)
        return;
    QTextDocument source;
    source.setDefaultFont(target->defaultFont());
    load(memo, &source);
    // Copied before the insert, because the fragment's images refer to resource names held by the
    // source document.
    copyPictures(&source, target);
    cursor.insertFragment(QTextDocumentFragment(&source));
}

Memo::Prepared::Prepared(const QByteArray &memo)
{
    // Only RTF is parsed ahead of time; a plain memo is kept as bytes and decoded by Memo::load on
    // each call.
    if (RtfReader::looksLikeRtf(memo))
        mRtf = std::make_unique<const RtfReader::Parsed>(memo);
    else
        mPlain = memo;
}

Memo::Prepared::~Prepared() = default;

void Memo::Prepared::load(QTextDocument *document) const
{
    if (mRtf)
        mRtf->fill(document);
    else
        Memo::load(mPlain, document);
}

} // namespace richtext
