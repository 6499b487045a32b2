/*
 * Checks that Memo::Prepared, which reads a memo once, fills documents just as Memo::load does.
 * Each filled document must give the same dump and the same saved bytes. It must not be marked
 * modified and must have no undo step. It must hold the same number of pictures, each found by
 * Picture::find. The checks run over RTF fixtures from several word processors, plain text and
 * empty input. Input with 300 nested groups must make both load and Prepared throw RtfError.
 */
#include "DocumentDump.h"

#include "platform/richtext/Memo.h"
#include "platform/richtext/Picture.h"
#include "platform/richtext/RtfError.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using richtext::Memo;
using richtexttest::dumpDocument;
using richtexttest::fixture;

namespace {

struct PreparedCase
{
    const char *name;
    QByteArray memo;
};

// Lets gtest name a failing parameter by its name instead of printing the memo's bytes.
void PrintTo(const PreparedCase &c, std::ostream *os)
{
    *os << c.name;
}

// Collects the image names of every fragment in document order, so their count can be compared
// with the fresh load.
QStringList imageNames(const QTextDocument &doc)
{
    QStringList names;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                names.append(it.fragment().charFormat().toImageFormat().name());
    return names;
}

class MemoPrepared : public ::testing::TestWithParam<PreparedCase>
{ };

// A memo read once fills every document as reading it anew would: same content, same
// formats, same pictures, the same bytes when stored again; and a document changed after its
// filling (a merge) leaves the next one untouched.
TEST_P(MemoPrepared, EveryDocumentIsTheMemoReadAnew)
{
    const QByteArray memo = GetParam().memo;
    QTextDocument fresh;
    Memo::load(memo, &fresh);
    const QString expected = dumpDocument(&fresh);
    const QByteArray stored = Memo::save(&fresh);

    const Memo::Prepared prepared(memo);
    QTextDocument used;
    // Round 1 fills a document that already holds text, so load must replace what was there.
    used.setPlainText(QStringLiteral("what was there before"));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QTextDocument own;
        // Rounds 0 and 2 use new documents; round 2 follows the edits of the earlier rounds, which
        // shows they did not reach the prepared memo.
        QTextDocument *doc = round == 1 ? &used : &own;
        prepared.load(doc);
        EXPECT_EQ(expected.toStdString(), dumpDocument(doc).toStdString());
        EXPECT_EQ(stored, Memo::save(doc));
        // Filling must neither mark the document modified nor leave an undo step.
        EXPECT_FALSE(doc->isModified());
        EXPECT_FALSE(doc->isUndoAvailable());
        const QStringList pictures = imageNames(*doc);
        ASSERT_EQ(imageNames(fresh).size(), pictures.size());
        // Each picture must be found in the filled document itself, not only in the one that was
        // read first.
        for (const QString &name : pictures)
            EXPECT_TRUE(richtext::Picture::find(doc, name).has_value()) << name.toStdString();
        // What a merge does to one letter.
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::End);
        // Inserted after the checks, so the next round shows whether the change leaked into the
        // prepared memo.
        cursor.insertText(QStringLiteral("Patient 7"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Memos, MemoPrepared,
    ::testing::Values(PreparedCase{"wordpad_letter", fixture("wordpad-letter.rtf")},
                      PreparedCase{"word_letter", fixture("word-letter.rtf")},
                      PreparedCase{"libreoffice_letter", fixture("libreoffice-letter.rtf")},
                      PreparedCase{"libreoffice_table", fixture("libreoffice-table.rtf")},
                      PreparedCase{"wordpad_table", fixture("wordpad-table.rtf")},
                      PreparedCase{"codepages", fixture("codepages.rtf")},
                      PreparedCase{"hyperlinks", fixture("hyperlinks.rtf")},
                      PreparedCase{"wmf_picture", fixture("wmf-picture.rtf")},
                      PreparedCase{"plain_text", QByteArray("Dear [~Patient Name~],\r\nPlease review.\x1a")},
                      PreparedCase{"empty", QByteArray()}),
    [](const ::testing::TestParamInfo<PreparedCase> &info) { return std::string(info.param.name); });

TEST(MemoPreparedErrors, RtfThatCannotBeReadIsRefusedAsLoadRefusesIt)
{
    // 300 nested groups: load throws RtfError for this input, and Prepared must throw too, at
    // construction rather than later at load.
    const QByteArray deep = "{\\rtf1 " + QByteArray(300, '{') + "x" + QByteArray(300, '}') + "}";
    QTextDocument doc;
    EXPECT_THROW(Memo::load(deep, &doc), richtext::RtfError);
    EXPECT_THROW(Memo::Prepared{deep}, richtext::RtfError);
}

} // namespace
