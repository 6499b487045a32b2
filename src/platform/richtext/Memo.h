#pragma once

#include "platform/richtext/RtfReader.h"

#include <QByteArray>

#include <memory>

class QTextCursor;
class QTextDocument;

namespace richtext {

// Letters, notes, headers, footers, forms and agency texts as their memo fields hold
// them: RTF, or plain text for a memo that does not start with "{\rtf".
class Memo
{
public:
    // Replaces the document's content with the memo. Plain text memos are read as
    // UTF-8 when they are valid UTF-8, else as Windows-1252, and get the default page
    // and the editor's default font (Arial 11 pt).
    // Throws RtfError for RTF that cannot be read at all.
    static void load(const QByteArray &memo, QTextDocument *document);
    // The document as RTF, ready to store.
    static QByteArray save(const QTextDocument *document);
    // The document's text as the program's text files hold it: Windows-1252, each paragraph and
    // line ended by CR LF. Characters that code page cannot hold are left out and listed in
    // `unheld` (empty when every character was written).
    static QByteArray windowsText(const QTextDocument *document, QString *unheld);

    // A tab every half inch, as the letters of the library have it, unless a text says otherwise.
    static constexpr int DefaultTabTwips = 720;
    // Gives a document that no memo set up (a new letter) that tab distance.
    static void setDefaultTabs(QTextDocument *document);
    // Inserts a memo at the cursor keeping its formatting and pictures (a header,
    // master letter or footer joined into one letter). The page set-up of the
    // cursor's document is left as it is.
    static void insert(QTextCursor &cursor, const QByteArray &memo);

    // A memo read once for many documents (the letters of a batch all start as the same
    // text): each load() gives the document Memo::load gives. Throws RtfError as it does.
    class Prepared;
};

class Memo::Prepared
{
public:
    explicit Prepared(const QByteArray &memo);
    ~Prepared();
    Prepared(const Prepared &) = delete;
    Prepared &operator=(const Prepared &) = delete;
    void load(QTextDocument *document) const;

private:
    QByteArray mPlain; // a memo that is not RTF, loaded as it stands
    std::unique_ptr<const RtfReader::Parsed> mRtf;
};

inline void loadMemo(const QByteArray &memo, QTextDocument *document)
{
    Memo::load(memo, document);
}

} // namespace richtext
