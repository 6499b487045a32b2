#include "core/AuditExport.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using qmk::AuditExport;

QByteArray fixture(const QString &name)
{
    QFile f(qmktest::sourcePath("tests/core/fixtures/audit/" + name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing fixture " + name.toUtf8());
}

// Values that would break each format when written as they stand: quotes and a comma
// (text columns), markup and "&" (HTML), ";" (SYLK fields), and a tab and line breaks
// (SYLK records).
const QStringList kTitles{"User", "Date", "Account No.", "Type", "Account Group", "Description"};
const QList<QStringList> kRows{
    {"007", "03/02/2026", "A-1", "Record Viewed", "Working", "Patient Account viewed.  No changes made."},
    {"012", "03/03/2026", "Q\"1\",2", "Record Changed", "",
     "Name:[a;b] Changed to [<b>x</b> & 'y']\r\nMISC1:[\t] Changed to [z]\r\n"},
};

TEST(AuditTrailExport, EachFormatIsWrittenByteForByte)
{
    const struct
    {
        AuditExport::Format format;
        const char *fixture;
    } cases[] = {
        {AuditExport::Format::Text, "expected.txt"},
        {AuditExport::Format::Html, "expected.html"},
        {AuditExport::Format::Sylk, "expected.slk"},
    };
    qmktest::TempFolder dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        // The page's title is the file name, escaped as any other text.
        const QString path = dir.file(QStringLiteral("Audit & <Log>.") + AuditExport::extension(c.format));
        QString error;
        ASSERT_TRUE(AuditExport::write(path, c.format, kTitles, kRows, &error)) << error.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), fixture(c.fixture));
    }
}

TEST(AuditTrailExport, TextKeepsOneColumnPerValue)
{
    // Read back with a standard CSV reader: every row has six columns and the values return intact.
    qmktest::TempFolder dir;
    ASSERT_TRUE(AuditExport::write(dir.file("a.txt"), AuditExport::Format::Text, kTitles, kRows));
    int code = -1;
    const QByteArray out =
        qmktest::runPython("import csv,sys,json\n"
                           "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
                           "print(json.dumps([len(r) for r in rows]))\n"
                           "print(json.dumps(rows[2][2]))\n",
                           {dir.file("a.txt")}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(QString::fromUtf8(out).trimmed(), "[6, 6, 6]\n\"Q\\\"1\\\",2\"");
}

TEST(AuditTrailExport, SylkRecordsStayOnePerLine)
{
    const QByteArray s = AuditExport::sylk({"A"}, {{"x\ny;z\rw\t"}});
    EXPECT_EQ(s, QByteArray("ID;PQMK\r\nB;Y2;X1\r\nC;Y1;X1;K\"A\"\r\nC;Y2;X1;K\"x y;;z w \"\r\nE\r\n"));
}

TEST(AuditTrailExport, AFileThatCannotBeWrittenGivesTheCause)
{
    qmktest::TempFolder dir;
    QString error;
    EXPECT_FALSE(
        AuditExport::write(dir.file("no/such/folder/a.txt"), AuditExport::Format::Text, kTitles, kRows, &error));
    EXPECT_TRUE(error.contains("a.txt"));
}

} // namespace
