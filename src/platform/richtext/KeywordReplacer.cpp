#include "platform/richtext/KeywordReplacer.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace richtext {

namespace {

const QLatin1String kOpen("[~");
const QLatin1String kClose("~]");

struct Match
{
    int start = 0;  // document position of "["
    int length = 0; // of the whole token
    QString caption;
};

// Every token of a block, left to right. A caption never spans paragraphs. After a
// "[~" whose caption turns out unknown the search goes on right after that "[~", so
// that "[~[~Patient Name~]" still finds the inner token.
template <typename Accept> void scanBlock(const QTextBlock &block, Accept accept)
{
    const QString text = block.text();
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(kOpen, from);
        if (open < 0)
            return;
        const qsizetype close = text.indexOf(kClose, open + 2);
        if (close < 0)
            return;
        Match m;
        m.start = block.position() + int(open);
        m.length = int(close + 2 - open);
        m.caption = text.mid(open + 2, close - open - 2);
        from = accept(m) ? close + 2 : open + 1;
    }
}

QString plainValue(QString value)
{
    value.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    for (QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::ParagraphSeparator)})
        value.replace(c, QChar::LineSeparator);
    // Characters that mean structure inside a QTextDocument would break it.
    for (QChar c : {QChar(0xFDD0), QChar(0xFDD1), QChar(QChar::ObjectReplacementCharacter)})
        value.replace(c, QChar(0xFFFD));
    return value;
}

} // namespace

QString KeywordReplacer::token(const QString &caption)
{
    return kOpen + caption + kClose;
}

int KeywordReplacer::replace(QTextDocument *document, const Lookup &lookup)
{
    if (!document)
        return 0;
    struct Replacement
    {
        Match match;
        QString value;
    };
    QList<Replacement> todo;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        scanBlock(b, [&](const Match &m) {
            std::optional<QString> value = lookup(m.caption);
            if (!value)
                return false;
            todo.append({m, plainValue(*value)});
            return true;
        });
    }
    if (todo.isEmpty())
        return 0;

    const bool wasModified = document->isModified();
    const bool undoWasOn = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // From the end back, so that earlier positions stay valid; every value is
    // inserted once and never searched again.
    for (qsizetype i = todo.size() - 1; i >= 0; --i) {
        const Replacement &r = todo[i];
        cursor.setPosition(r.match.start + 1);
        const QTextCharFormat format = cursor.charFormat(); // the format of the "["
        cursor.setPosition(r.match.start);
        cursor.setPosition(r.match.start + r.match.length, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (!r.value.isEmpty())
            cursor.insertText(r.value, format);
    }
    cursor.endEditBlock();
    document->setUndoRedoEnabled(undoWasOn);
    document->setModified(wasModified);
    return int(todo.size());
}

QStringList KeywordReplacer::captions(const QTextDocument *document)
{
    QStringList out;
    if (!document)
        return out;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        scanBlock(b, [&](const Match &m) {
            if (m.caption.contains(kOpen))
                return false; // "[~x [~y~]": the caption is the inner one
            if (!out.contains(m.caption))
                out.append(m.caption);
            return true;
        });
    }
    return out;
}

} // namespace richtext
