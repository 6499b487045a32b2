/*
 * Tests the archive layer: classification of entry names, writing and reading ZIP files with and
 * without a password, and staged extraction into a target folder. The small helpers below write
 * and read files, pull one entry's bytes through `ZipReader::extract`, and turn a thrown
 * `ArchiveError` into its kind so tests can compare failures. Staged tests follow one order:
 * `stage()` unpacks outside the target, then `commit()` moves the files in, and the target is
 * checked against a `folderState` snapshot taken beforehand. Several tests patch archive bytes in
 * place by standard ZIP header offsets. Some build archives with libzip directly, or load prepared
 * fixture files.
 */
#include "platform/archive/Archive.h"

#include "platform/archive/ZipFixture.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>

#include <gtest/gtest.h>

namespace {

using archive::ArchiveError;
using archive::EntryName;
using archive::StagedExtraction;
using archive::ZipInput;
using archive::ZipProgress;
using archive::ZipReader;
using archive::ZipWriter;
using archivetest::dropChecksums;
using archivetest::folderState;
using archivetest::makeZip;
using archivetest::noise;
using archivetest::RawEntry;

// True only when QMK_TEST_SMALL parses as the integer 1. qEnvironmentVariableIntValue gives 0 when
// the variable is unset or not a number, so every other value keeps the full sizes.
bool smallRun()
{
    return qEnvironmentVariableIntValue("QMK_TEST_SMALL") == 1;
}

void writeFile(const QString &path, const QByteArray &content)
{
    // ASSERT_TRUE in a void helper returns from this helper only. The failure is recorded, but the
    // calling test goes on.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unopenable file reads as an empty array, so content comparisons show a mismatch
    // rather than an error.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray entryContent(ZipReader &reader, const QString &name)
{
    // Matches names exactly and case-sensitively, and uses the first match. Any ArchiveError from
    // extract propagates to the caller, which the kindOfFailure lambdas rely on.
    for (const auto &e : reader.entries())
        if (e.name == name) {
            QByteArray out;
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            reader.extract(e, buffer);
            return out;
        }
    ADD_FAILURE() << "no entry " << name.toStdString();
    return {};
}

// Returns the kind of the ArchiveError the callable throws; exceptions of other types pass through
// uncaught. If nothing is thrown, it records a failure and returns Io.
ArchiveError::Kind kindOfFailure(const std::function<void()> &run)
{
    try {
        run();
    } catch (const ArchiveError &e) {
        return e.kind();
    }
    ADD_FAILURE() << "no ArchiveError raised";
    return ArchiveError::Kind::Io;
}

TEST(ArchiveEntryName, NamesThatLeaveTheirFolderAreUnsafe)
{
    // Each row gives a name, whether isUnsafe should hold, and, for safe names only, the expected
    // isTopLevel and fileName. Rows cover both separators, a leading "./", drive letters and ".."
    // steps; "a..b.dbf" shows that dots inside a name are no parent step.
    const struct
    {
        const char *name;
        bool unsafe;
        bool topLevel;
        const char *fileName;
    } cases[] = {
        {"Users.dbf", false, true, "Users.dbf"},
        {"./Users.dbf", false, true, "Users.dbf"},
        {"sub/Users.dbf", false, false, "Users.dbf"},
        {"sub\\Users.dbf", false, false, "Users.dbf"},
        {"sub/", false, false, ""},
        {"a..b.dbf", false, true, "a..b.dbf"},
        {"/etc/passwd", true, false, "passwd"},
        {"\\Windows\\x.dll", true, false, "x.dll"},
        {"C:\\x.dbf", true, false, "x.dbf"},
        {"c:x.dbf", true, true, "c:x.dbf"},
        {"../x.dbf", true, true, "x.dbf"},
        {"sub/../../x.dbf", true, false, "x.dbf"},
        {"..\\x.dbf", true, true, "x.dbf"},
        {"sub/..", true, false, ".."},
        {"", true, false, ""},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EntryName::isUnsafe(name), c.unsafe);
        // The topLevel and fileName columns of unsafe rows are not checked.
        if (!c.unsafe) {
            EXPECT_EQ(EntryName::isTopLevel(name), c.topLevel);
            EXPECT_EQ(EntryName::fileName(name), QString::fromUtf8(c.fileName));
        }
    }
    // A name holding an embedded NUL character is also unsafe.
    EXPECT_TRUE(EntryName::isUnsafe(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}

// The parameter is the password; an empty one writes unencrypted entries.
class ArchiveWriteRead : public ::testing::TestWithParam<const char *>
{ };

TEST_P(ArchiveWriteRead, FilesComeBackAsTheyWere)
{
    const QString password = QString::fromUtf8(GetParam());
    qmktest::TempFolder dir;
    // The three sizes add up to 70000 + 5000 + 0 = 75000, the byte total the final progress report
    // must show; the empty file still counts as a file.
    const QMap<QString, QByteArray> files{
        {"Users.dbf", noise(70000, 1)}, {"Users.mdx", QByteArray(5000, 'x')}, {"Empty.dbt", QByteArray()}};
    QList<ZipInput> inputs;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        writeFile(dir.file(it.key()), it.value());
        inputs << ZipInput{dir.file(it.key()), it.key()};
    }
    QList<ZipProgress> seen;
    const QStringList skipped =
        ZipWriter::write(dir.file("b.zip"), inputs, {6, password}, [&](const ZipProgress &p) {
            seen << p;
            return true;
        });
    EXPECT_TRUE(skipped.isEmpty());
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last().filesDone, 3);
    EXPECT_EQ(seen.last().filesTotal, 3);
    EXPECT_EQ(seen.last().bytesDone, 75000);
    EXPECT_EQ(seen.last().bytesTotal, 75000);

    ZipReader reader(dir.file("b.zip"), password);
    ASSERT_EQ(reader.entries().size(), 3);
    for (const auto &e : reader.entries()) {
        // The encrypted flag must be set exactly when a password was given. Plain input files
        // never become link entries.
        EXPECT_EQ(e.encrypted, !password.isEmpty()) << e.name.toStdString();
        EXPECT_FALSE(e.link);
        EXPECT_EQ(entryContent(reader, e.name), files.value(e.name)) << e.name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutPassword, ArchiveWriteRead, ::testing::Values("", "Secret 42"));

TEST(ArchiveReader, AProtectedArchiveNeedsItsPassword)
{
    qmktest::TempFolder dir;
    writeFile(dir.file("a.dbf"), noise(1000, 2));
    // An empty progress callback is accepted.
    ZipWriter::write(dir.file("p.zip"), {{dir.file("a.dbf"), "a.dbf"}}, {6, "right"}, {});
    // Both an empty and a wrong password must surface as WrongPassword. The lambda wraps
    // construction and extraction, so either may throw.
    for (const char *given : {"", "wrong"}) {
        SCOPED_TRACE(given);
        EXPECT_EQ(kindOfFailure([&] {
                      ZipReader reader(dir.file("p.zip"), QString::fromUtf8(given));
                      entryContent(reader, "a.dbf");
                  }),
                  ArchiveError::Kind::WrongPassword);
    }
}

TEST(ArchiveWriter, UnreadableInputsAreLeftOutAndNamed)
{
    qmktest::TempFolder dir;
    // gone.dbf is never written, so it cannot be opened.
    writeFile(dir.file("a.dbf"), "A");
    const QStringList skipped = ZipWriter::write(
        dir.file("b.zip"), {{dir.file("a.dbf"), "a.dbf"}, {dir.file("gone.dbf"), "gone.dbf"}}, {}, {});
    // The skipped list names the source path, not the name inside the archive.
    EXPECT_EQ(skipped, QStringList{dir.file("gone.dbf")});
    ZipReader reader(dir.file("b.zip"));
    ASSERT_EQ(reader.entries().size(), 1);
    EXPECT_EQ(reader.entries().first().name, "a.dbf");
}

// An abort part-way leaves the archive that was there before, or none, and no temporary file.
TEST(ArchiveWriter, AbortLeavesNoHalfArchive)
{
    // Four inputs of this size ensure that the eighth progress report arrives before the end; the
    // two EXPECTs on bytesDone check that the cancel really came part-way. A small run uses 600000
    // bytes per file instead of 3000000.
    const int size = smallRun() ? 600000 : 3000000;
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "over an older archive" : "new archive");
        qmktest::TempFolder dir;
        QList<ZipInput> inputs;
        for (int i = 0; i < 4; ++i) {
            const QString name = QStringLiteral("T%1.dbf").arg(i);
            writeFile(dir.file(name), noise(size, i));
            inputs << ZipInput{dir.file(name), name};
        }
        if (existed)
            writeFile(dir.file("b.zip"), "older archive");
        // Taken after the inputs exist, so the comparison sees only what the writer adds or
        // changes.
        const auto before = folderState(dir.path());
        int calls = 0;
        ZipProgress last;
        EXPECT_EQ(kindOfFailure([&] {
                      ZipWriter::write(dir.file("b.zip"), inputs, {}, [&](const ZipProgress &p) {
                          last = p;
                          // Calls 1 to 7 return true; the eighth returns false and cancels.
                          return ++calls < 8;
                      });
                  }),
                  ArchiveError::Kind::Cancelled);
        EXPECT_GT(last.bytesDone, 0);
        EXPECT_LT(last.bytesDone, last.bytesTotal);
        EXPECT_EQ(folderState(dir.path()), before);
    }
}

TEST(ArchiveWriter, NothingToWriteIsRefused)
{
    qmktest::TempFolder dir;
    EXPECT_EQ(kindOfFailure([&] {
                  // The only input is missing, so everything is skipped. The writer throws
                  // NothingToDo rather than writing an empty archive, and no b.zip appears.
                  ZipWriter::write(dir.file("b.zip"), {{dir.file("none"), "none"}}, {}, {});
              }),
              ArchiveError::Kind::NothingToDo);
    EXPECT_FALSE(QFileInfo::exists(dir.file("b.zip")));
}

// Archives whose entries would reach outside the folder, links, and damaged files: none changes
// the target folder, and none leaves its work folder behind.
TEST(ArchiveStaging, HostileArchivesChangeNothing)
{
    // Long enough that big.dbf's compressed data reaches past the byte flipped 200 bytes after its
    // name.
    const QByteArray text = noise(20000, 3);
    const struct
    {
        const char *label;
        QList<RawEntry> entries;
        ArchiveError::Kind kind;
        const char *damage; // "", "flip", "cut", "garbage"
    } cases[] = {
        {"absolute path", {{"good.dbf", "G"}, {"/tmp/qmk-evil.dbf", "E"}}, ArchiveError::Kind::UnsafeEntry, ""},
        {"parent step", {{"good.dbf", "G"}, {"../evil.dbf", "E"}}, ArchiveError::Kind::UnsafeEntry, ""},
        {"parent step inside", {{"a/../../evil.dbf", "E"}}, ArchiveError::Kind::UnsafeEntry, ""},
        {"windows parent step", {{"..\\evil.dbf", "E"}}, ArchiveError::Kind::UnsafeEntry, ""},
        {"drive letter", {{"C:\\evil.dbf", "E"}}, ArchiveError::Kind::UnsafeEntry, ""},
        {"link", {{"good.dbf", "G"}, {"Users.dbf", "/etc/passwd", true}}, ArchiveError::Kind::UnsafeEntry, ""},
        {"damaged data", {{"good.dbf", "G"}, {"big.dbf", text}}, ArchiveError::Kind::Damaged, "flip"},
        {"cut short", {{"good.dbf", "G"}, {"big.dbf", text}}, ArchiveError::Kind::Damaged, "cut"},
        {"not a zip", {}, ArchiveError::Kind::Damaged, "garbage"},
        {"only folders", {{"sub/", ""}}, ArchiveError::Kind::NothingToDo, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        qmktest::TempFolder src, target;
        const QString zip = src.file("x.zip");
        if (QByteArray(c.damage) == "garbage") {
            // 4000 bytes of noise, with no ZIP structure at all.
            writeFile(zip, noise(4000, 9));
        } else {
            makeZip(zip, c.entries);
            QByteArray bytes = readFile(zip);
            if (QByteArray(c.damage) == "flip")
                bytes[bytes.indexOf("big.dbf") + 7 + 200] ^= 0x55; // inside the compressed data
            else if (QByteArray(c.damage) == "cut")
                bytes.truncate(bytes.size() / 2);
            writeFile(zip, bytes);
        }
        // Target files share names with entries, so any partial restore would change the snapshot.
        writeFile(target.file("good.dbf"), "old");
        writeFile(target.file("Users.dbf"), "old users");
        const auto before = folderState(target.path());
        // Each hostile archive must fail with the same kind under both layouts, and leave the
        // target unchanged each time.
        for (auto layout : {StagedExtraction::Layout::TopLevelOnly, StagedExtraction::Layout::Flat}) {
            EXPECT_EQ(kindOfFailure([&] {
                          StagedExtraction stage(target.path());
                          stage.stage(zip, QString(), layout, {});
                          stage.commit();
                      }),
                      c.kind);
            EXPECT_EQ(folderState(target.path()), before);
        }
        // Checks that the absolute-path entry was not written at its literal path and that no
        // evil.dbf appeared beside the archive.
        EXPECT_FALSE(QFileInfo::exists("/tmp/qmk-evil.dbf"));
        EXPECT_FALSE(QFileInfo::exists(src.file("evil.dbf")));
    }
}

TEST(ArchiveStaging, TopLevelOnlyOrFlat)
{
    const QList<RawEntry> entries{
        {"Users.dbf", "users"}, {"sub/", ""}, {"sub/Letters.dbf", "letters"}, {"deep\\er\\Forms.dbf", "forms"}};
    const struct
    {
        StagedExtraction::Layout layout;
        QStringList expected;
    } cases[] = {
        {StagedExtraction::Layout::TopLevelOnly, {"Users.dbf", "keep.txt"}},
        {StagedExtraction::Layout::Flat, {"Forms.dbf", "Letters.dbf", "Users.dbf", "keep.txt"}},
    };
    for (const auto &c : cases) {
        qmktest::TempFolder src, target;
        makeZip(src.file("x.zip"), entries);
        writeFile(target.file("keep.txt"), "kept");
        StagedExtraction stage(target.path());
        stage.stage(src.file("x.zip"), QString(), c.layout, {});
        stage.commit();
        // keep.txt is not in the archive and survives, so extraction adds and replaces files
        // without clearing the folder.
        EXPECT_EQ(folderState(target.path()).keys(), c.expected);
        EXPECT_EQ(readFile(target.file("Users.dbf")), "users");
        EXPECT_EQ(readFile(target.file("keep.txt")), "kept");
    }
}

TEST(ArchiveStaging, ReplacesFilesWhateverTheCaseOfTheirNames)
{
    qmktest::TempFolder src, target;
    // The third argument protects the entries with "pw", which stage must then be given.
    makeZip(src.file("x.zip"), {{"ACCOUNTGROUPS.DBF", "new"}, {"Menu.dbf", "menu"}}, "pw");
    writeFile(target.file("AccountGroups.dbf"), "old");
    StagedExtraction stage(target.path());
    stage.stage(src.file("x.zip"), "pw", StagedExtraction::Layout::TopLevelOnly, {});
    // The upper-case entry matches the existing AccountGroups.dbf regardless of case and takes its
    // spelling, while Menu.dbf, with no match, keeps its own name.
    EXPECT_EQ(stage.targetNames(), (QStringList{"AccountGroups.dbf", "Menu.dbf"}));
    EXPECT_EQ(readFile(target.file("AccountGroups.dbf")), "old"); // nothing moves before commit
    stage.commit();
    // After commit there is one file with the existing spelling and no upper-case duplicate beside
    // it.
    EXPECT_EQ(folderState(target.path()).keys(), (QStringList{"AccountGroups.dbf", "Menu.dbf"}));
    EXPECT_EQ(readFile(target.file("AccountGroups.dbf")), "new");
}

TEST(ArchiveStaging, AbortWhileReadingLeavesTheFolderAlone)
{
    qmktest::TempFolder src, target;
    // Two 300000-byte entries give enough progress reports for the fourth call to come before the
    // end.
    makeZip(src.file("x.zip"), {{"a.dbf", noise(300000, 1)}, {"b.dbf", noise(300000, 2)}});
    writeFile(target.file("a.dbf"), "old a");
    const auto before = folderState(target.path());
    int calls = 0;
    EXPECT_EQ(kindOfFailure([&] {
                  StagedExtraction stage(target.path());
                  stage.stage(src.file("x.zip"), QString(), StagedExtraction::Layout::TopLevelOnly,
                              [&](const ZipProgress &) { return ++calls < 4; });
                  stage.commit();
              }),
              ArchiveError::Kind::Cancelled);
    EXPECT_EQ(folderState(target.path()), before);
}

// A move that fails part-way puts back what was already replaced.
TEST(ArchiveStaging, AFailedCommitPutsBackWhatItReplaced)
{
    qmktest::TempFolder src, target;
    makeZip(src.file("x.zip"), {{"a.dbf", "new a"}, {"b.dbf", "new b"}});
    writeFile(target.file("a.dbf"), "old a");
    // A directory named b.dbf makes moving the staged b.dbf into place fail during commit.
    ASSERT_TRUE(QDir(target.path()).mkdir("b.dbf"));
    StagedExtraction stage(target.path());
    stage.stage(src.file("x.zip"), QString(), StagedExtraction::Layout::TopLevelOnly, {});
    EXPECT_EQ(kindOfFailure([&] { stage.commit(); }), ArchiveError::Kind::Io);
    // Whatever commit replaced before the failure must be back, and the directory must remain.
    EXPECT_EQ(readFile(target.file("a.dbf")), "old a");
    EXPECT_TRUE(QFileInfo(target.file("b.dbf")).isDir());
}

// Entries protected with every AES strength an archiver may choose (7-Zip and WinZip offer 128,
// 192 and 256 bits), with or without a checksum, come back with the right password and are
// refused with a wrong one.
TEST(ArchiveReader, EveryAesStrengthIsRead)
{
    const struct
    {
        const char *label;
        // libzip encryption method constants; the 7-Zip style rows use the same methods with
        // checksums stripped afterwards by dropChecksums.
        zip_uint16_t method;
        bool withoutChecksum;
    } strengths[] = {{"AES-128", ZIP_EM_AES_128, false},
                     {"AES-192", ZIP_EM_AES_192, false},
                     {"AES-256", ZIP_EM_AES_256, false},
                     {"AES-128 as 7-Zip", ZIP_EM_AES_128, true},
                     {"AES-256 as 7-Zip", ZIP_EM_AES_256, true}};
    // Noise followed by a long run of one byte, so part of the entry compresses well and part does
    // not.
    const QByteArray content = noise(70000, 11) + QByteArray(30000, 'a');
    for (const auto &c : strengths) {
        SCOPED_TRACE(c.label);
        qmktest::TempFolder folder;
        const QString zip = folder.file("aes.zip");
        int err = 0;
        // ZIP_CREATE | ZIP_TRUNCATE creates the file or empties an existing one.
        zip_t *za = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(za, nullptr);
        // With freep 0 libzip does not free the buffer. libzip reads the data only at zip_close,
        // so `content` must still be alive then.
        zip_source_t *src = zip_source_buffer(za, content.constData(), zip_uint64_t(content.size()), 0);
        const zip_int64_t idx = zip_file_add(za, "Users.dbf", src, 0);
        ASSERT_GE(idx, 0);
        // Returns 0 on success; applies the chosen AES method to the single entry.
        ASSERT_EQ(zip_file_set_encryption(za, zip_uint64_t(idx), c.method, "Office pass 9"), 0);
        ASSERT_EQ(zip_close(za), 0);
        if (c.withoutChecksum)
            dropChecksums(zip);

        ZipReader reader(zip, "Office pass 9");
        ASSERT_EQ(reader.entries().size(), 1);
        EXPECT_TRUE(reader.entries().first().encrypted);
        EXPECT_EQ(entryContent(reader, "Users.dbf"), content);
        // Extracting with the wrong password must fail as WrongPassword at every strength, with or
        // without a checksum.
        EXPECT_EQ(kindOfFailure([&] {
                      ZipReader wrong(zip, "guess");
                      QBuffer sink;
                      sink.open(QIODevice::WriteOnly);
                      wrong.extract(wrong.entries().first(), sink);
                  }),
                  ArchiveError::Kind::WrongPassword);
    }
}

// AES entries as 7-Zip writes them (no checksum, vouched for by their authentication code),
// compressed: read whole when sound; one byte changed anywhere in the stored data is refused as
// damage, never read as a different file.
TEST(ArchiveReader, AnAesEntryChangedByOneByteIsRefused)
{
    const struct
    {
        const char *label;
        zip_int32_t compression;
        // -1 means the last byte of the encrypted data.
        qint64 flipAt; // offset into the entry's encrypted data
    } cases[] = {
        {"deflated, start", ZIP_CM_DEFLATE, 0},      {"deflated, middle", ZIP_CM_DEFLATE, 3000},
        {"deflated, last byte", ZIP_CM_DEFLATE, -1}, {"stored, start", ZIP_CM_STORE, 0},
        {"stored, last byte", ZIP_CM_STORE, -1},
    };
    const QByteArray content = noise(70000, 12) + QByteArray(30000, 'c');
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        qmktest::TempFolder folder;
        const QString zip = folder.file("aes.zip");
        int err = 0;
        zip_t *za = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(za, nullptr);
        zip_source_t *src = zip_source_buffer(za, content.constData(), zip_uint64_t(content.size()), 0);
        const zip_int64_t idx = zip_file_add(za, "Carriers.dbf", src, 0);
        ASSERT_GE(idx, 0);
        // Stored and deflated entries both go through the checks below.
        ASSERT_EQ(zip_set_file_compression(za, zip_uint64_t(idx), c.compression, 0), 0);
        ASSERT_EQ(zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_AES_256, "Office pass 9"), 0);
        ASSERT_EQ(zip_close(za), 0);
        dropChecksums(zip);
        {
            // Scoped so this reader is gone before the file is rewritten below.
            ZipReader sound(zip, "Office pass 9");
            EXPECT_EQ(entryContent(sound, "Carriers.dbf"), content);
        }
        // The local header (30 bytes, the name, the AES extra field), then salt and verifier.
        QByteArray bytes = readFile(zip);
        // Little-endian 16-bit fields at offsets 26 and 28 of the first local header, which starts
        // at byte 0.
        const qint64 nameLength = quint8(bytes[26]) | (quint8(bytes[27]) << 8);
        const qint64 extraLength = quint8(bytes[28]) | (quint8(bytes[29]) << 8);
        // 16 is the AES-256 salt length and 2 the password verifier. With a 12-character name and
        // an extra field holding only the 11-byte AES record, data starts at 30 + 12 + 11 + 16 + 2
        // = 71.
        const qint64 dataStart = 30 + nameLength + extraLength + 16 + 2;
        // The single entry's data ends where the central directory signature begins.
        const qint64 dataLength = bytes.indexOf("PK\x01\x02") - 10 - dataStart; // less the 10-byte code
        ASSERT_GT(dataLength, 0);
        // Flips the lowest bit of one byte of the encrypted data.
        bytes[dataStart + (c.flipAt < 0 ? dataLength - 1 : c.flipAt)] ^= 0x01;
        writeFile(zip, bytes);
        ZipReader reader(zip, "Office pass 9");
        EXPECT_EQ(kindOfFailure([&] {
                      QBuffer sink;
                      sink.open(QIODevice::WriteOnly);
                      reader.extract(reader.entries().first(), sink);
                  }),
                  ArchiveError::Kind::Damaged);
    }
}

// Archives made by 7-Zip itself (7z a -tzip -p"Office pass 9" -mem=AES256 -mx=0 for stored,
// -mx=5 for deflated; AES128 likewise): their entries carry no checksum, only the authentication
// code. Sound, they are read whole; one byte changed in the encrypted data or in the code is
// refused as damage before a single byte is written. An entry whose declared size (in its local
// header and the central directory alike) was cut or grown is refused as damage, for that reason
// and not as a wrong password, and the folder it was restored into keeps its files.
struct SevenZipCase
{
    const char *name;
    // File name under tests/platform/archive/aes in the source tree.
    const char *fixture;
    enum Damage { None, Data, Code, SizeCut, SizeGrown } damage;
};

// Makes GoogleTest print the case name instead of raw bytes in failure messages.
void PrintTo(const SevenZipCase &c, std::ostream *os)
{
    *os << c.name;
}

class SevenZipAes : public ::testing::TestWithParam<SevenZipCase>
{ };

// The content the fixtures were made from.
QByteArray sevenZipContent()
{
    // The fixtures must hold exactly these bytes, or the intact cases fail. Each line is 8 + 4 +
    // 27 + 4 + 15 = 58 bytes, and 120 lines give 6960 bytes, which sets the sizes used below.
    QByteArray text;
    for (int i = 0; i < 120; ++i)
        text += QByteArray("Carrier ") + QByteArray::number(i).rightJustified(4, '0')
            + "  Blue Plan Mutual  PO Box " + QByteArray::number(1000 + 7 * i) + "  Springfield\r\n";
    return text;
}

TEST_P(SevenZipAes, IsReadOnlyWhenItsAuthenticationCodeMatches)
{
    const SevenZipCase c = GetParam();
    qmktest::TempFolder folder;
    QByteArray bytes =
        readFile(qmktest::sourcePath(QStringLiteral("tests/platform/archive/aes/%1").arg(c.fixture)));
    // A missing fixture reads as empty, so this stops the test before any offset is computed.
    ASSERT_GT(bytes.size(), 100);
    auto le16 = [&](qsizetype at) { return qint64(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8)); };
    // The 32-bit compressed size from offsets 18 to 21 of the local header. For AES entries it
    // covers salt, verifier, data and the 10-byte code.
    const qint64 stored = le16(18) | (le16(20) << 16);
    // The salt length follows the fixture name: 16 bytes for the AES-256 fixtures, 8 for the
    // AES-128 ones.
    const qint64 salt = QByteArray(c.fixture).startsWith("aes256") ? 16 : 8;
    const qint64 dataStart = 30 + le16(26) + le16(28) + salt + 2;
    // For example, a stored size of 1000 in an AES-128 fixture leaves 1000 - 8 - 2 - 10 = 980
    // bytes of encrypted data.
    const qint64 dataLength = stored - salt - 2 - 10;
    ASSERT_GT(dataLength, 100);
    if (c.damage == SevenZipCase::Data)
        bytes[dataStart + dataLength / 2] ^= 0x20;
    else if (c.damage == SevenZipCase::Code)
        bytes[dataStart + dataLength + 9] ^= 0x01;
    const QString zip = folder.file("backup.zip");
    // Both size cases go through staging, so the test also checks the target folder, then returns
    // early.
    if (c.damage == SevenZipCase::SizeCut || c.damage == SevenZipCase::SizeGrown) {
        const quint32 declared =
            c.damage == SevenZipCase::SizeCut ? 1000 : quint32(sevenZipContent().size() + 1000);
        // Writes `declared` little-endian over four bytes starting at `at`.
        const auto put32 = [&](qsizetype at) {
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = char(declared >> (8 * i));
        };
        // Offset 22 of the local header and offset 24 of the central directory record both hold
        // the uncompressed size. Changing both keeps them in agreement, so the only mismatch is
        // with the real data.
        put32(22);
        put32(bytes.indexOf("PK\x01\x02") + 24);
        writeFile(zip, bytes);
        qmktest::TempFolder target;
        writeFile(target.file("Carriers.dbf"), "the carriers as they were");
        const auto before = folderState(target.path());
        try {
            StagedExtraction stage(target.path());
            stage.stage(zip, "Office pass 9", StagedExtraction::Layout::TopLevelOnly, {});
            stage.commit();
            ADD_FAILURE() << "an entry of a false size was restored";
        } catch (const ArchiveError &e) {
            EXPECT_EQ(e.kind(), ArchiveError::Kind::Damaged) << e.message().toStdString();
            // A cut size must be reported as "more" than declared and a grown one as "fewer",
            // together with the declared count.
            EXPECT_TRUE(e.message().contains(QStringLiteral("unpacks to %1 than the %2 bytes it declares")
                                                 .arg(c.damage == SevenZipCase::SizeCut ? "more" : "fewer")
                                                 .arg(declared)))
                << e.message().toStdString();
        }
        EXPECT_EQ(folderState(target.path()), before);
        return;
    }
    writeFile(zip, bytes);

    ZipReader reader(zip, "Office pass 9");
    ASSERT_EQ(reader.entries().size(), 1);
    QByteArray out;
    QBuffer sink(&out);
    sink.open(QIODevice::WriteOnly);
    if (c.damage == SevenZipCase::None) {
        reader.extract(reader.entries().first(), sink);
        EXPECT_EQ(out, sevenZipContent());
        return;
    }
    try {
        reader.extract(reader.entries().first(), sink);
        ADD_FAILURE() << "a damaged entry was read";
    } catch (const ArchiveError &e) {
        EXPECT_EQ(e.kind(), ArchiveError::Kind::Damaged);
        EXPECT_TRUE(e.message().contains("authentication code does not match")) << e.message().toStdString();
    }
    // Nothing reaches the sink, so the authentication code is checked before any output is
    // written.
    EXPECT_EQ(out.size(), 0);
}

// Each case name becomes the test name, so names must stay valid GoogleTest identifiers.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, SevenZipAes,
    ::testing::Values(
        SevenZipCase{"Aes256StoredIntact", "aes256-stored.zip", SevenZipCase::None},
        SevenZipCase{"Aes256StoredDataFlipped", "aes256-stored.zip", SevenZipCase::Data},
        SevenZipCase{"Aes256StoredCodeFlipped", "aes256-stored.zip", SevenZipCase::Code},
        SevenZipCase{"Aes256DeflatedIntact", "aes256-deflated.zip", SevenZipCase::None},
        SevenZipCase{"Aes256DeflatedDataFlipped", "aes256-deflated.zip", SevenZipCase::Data},
        SevenZipCase{"Aes256DeflatedCodeFlipped", "aes256-deflated.zip", SevenZipCase::Code},
        SevenZipCase{"Aes128StoredIntact", "aes128-stored.zip", SevenZipCase::None},
        SevenZipCase{"Aes128StoredDataFlipped", "aes128-stored.zip", SevenZipCase::Data},
        SevenZipCase{"Aes128StoredCodeFlipped", "aes128-stored.zip", SevenZipCase::Code},
        SevenZipCase{"Aes128DeflatedIntact", "aes128-deflated.zip", SevenZipCase::None},
        SevenZipCase{"Aes128DeflatedDataFlipped", "aes128-deflated.zip", SevenZipCase::Data},
        SevenZipCase{"Aes128DeflatedCodeFlipped", "aes128-deflated.zip", SevenZipCase::Code},
        SevenZipCase{"Aes256StoredDeclaredSizeCut", "aes256-stored.zip", SevenZipCase::SizeCut},
        SevenZipCase{"Aes256StoredDeclaredSizeGrown", "aes256-stored.zip", SevenZipCase::SizeGrown},
        SevenZipCase{"Aes256DeflatedDeclaredSizeCut", "aes256-deflated.zip", SevenZipCase::SizeCut},
        SevenZipCase{"Aes256DeflatedDeclaredSizeGrown", "aes256-deflated.zip", SevenZipCase::SizeGrown},
        SevenZipCase{"Aes128StoredDeclaredSizeCut", "aes128-stored.zip", SevenZipCase::SizeCut},
        SevenZipCase{"Aes128StoredDeclaredSizeGrown", "aes128-stored.zip", SevenZipCase::SizeGrown},
        SevenZipCase{"Aes128DeflatedDeclaredSizeCut", "aes128-deflated.zip", SevenZipCase::SizeCut},
        SevenZipCase{"Aes128DeflatedDeclaredSizeGrown", "aes128-deflated.zip", SevenZipCase::SizeGrown}),
    [](const ::testing::TestParamInfo<SevenZipCase> &info) { return std::string(info.param.name); });

// An entry that unpacks to more than its directory declares is refused before more is written.
TEST(ArchiveReader, AnEntryLargerThanItDeclaresIsRefused)
{
    qmktest::TempFolder folder;
    const QString zip = folder.file("big.zip");
    // Two million identical bytes compress to a small entry, so the declared size is far below the
    // unpacked size.
    makeZip(zip, {{"Carriers.dbf", QByteArray(2000000, 'z')}});
    // The declared size, in the local header and the central directory, made 1,000 bytes.
    QByteArray bytes = readFile(zip);
    // Four little-endian bytes, the width of the size fields replaced below.
    const QByteArray small("\xe8\x03\x00\x00", 4);
    // Offset 22 of the first local header holds its uncompressed size.
    bytes.replace(22, 4, small);
    const qsizetype central = bytes.indexOf("PK\x01\x02");
    ASSERT_GT(central, 0);
    // Offset 24 of the central directory record holds the same size.
    bytes.replace(central + 24, 4, small);
    writeFile(zip, bytes);
    ZipReader reader(zip, QString());
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    EXPECT_EQ(kindOfFailure([&] { reader.extract(reader.entries().first(), sink); }), ArchiveError::Kind::Damaged);
    // Output stops no later than the declared size.
    EXPECT_LE(sink.size(), 1000);
}

// An archive whose files would not fit is refused before the folder changes, with a message that
// says so; staging never happens in the target folder.
TEST(ArchiveStaging, WhatWouldNotFitIsRefusedAndStagingStaysOutOfTheTarget)
{
    qmktest::TempFolder src, target;
    // The entries unpack to 3145728 + 5 = 3145733 bytes, which exceeds even the larger limit, 3 <<
    // 20 = 3145728, by five.
    makeZip(src.file("x.zip"), {{"a.dbf", QByteArray(3 << 20, '\0')}, {"b.dbf", "small"}});
    writeFile(target.file("a.dbf"), "old a");
    const auto before = folderState(target.path());
    for (const qint64 limit : {qint64(1 << 20), qint64(3 << 20)}) {
        SCOPED_TRACE(limit);
        // A fresh stage for each limit, so no state carries over between attempts.
        StagedExtraction stage(target.path());
        stage.setUnpackLimit(limit);
        try {
            stage.stage(src.file("x.zip"), QString(), StagedExtraction::Layout::TopLevelOnly, {});
            ADD_FAILURE() << "not refused";
        } catch (const ArchiveError &e) {
            EXPECT_EQ(e.kind(), ArchiveError::Kind::TooLarge);
            EXPECT_TRUE(e.message().contains("disk would be full")) << e.message().toStdString();
        }
        EXPECT_EQ(folderState(target.path()), before);
    }
    StagedExtraction stage(target.path());
    // Without setUnpackLimit the limit is positive and large enough for this archive.
    EXPECT_GT(stage.unpackLimit(), 0);
    stage.stage(src.file("x.zip"), QString(), StagedExtraction::Layout::TopLevelOnly, {});
    EXPECT_EQ(folderState(target.path()), before); // nothing of the stage in the shared folder
    // Every staged file must lie outside the target folder.
    for (const auto &f : stage.stagedFiles())
        EXPECT_FALSE(f.path.startsWith(target.path())) << f.path.toStdString();
    stage.commit();
    EXPECT_EQ(readFile(target.file("b.dbf")), "small");
    // After commit the large file arrives whole, replacing "old a".
    EXPECT_EQ(QFileInfo(target.file("a.dbf")).size(), 3 << 20);
}

} // namespace
