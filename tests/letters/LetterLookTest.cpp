#include "core/MergeEngine.h"
#include "platform/richtext/Memo.h"
#include "platform/richtext/PageSetup.h"
#include "platform/richtext/Paginator.h"
#include "platform/richtext/PrintedLook.h"
#include "platform/richtext/RtfWriter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An account letter as New Letter makes it: the practice's header, a line break, the
// master letter, a line break and the footer, on the practice's margins; then merged
// for a test account.
std::unique_ptr<QTextDocument> mergedLetter(const QByteArray &master, const qmk::MergeEngine &engine)
{
    auto doc = std::make_unique<QTextDocument>();
    const QString letterhead = qmktest::sourcePath("data/letterhead/");
    QTextCursor cursor(doc.get());
    richtext::Memo::insert(cursor, readFile(letterhead + "header.rtf"));
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    richtext::Memo::insert(cursor, master);
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    richtext::Memo::insert(cursor, readFile(letterhead + "footer.rtf"));
    richtext::PageSetup page = richtext::PageSetup::of(doc.get());
    page.setMarginsInches(1, 1, 1, 1);
    page.applyTo(doc.get());
    engine.MergeDocument(doc.get());
    return doc;
}

} // namespace

// Every delivered starter letter and every kind of letter the office brings from other
// word processors, merged for an account, prints with the same pages, words and table
// columns as LibreOffice shows the letter we store.
TEST(LetterLook, MergedLettersPrintAsLibreOfficeShowsThem)
{
    qmk::MergeEngine engine;
    for (int slot = 1; slot <= 68; ++slot)
        engine.SetKeywordValue(slot, QStringLiteral("Value%1").arg(slot));
    engine.SetKeywordValue(1, QStringLiteral("A-100234"));
    engine.SetKeywordValue(3, QStringLiteral("Jane Roe"));

    QStringList sources;
    for (const QString &name :
         QDir(qmktest::sourcePath("data/letters")).entryList({"*.rtf"}, QDir::Files, QDir::Name))
        sources << qmktest::sourcePath("data/letters/") + name;
    for (const char *name : {"wordpad-table.rtf", "word-letter.rtf", "libreoffice-table.rtf"})
        sources << qmktest::sourcePath("tests/platform/richtext/fixtures/") + name;
    ASSERT_GE(sources.size(), 4);

    qmktest::TempFolder tmp;
    std::vector<std::unique_ptr<QTextDocument>> docs;
    QStringList rtfs;
    for (int i = 0; i < sources.size(); ++i) {
        const QByteArray master = readFile(sources[i]);
        ASSERT_FALSE(master.isEmpty()) << sources[i].toStdString();
        docs.push_back(mergedLetter(master, engine));
        const QString base = QStringLiteral("letter%1").arg(i);
        QFile rtf(tmp.file(base + ".rtf"));
        ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
        rtf.write(richtext::RtfWriter::write(docs.back().get()));
        rtf.close();
        rtfs << rtf.fileName();
        QString error;
        ASSERT_TRUE(richtext::Paginator(docs.back().get()).writePdf(tmp.file(base + "-ours.pdf"), &error))
            << error.toStdString();
    }
    QString error;
    ASSERT_TRUE(printedlook::libreOfficeToPdf(rtfs, tmp.path(), tmp.file("profile"), &error))
        << error.toStdString();
    for (int i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(sources[i].toStdString());
        const QString base = QStringLiteral("letter%1").arg(i);
        EXPECT_EQ(printedlook::compare(docs[i].get(), tmp.file(base + "-ours.pdf"), tmp.file(base + ".pdf"))
                      .toStdString(),
                  "");
    }
    engine.ClearKeywordValues();
}
