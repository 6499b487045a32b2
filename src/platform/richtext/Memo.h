#pragma once

#include <QByteArray>

class QTextCursor;
class QTextDocument;

namespace richtext {

// Letters, notes, headers, footers, forms and agency texts as their memo fields hold
// them: RTF, or plain text for a memo that does not start with "{\rtf".
class Memo
{
public:
    // Replaces the document's content with the memo. Plain text memos are read as
    // UTF-8 when they are valid UTF-8, else as Windows-1252, and get the default page.
    // Throws RtfError for RTF that cannot be read at all.
    static void load(const QByteArray &memo, QTextDocument *document);
    // The document as RTF, ready to store.
    static QByteArray save(const QTextDocument *document);
    // Inserts a memo at the cursor keeping its formatting and pictures (a header,
    // master letter or footer joined into one letter). The page set-up of the
    // cursor's document is left as it is.
    static void insert(QTextCursor &cursor, const QByteArray &memo);
};

inline void loadMemo(const QByteArray &memo, QTextDocument *document) { Memo::load(memo, document); }

} // namespace richtext
