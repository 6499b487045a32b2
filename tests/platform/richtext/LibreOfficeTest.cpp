#include "platform/richtext/Memo.h"
#include "platform/richtext/Paginator.h"
#include "platform/richtext/RtfWriter.h"

#include "DocumentDump.h"
#include "PrintedLook.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Letters as WordPad, Word and LibreOffice write them, each with a bordered table.
const char *const kFixtures[] = {"wordpad-letter.rtf", "wordpad-table.rtf", "word-letter.rtf",
                                 "libreoffice-letter.rtf", "libreoffice-table.rtf"};

} // namespace

// What we write must look the same in an independent word processor as in our own
// print: the same pages, each with the same words, and every table cell's words
// inside the column the writer gave it.
TEST(LibreOffice, ShowsWrittenLettersAsWePrintThem)
{
    qmktest::TempFolder tmp;
    std::vector<std::unique_ptr<QTextDocument>> docs;
    QStringList rtfs;
    for (const char *name : kFixtures) {
        auto doc = std::make_unique<QTextDocument>();
        richtext::loadMemo(richtexttest::fixture(name), doc.get());
        const QString base = QString::fromLatin1(name).chopped(4);
        QFile rtf(tmp.file(base + ".rtf"));
        ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
        rtf.write(richtext::RtfWriter::write(doc.get()));
        rtf.close();
        rtfs << rtf.fileName();
        QString error;
        ASSERT_TRUE(richtext::Paginator(doc.get()).writePdf(tmp.file(base + "-ours.pdf"), &error))
            << error.toStdString();
        docs.push_back(std::move(doc));
    }
    QString error;
    ASSERT_TRUE(printedlook::libreOfficeToPdf(rtfs, tmp.path(), tmp.file("profile"), &error))
        << error.toStdString();
    for (size_t i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(kFixtures[i]);
        const QString base = QString::fromLatin1(kFixtures[i]).chopped(4);
        EXPECT_EQ(printedlook::compare(docs[i].get(), tmp.file(base + "-ours.pdf"), tmp.file(base + ".pdf"))
                      .toStdString(),
                  "");
    }
}

namespace {

struct TableLayoutCase
{
    const char *name;
    const char *rtf;
};

// Tables as other word processors write them: the cell offset (\trgaph with \trleft), a
// table wider than the text, and an empty paragraph right after a table.
const TableLayoutCase kTableLayouts[] = {
    {"EmptyParagraphAfterTable",
     "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\margl1440\\margr1440"
     "\\margt1440\\margb1440\\pard\\f0\\fs22 Alpha before\\par"
     "\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6000\\pard\\intbl Cellone\\cell Celltwo\\cell\\row"
     "\\pard\\par Omega after\\par}"},
    {"TableWiderThanTheText",
     "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\margl1440\\margr1440"
     "\\margt1440\\margb1440\\pard\\f0\\fs22 Alpha before\\par"
     "\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx9000\\cellx11500\\pard\\intbl Widea\\cell Wideb\\cell "
     "Amount 125.50\\cell\\row\\pard Zeta end\\par}"},
    {"OffsetWithoutLeft",
     "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\margl1440\\margr1440"
     "\\margt1440\\margb1440\\pard\\f0\\fs22 Alpha before\\par"
     "\\trowd\\trgaph180\\cellx4000\\cellx8000\\pard\\intbl Gapone\\cell Gaptwo\\cell\\row"
     "\\trowd\\trgaph180\\cellx4000\\cellx8000\\pard\\intbl Rowtwo\\cell Celltwo\\cell\\row"
     "\\pard\\par\\par Omega after\\par}"},
};

} // namespace

// A table read from another word processor's RTF prints where LibreOffice puts the same
// RTF: each word at the same place on the page, text after the table included.
TEST(LibreOffice, TablesPrintWhereLibreOfficePutsThem)
{
    qmktest::TempFolder tmp;
    std::vector<std::unique_ptr<QTextDocument>> docs;
    QStringList rtfs;
    for (const TableLayoutCase &c : kTableLayouts) {
        const QString base = QString::fromLatin1(c.name);
        QFile rtf(tmp.file(base + ".rtf"));
        ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
        rtf.write(c.rtf);
        rtf.close();
        rtfs << rtf.fileName();
        auto doc = std::make_unique<QTextDocument>();
        richtext::loadMemo(QByteArray(c.rtf), doc.get());
        QString error;
        ASSERT_TRUE(richtext::Paginator(doc.get()).writePdf(tmp.file(base + "-ours.pdf"), &error))
            << error.toStdString();
        docs.push_back(std::move(doc));
    }
    QString error;
    ASSERT_TRUE(printedlook::libreOfficeToPdf(rtfs, tmp.path(), tmp.file("profile"), &error))
        << error.toStdString();
    for (const TableLayoutCase &c : kTableLayouts) {
        SCOPED_TRACE(c.name);
        const QString base = QString::fromLatin1(c.name);
        EXPECT_EQ(
            printedlook::comparePlaces(tmp.file(base + "-ours.pdf"), tmp.file(base + ".pdf"), 1.5).toStdString(),
            "");
    }
}
