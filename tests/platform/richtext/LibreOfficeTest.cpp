#include "platform/richtext/Memo.h"
#include "platform/richtext/Paginator.h"
#include "platform/richtext/RtfWriter.h"

#include "DocumentDump.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

QString output(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// What we write must open in an independent word processor with the same text and
// the same number of pages as our own paginator gives.
TEST(LibreOffice, OpensWrittenLettersWithTheSamePages)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    for (const char *name : {"wordpad-letter.rtf", "word-letter.rtf", "libreoffice-letter.rtf"}) {
        SCOPED_TRACE(name);
        QTextDocument doc;
        richtext::loadMemo(richtexttest::fixture(name), &doc);
        qmktest::TempFolder tmp;
        QFile rtf(tmp.file("letter.rtf"));
        ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
        rtf.write(richtext::RtfWriter::write(&doc));
        rtf.close();
        QProcess p;
        p.start(soffice, {"-env:UserInstallation=file://" + tmp.path() + "profile", "--headless", "--convert-to",
                          "pdf", "--outdir", tmp.path(), tmp.file("letter.rtf")});
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_TRUE(QFile::exists(tmp.file("letter.pdf")));

        richtext::Paginator pages(&doc);
        QString ours;
        for (int i = 0; i < pages.pageCount(); ++i)
            ours += pages.pageText(i) + "\n";
        const QString theirs = output("pdftotext", {tmp.file("letter.pdf"), "-"});
        EXPECT_EQ(theirs.simplified().toStdString(), ours.simplified().toStdString());
        const QString info = output("pdfinfo", {tmp.file("letter.pdf")});
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+" + QString::number(pages.pageCount()) + "\\n")))
            << info.toStdString();
    }
}
