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
        ASSERT_TRUE(richtext::Paginator(doc.get()).writePdf(tmp.file(base + "-ours.pdf"), &error)) << error.toStdString();
        docs.push_back(std::move(doc));
    }
    QString error;
    ASSERT_TRUE(printedlook::libreOfficeToPdf(rtfs, tmp.path(), tmp.file("profile"), &error)) << error.toStdString();
    for (size_t i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(kFixtures[i]);
        const QString base = QString::fromLatin1(kFixtures[i]).chopped(4);
        EXPECT_EQ(printedlook::compare(docs[i].get(), tmp.file(base + "-ours.pdf"), tmp.file(base + ".pdf")).toStdString(),
                  "");
    }
}
