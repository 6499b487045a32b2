/*
 * Builds the letter file of one state and its contents list. startCombined clears a document and
 * gives it the page. build then walks the letters cursor from first to eof and keeps the rows
 * whose MISCSTR1 passes takes. It composes each kept letter between the header and footer, appends
 * it at the end of the combined document and collects a contents line naming the letter's
 * category. write saves the document and the contents lines as two files in a folder. build leaves
 * the letters cursor at eof and moves the categories cursor by findKey, so callers must reposition
 * both cursors afterwards if they need them.
 */
#include "letters/MakeLetters.h"

#include "core/LetterComposer.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/Memo.h"
#include "platform/richtext/PageSetup.h"
#include "platform/richtext/RtfCharset.h"
#include "platform/ini/WholeFile.h"

#include <QDir>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <stdexcept>

namespace letters {

const QString MakeLetters::LettersFileName = QStringLiteral("QMKLetters.rtf");
const QString MakeLetters::ContentsFileName = QStringLiteral("QMKContents.rtf");

// For example, takes("TX", "CA") is false, takes("FED", "CA") is true, and takes("TX", "") is true
// because an empty state takes every letter.
bool MakeLetters::takes(const QString &letterState, const QString &state)
{
    return state.isEmpty() || letterState == state || letterState == QStringLiteral("FED");
}

QString MakeLetters::contentsLine(const QString &categoryDescription, const QString &letterName)
{
    // The line is cut to MaxContentsLine (255) characters, so a very long category or letter name
    // loses its tail rather than being rejected.
    return (QStringLiteral("Category: ") + categoryDescription + QStringLiteral("   Letter: ") + letterName)
        .left(MaxContentsLine);
}

void MakeLetters::startCombined(QTextDocument *combined)
{
    // Anything already in the document is discarded before the font and page are set, so a reused
    // document starts empty.
    combined->clear();
    combined->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    richtext::PageSetup page; // US Letter, 1880 twips at the sides, 1440 top and bottom
    page.applyTo(combined);
}

MakeLetters::Result MakeLetters::build(dbf::Table &letters, dbf::Table &categories, const QByteArray &header,
                                       const QByteArray &footer, const QString &state, QTextDocument *combined,
                                       const std::function<void(const dbf::Table &)> &onLetter)
{
    Result result;
    QTextCursor out(combined);
    out.movePosition(QTextCursor::End);
    // first comes from the document itself. So a build that appends to a document already holding
    // letters puts a page break before its first letter too, while a fresh document does not open
    // with a blank page.
    bool first = combined->isEmpty();
    for (letters.first(); !letters.eof(); letters.next()) {
        if (!takes(letters.text(QStringLiteral("MISCSTR1")), state))
            continue;
        // The callback runs before the letter is composed, while the letters cursor is still on
        // that row.
        if (onLetter)
            onLetter(letters);
        QTextDocument letter;
        // The combined file keeps its own page, so the letter keeps the margins it came with.
        qmk::LetterComposer::composeKeepingPage(&letter, header, letters.memoBytes(QStringLiteral("LETTER")),
                                                footer);
        if (!first) {
            // Each letter starts a page of its own.
            QTextBlockFormat pageStart;
            pageStart.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            // The break is carried by a new empty block placed ahead of the letter, so the
            // letter's own first paragraph keeps its format.
            out.insertBlock(pageStart);
        }
        // The composed letter goes through its rich-text bytes and is inserted where out stands,
        // which is always the end of the combined document.
        richtext::Memo::insert(out, richtext::Memo::save(&letter));
        first = false;
        QString category;
        // When no category matches the letter's CATIDENT, category stays empty and the line reads
        // "Category:    Letter: <name>".
        if (categories.findKey({letters.text(QStringLiteral("CATIDENT"))}))
            category = categories.text(QStringLiteral("CATDESC"));
        result.contents << contentsLine(category, letters.text(QStringLiteral("LETTERNAME")));
        ++result.letters;
    }
    return result;
}

void MakeLetters::write(const QString &folder, const QTextDocument *combined, const QStringList &contents)
{
    const QDir dir(folder);
    const auto save = [](const QString &path, const QByteArray &bytes) {
        QString error;
        // A failed write throws with the path and the reason. Because the letters file is saved
        // first, a failure there means the contents file is not written at all.
        if (!ini::WholeFile::write(path, bytes, &error))
            throw std::runtime_error(
                QStringLiteral("Unable to write the file: %1 (%2)").arg(path, error).toStdString());
    };
    save(dir.filePath(LettersFileName), richtext::Memo::save(combined));
    QByteArray text;
    for (const QString &line : contents)
        text += contentsBytes(line) + "\r\n";
    save(dir.filePath(ContentsFileName), text);
}

QByteArray MakeLetters::contentsBytes(const QString &line)
{
    // Windows-1252, as the program's other text files: the names come from the tables, which hold
    // nothing else; a character outside it (none is expected) is written as "?".
    QByteArray bytes;
    // One byte is reserved for each UTF-16 unit, matching the one byte per character that the loop
    // appends.
    bytes.reserve(line.size());
    for (const QChar c : line) {
        // A negative result means the character has no Windows-1252 byte.
        const int b = richtext::RtfCharset::toCp1252(c.unicode());
        bytes += b < 0 ? '?' : char(b);
    }
    return bytes;
}

} // namespace letters
