/*
 * Checks that ReportFile turns a ReportRecording into bytes and back without loss, replaces the
 * file on a rerun, and reports failures as a ReportError whose message names the file. Round trips
 * cover a multi-page sample, the small recording built here through ReportCanvas, and an empty
 * recording. A parameterised suite damages encoded bytes in chosen ways and expects a given cause
 * in the message. A final sweep cuts the bytes at every length and flips each byte except the two
 * reserved ones, and expects every result to throw.
 */
#include "SampleReport.h"

#include "platform/reportkit/ReportCanvas.h"
#include "platform/reportkit/ReportError.h"
#include "platform/reportkit/ReportFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

using namespace reportkit;

namespace {

// A small recording that uses every kind of item and setting.
ReportRecording smallRecording()
{
    // Packs odd settings into two pages: legal paper in landscape, a title with a comma, a
    // fractional font size, a colour, a boxed right tab, and text reaching outside the Basic
    // Multilingual Plane, so 𝄞 is a surrogate pair. The second page holds only an empty line. The
    // recording is taken from the canvas, so each call builds it afresh.
    ReportCanvas canvas;
    canvas.setOrientation(Orientation::Landscape);
    canvas.setPaperSize(QSizeF(8.5, 14));
    canvas.setTitle(QStringLiteral("Legal, wide"));
    canvas.setOnPrint([](ReportCanvas &c) {
        c.setFont(QStringLiteral("Times New Roman"), 12.5);
        c.setItalic(true);
        c.setFontColor(QColor(10, 20, 30));
        c.setTab(1, Justify::Right, 2, 0.02, BoxLineAll, 10);
        c.printLn(QStringLiteral("\tRésumé – ✓ 𝄞"));
        c.rectangle(1, 1, 2, 2);
        c.newPage();
        c.printLn(QString());
    });
    EXPECT_TRUE(canvas.execute());
    return canvas.takeRecording();
}

// ASSERT_TRUE in a void helper ends only this helper on failure, not the calling test.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(ReportFile, ReadsBackWhatWasDrawn)
{
    qmktest::TempFolder folder;
    // All three recordings go to the same path, so each write must fully replace the last,
    // including replacing a three-page file with an empty recording.
    for (const ReportRecording &rec : {SampleReport::record(130), smallRecording(), ReportRecording{}}) {
        const QString path = folder.file("001RP.RPT");
        ReportFile::write(rec, path);
        ReportRecording back = ReportFile::read(path);
        EXPECT_EQ(back, rec);
        EXPECT_EQ(back.pageCount(), rec.pageCount());
    }
    // After the loop the file holds the last recording written, the default empty one, so reading
    // it back must give no pages.
    ReportRecording wide = ReportFile::read(folder.file("001RP.RPT"));
    EXPECT_TRUE(wide.pages.empty());
}

TEST(ReportFile, SecondRunOverwritesTheSameFileAndLeavesNoTemporaryFile)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("001RP.RPT");
    ReportCanvas canvas;
    SampleReport sample;
    sample.attach(canvas);
    canvas.setFileName(path);
    sample.rows = 130;
    ASSERT_TRUE(canvas.execute());
    EXPECT_EQ(ReportFile::read(path).pageCount(), 3);
    sample.rows = 10;
    ASSERT_TRUE(canvas.execute());
    EXPECT_EQ(ReportFile::read(path), canvas.recording());
    // Listing only the report file after two runs shows the overwrite leaves no work file beside
    // it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"001RP.RPT"});
}

TEST(ReportFile, WriteFailureNamesTheFile)
{
    qmktest::TempFolder folder;
    // The subfolder is never created, so the write must fail and its message must name this path.
    const QString path = folder.file("no such folder/001RP.RPT");
    try {
        ReportFile::write(smallRecording(), path);
        FAIL() << "no error";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains(path)) << e.what();
    }
}

TEST(ReportFile, MissingFileIsReported)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("002RP.RPT");
    try {
        ReportFile::read(path);
        FAIL() << "no error";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains(path)) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("could not be opened"))) << e.what();
    }
}

// name labels the test instance, damage edits the encoded bytes in place, and cause is text the
// error message must contain.
struct DamageCase
{
    const char *name;
    std::function<void(QByteArray &)> damage;
    const char *cause;
};

static void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReportFileDamage : public ::testing::TestWithParam<DamageCase>
{ };

TEST_P(ReportFileDamage, GivesAClearError)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("001RP.RPT");
    QByteArray bytes = ReportFile::toBytes(SampleReport::record(40));
    GetParam().damage(bytes);
    writeBytes(path, bytes);
    try {
        ReportFile::read(path);
        FAIL() << "damage not noticed";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains(path)) << e.what();
        EXPECT_TRUE(e.message().contains(QString::fromLatin1(GetParam().cause))) << e.what();
    }
}

// Each case names the cause it expects. Cutting to 30 bytes must read as damage, while cutting
// half the file or only its last byte must read as cut short. Changing byte 8 to 2 must be taken
// as a newer version.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportFileDamage,
    ::testing::Values(
        DamageCase{"Empty", [](QByteArray &b) { b.clear(); }, "is not a report file"},
        DamageCase{"NotAReport", [](QByteArray &b) { b = "%PDF-1.4 something else"; }, "is not a report file"},
        DamageCase{"NewerVersion", [](QByteArray &b) { b[8] = 2; }, "newer version"},
        DamageCase{"CutInHeader", [](QByteArray &b) { b.truncate(30); }, "is damaged"},
        DamageCase{"CutInPages", [](QByteArray &b) { b.truncate(b.size() / 2); }, "cut short"},
        DamageCase{"LastByteMissing", [](QByteArray &b) { b.chop(1); }, "cut short"},
        DamageCase{"HeaderByteChanged", [](QByteArray &b) { b[40] = char(b[40] ^ 0x10); }, "header's checksum"},
        DamageCase{"PageByteChanged", [](QByteArray &b) { b[b.size() - 5] = 'X'; }, "checksum of page 1"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReportFile, EveryTruncationAndEveryChangedByteIsNoticed)
{
    const QByteArray good = ReportFile::toBytes(smallRecording());
    // n runs from 0 to size-1, so every proper prefix, the empty one included, must be rejected.
    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_THROW(ReportFile::fromBytes(good.left(n), QStringLiteral("cut.rpt")), ReportError) << n;
    // XOR with 0x5A changes four bits of each byte, so every byte except the reserved two must be
    // covered by a check.
    for (qsizetype i = 0; i < good.size(); ++i) {
        if (i == 10 || i == 11)
            continue; // reserved bytes, not read
        QByteArray bad = good;
        bad[i] = char(bad[i] ^ 0x5A);
        EXPECT_THROW(ReportFile::fromBytes(bad, QStringLiteral("bad.rpt")), ReportError) << i;
    }
}
