/*
 * Feeds a table of damaged or hostile RTF inputs to RtfReader::read. Each case either throws an
 * RtfError with a non-empty message, when it is marked as an error, or gives a document whose
 * plain text starts with the expected text. Every document that reads is written back with
 * RtfWriter and read again, and the second reading must give the same plain text.
 */
#include "platform/richtext/RtfError.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QTextDocument>

#include <gtest/gtest.h>

using richtext::RtfError;
using richtext::RtfReader;

// Damaged input gives a clear error or a best-effort document, never a crash or hang.
TEST(RtfRobustness, DamagedInputGivesErrorOrBestEffort)
{
    // One input: its label for failure output, the raw bytes, whether reading must throw, and the
    // plain text the result must start with.
    struct Case
    {
        const char *name;
        QByteArray rtf;
        bool error;
        QString text;
    };
    // Counting the outer group, deep nests 301 groups and must throw, while shallow nests 201 and
    // must read. The reader's nesting limit therefore admits 201 and refuses 301.
    const QByteArray deep = "{\\rtf1 " + QByteArray(300, '{') + "x" + QByteArray(300, '}') + "}";
    const QByteArray shallow = "{\\rtf1 " + QByteArray(200, '{') + "x" + QByteArray(200, '}') + "}";
    const Case cases[] = {
        {"not rtf", "hello", true, ""},
        {"truncated", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello\\par Wor", false, "Hello\nWor"},
        {"truncated in escape", "{\\rtf1 A\\'", false, "A"},
        {"truncated in word", "{\\rtf1 A\\pa", false, "A"},
        {"unclosed picture", "{\\rtf1 A{\\pict\\pngblip 89504e47", false, "A"},
        {"bin longer than data", "{\\rtf1 A{\\pict\\pngblip\\bin999999999 xy}B}", false, "A"},
        {"bin negative", "{\\rtf1 A{\\pict\\pngblip\\bin-5 xy}B}", false, "AB"},
        {"too deep", deep, true, ""},
        {"deep but allowed", shallow, false, "x"},
        {"extra closing", "{\\rtf1 A}}}} trailing", false, "A"},
        {"huge numbers",
         "{\\rtf1\\fs99999999999999\\li-99999999999\\u99999999999 A\\cellx5\\cellx9999999999\\par}", false, ""},
        {"bad colour index", "{\\rtf1{\\colortbl;\\red1;}\\cf99\\highlight-3 A\\par}", false, "A"},
        {"unknown font", "{\\rtf1\\f77 A\\par}", false, "A"},
        {"row without cells", "{\\rtf1\\trowd\\row\\row A\\par}", false, "A"},
        {"cell without row", "{\\rtf1\\intbl A\\cell B\\par}", false, ""},
        {"many cells",
         "{\\rtf1\\trowd" + QByteArray("\\cellx100").repeated(500) + "\\intbl"
             + QByteArray("x\\cell ").repeated(500) + "\\row}",
         false, ""},
        {"nul bytes", QByteArray("{\\rtf1 A\0B\\par}", 15), false, "AB"},
        {"odd hex picture", "{\\rtf1{\\pict\\pngblip abc}Z}", false, ""},
        {"unicode skip past group", "{\\rtf1\\uc5\\u8364{A}B}", false, ""},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        try {
            RtfReader::read(c.rtf, &doc);
            EXPECT_FALSE(c.error) << c.name;
            // An empty expected text checks only that reading finishes without throwing; the
            // content is not compared.
            if (!c.text.isEmpty()) {
                EXPECT_TRUE(doc.toPlainText().startsWith(c.text))
                    << c.name << ": " << doc.toPlainText().toStdString();
            }
            // Whatever was read can be written and read again.
            QTextDocument again;
            // The round trip sits inside the try, so an RtfError from reading the writer's own
            // output is caught below and fails every case not marked as an error.
            RtfReader::read(richtext::RtfWriter::write(&doc), &again);
            EXPECT_EQ(again.toPlainText(), doc.toPlainText()) << c.name;
        } catch (const RtfError &e) {
            EXPECT_TRUE(c.error) << c.name << ": " << e.what();
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}
