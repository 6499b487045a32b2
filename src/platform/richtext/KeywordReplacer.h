#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTextDocument;

namespace richtext {

// Merge keywords "[~" + caption + "~]" in a letter, replaced in the document model
// (never in RTF source) in one pass over the original text: a value that itself
// looks like a keyword, or holds braces or backslashes, stays text.
//
// A value is inserted as plain text in the keyword's own character format (that of
// its "[" ). Line breaks in a value (CR LF, CR, LF) become line breaks inside the
// paragraph (QChar::LineSeparator), so that a keyword keeps its paragraph format
// and its table cell; plain-text views see them as new lines. An empty value removes
// the keyword; an unknown caption (lookup gives nothing) leaves it as it stands.
//
// The replacement cannot be undone (undo is switched off while it runs, which also
// clears the undo history: undo must not bring keywords back) and leaves the
// document's modified flag as it was, so a merged letter does not ask to be saved.
class KeywordReplacer
{
public:
    using Lookup = std::function<std::optional<QString>(const QString &caption)>;

    // Returns the number of keywords replaced.
    static int replace(QTextDocument *document, const Lookup &lookup);
    // The captions used in the document, each once, in order of first use.
    static QStringList captions(const QTextDocument *document);
    // The token of a caption: "[~" + caption + "~]".
    static QString token(const QString &caption);
};

} // namespace richtext
