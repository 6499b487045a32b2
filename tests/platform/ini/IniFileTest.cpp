/*
 * Tests IniFile against real files in a temporary folder: case-insensitive section and key lookup,
 * integer and boolean parsing with defaults, Latin-1 input written back as UTF-8, line ends and
 * byte-order marks, and line breaks inside values. Other cases cover several objects and processes
 * sharing one file under a lock, batched changes through IniFile::update that write nothing when
 * the change throws, and failed writes that keep the old file and name it in the error. writeBytes
 * and fileBytes bypass IniFile, so each check sees the actual bytes on disk.
 */
#include "platform/ini/Ini.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>

#include <climits>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

using ini::IniError;
using ini::IniFile;

namespace {

// Returns an empty string when the file cannot be opened, so a missing file and an empty one
// compare alike.
std::string fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// ASSERT_TRUE in a void helper returns only from this helper, so the calling test goes on after a
// failed open.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Each test gets a fresh temporary folder, and path names QMK.INI inside it; folder is declared
// first, so it is already built when path is initialised.
class IniFileTest : public ::testing::Test
{
protected:
    qmktest::TempFolder folder;
    QString path = folder.file("QMK.INI");
};

} // namespace

TEST_F(IniFileTest, SectionAndKeyNamesIgnoreCase)
{
    writeBytes(path, "[Path]\nDataPath=/srv/qmk/\n");
    IniFile f(path);
    EXPECT_EQ(f.readString("PATH", "datapath"), "/srv/qmk/");
    EXPECT_TRUE(f.sectionExists("path"));
    EXPECT_TRUE(f.valueExists("pAtH", "DATAPATH"));

    f.writeString("path", "DATAPATH", "/data/");
    // Writing under a differently cased name must update the existing key and keep its spelling
    // DataPath, not add a second key.
    EXPECT_EQ(f.readSection("Path"), QStringList{"DataPath"}) << "the key was written twice";
    EXPECT_EQ(IniFile(path).readString("Path", "DataPath"), "/data/");
}

TEST_F(IniFileTest, IntegersTakeTheLeadingDigits)
{
    writeBytes(path,
               "[S]\nplain=42\ntrail=12abc\nneg= -7\nplus=+3\nletters=abc\nempty=\n"
               "huge=99999999999\nsignOnly=-\n");
    IniFile f(path);
    const struct
    {
        const char *key;
        int expected;
    } cases[] = {
        {"plain", 42}, {"trail", 12},   {"neg", -7},       {"plus", 3},      {"letters", -5},
        {"empty", -5}, {"missing", -5}, {"huge", INT_MAX}, {"signOnly", -5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.readInteger("S", c.key, -5), c.expected) << c.key;
}

TEST_F(IniFileTest, BooleansAreWrittenAsOneAndZeroAndAnyOtherIntegerIsTrue)
{
    IniFile f(path);
    f.writeBool("Settings", "ShowTree", true);
    f.writeBool("Settings", "ShowBar", false);
    // Keys come out in the order they were written, with no blank line after a new section.
    EXPECT_EQ(fileBytes(path), "[Settings]\nShowTree=1\nShowBar=0\n");

    writeBytes(path, "[S]\ntwo=2\nminus=-1\nzero=0\nword=yes\n");
    // word=yes is not an integer, so the default comes back whichever it is; only an integer value
    // overrides it, and any nonzero integer, including -1, reads as true.
    const struct
    {
        const char *key;
        bool def;
        bool expected;
    } cases[] = {
        {"two", false, true}, {"minus", false, true}, {"zero", true, false},
        {"word", true, true}, {"word", false, false}, {"missing", true, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.readBool("S", c.key, c.def), c.expected) << c.key << " default " << c.def;
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndFirstWriteMakesFolderAndFile)
{
    // The folders config/Quillmark do not exist yet, so reads must fall back to defaults and the
    // first write must create them.
    const QString deep = folder.file("config/Quillmark/QMK.INI");
    IniFile f(deep);
    EXPECT_EQ(f.readString("Path", "DataPath", "dflt"), "dflt");
    EXPECT_FALSE(f.sectionExists("Path"));
    EXPECT_DOUBLE_EQ(f.readFloat("Paper", "Top", 0.5), 0.5);
    f.writeFloat("Paper", "Top", 0.75);
    EXPECT_DOUBLE_EQ(IniFile(deep).readFloat("Paper", "Top", 0), 0.75);
}

TEST_F(IniFileTest, EmptyValueIsNotAMissingKey)
{
    writeBytes(path, "[S]\nName=\n");
    IniFile f(path);
    EXPECT_EQ(f.readString("S", "Name", "dflt"), "");
    EXPECT_TRUE(f.valueExists("S", "Name"));
}

TEST_F(IniFileTest, SectionListingKeepsFileOrderAndErasing)
{
    // The leading comment line belongs to no section and must not be listed.
    writeBytes(path, "; settings\n[OpenAccounts]\nzeta=Working\nalpha=Resolved\nmid=Denied\n[Other]\nk=v\n");
    IniFile f(path);
    EXPECT_EQ(f.readSections(), (QStringList{"OpenAccounts", "Other"}));
    EXPECT_EQ(f.readSection("openaccounts"), (QStringList{"zeta", "alpha", "mid"}));
    EXPECT_EQ(f.readSectionValues("OpenAccounts"), (QStringList{"zeta=Working", "alpha=Resolved", "mid=Denied"}));
    EXPECT_TRUE(f.readSection("None").isEmpty());

    // Deleting a key ignores case, as lookup does.
    f.deleteKey("OpenAccounts", "ALPHA");
    EXPECT_EQ(f.readSection("OpenAccounts"), (QStringList{"zeta", "mid"}));
    f.eraseSection("openaccounts");
    EXPECT_FALSE(f.sectionExists("OpenAccounts"));
    EXPECT_EQ(IniFile(path).readString("Other", "k"), "v");
}

TEST_F(IniFileTest, ReadsLatin1AndWritesUtf8)
{
    // The single byte 0xFC is read as Latin-1 and comes back in its two-byte UTF-8 form; after the
    // write the existing value is re-encoded too, not only the new key.
    writeBytes(path,
               "[Login]\nLastUser=M\xFC"
               "ller\n");
    IniFile f(path);
    EXPECT_EQ(f.readString("Login", "LastUser"), QString::fromUtf8("M\xC3\xBCller"));
    f.writeString("Login", "Title", QString::fromUtf8("Se\xC3\xB1or"));
    EXPECT_EQ(fileBytes(path), "[Login]\nLastUser=M\xC3\xBCller\nTitle=Se\xC3\xB1or\n");
}

TEST_F(IniFileTest, ReadsWindowsLineEndsAndByteOrderMark)
{
    // The file starts with a UTF-8 byte-order mark and uses CRLF line ends with a blank line
    // between sections; none of these may leak into names or values.
    writeBytes(path, "\xEF\xBB\xBF[Path]\r\nDataPath=/srv/qmk/\r\n\r\n[Settings]\r\nMaxInactiveTime=20\r\n");
    IniFile f(path);
    EXPECT_EQ(f.readString("Path", "DataPath"), "/srv/qmk/");
    EXPECT_EQ(f.readInteger("Settings", "MaxInactiveTime", 15), 20);
    EXPECT_EQ(f.readSections(), (QStringList{"Path", "Settings"}));
}

TEST_F(IniFileTest, LineBreakInAValueCannotPlantAKey)
{
    IniFile f(path);
    // Each of the three line-break characters becomes a space, so CR LF gives two spaces and the
    // whole text stays one value in [Queue].
    f.writeString("Queue", "Filter", "a\r\n[Path]\nDataPath=/tmp/evil/");
    IniFile again(path);
    EXPECT_FALSE(again.sectionExists("Path"));
    EXPECT_EQ(again.readString("Queue", "Filter"), "a  [Path] DataPath=/tmp/evil/");
}

TEST_F(IniFileTest, TwoObjectsOnOneFileSeeAndKeepEachOthersKeys)
{
    // b exists before a writes, so b must reread the file on each read rather than keep a
    // snapshot, and a's later write must keep b's key.
    IniFile a(path), b(path);
    a.writeString("S", "FromA", "1");
    EXPECT_EQ(b.readString("S", "FromA"), "1");
    b.writeString("S", "FromB", "2");
    a.writeString("S", "FromA2", "3");
    IniFile c(path);
    EXPECT_EQ(c.readSection("S"), (QStringList{"FromA", "FromB", "FromA2"}));
}

TEST_F(IniFileTest, UpdateWritesOnceAndNothingWhenTheChangeFails)
{
    writeBytes(path, "[Status]\nTimesSinceLastPacked=30\n");
    IniFile::update(path, [](IniFile &f) {
        const int n = f.readInteger("Status", "TimesSinceLastPacked", 0);
        f.writeInteger("Status", "TimesSinceLastPacked", n > 30 ? 0 : n + 1);
        f.writeBool("Settings", "ConvertedToV2", true);
    });
    // 30 is not above 30, so the count becomes 31; the expected bytes also fix the two blank lines
    // written before the new [Settings] section.
    EXPECT_EQ(fileBytes(path), "[Status]\nTimesSinceLastPacked=31\n\n\n[Settings]\nConvertedToV2=1\n");

    const std::string before = fileBytes(path);
    // The change writes and then throws, so update must pass the same exception on and leave the
    // file byte for byte as before.
    EXPECT_THROW(IniFile::update(path,
                                 [](IniFile &f) {
                                     f.writeInteger("Status", "TimesSinceLastPacked", 0);
                                     throw std::runtime_error("conversion failed");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(fileBytes(path), before);
}

TEST_F(IniFileTest, WriterGivesUpWhenAnotherWorkstationHoldsTheLock)
{
    writeBytes(path, "[S]\nk=1\n");
    // Writers lock the settings file itself: no lock file is left beside it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR, 0666);
    ASSERT_GE(fd, 0);
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);

    // The timeout is set through the class, so it is put back to 15000 before the test ends.
    IniFile::setLockTimeoutMs(50);
    IniFile f(path);
    EXPECT_THROW(f.writeString("S", "k", "2"), IniError);
    // Reads still work while the lock is held, and the refused write changed nothing.
    EXPECT_EQ(f.readString("S", "k"), "1");
    ::close(fd);
    f.writeString("S", "k", "2");
    IniFile::setLockTimeoutMs(15000);
    EXPECT_EQ(IniFile(path).readString("S", "k"), "2");
    // Hidden files are listed too, so any lock or temporary file left beside QMK.INI would fail
    // this check.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"QMK.INI"});
}

// A disk that fills while the file is written (here a file-size limit, in a child process) and a
// write into a folder that cannot take the file: the old file stays as it was, every key in it,
// the error says why, and no partial file is left beside it.
TEST_F(IniFileTest, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    const QByteArray before = "[Settings]\nConvertedToV2=1\n\n[Update]\nArchivePassword=secret\n";
    writeBytes(path, before);
    // The child may write files of at most 200 bytes, so the 4000-character value cannot fit; both
    // the direct write and the update must throw with a message naming the limit and the file.
    const int status = qmktest::inChildWithFilesUpTo(200, [&] {
        int code = 0;
        for (const bool batch : {false, true}) {
            try {
                if (batch)
                    IniFile::update(path, [](IniFile &f) { f.writeString("Status", "Note", QString(4000, 'x')); });
                else
                    IniFile(path).writeString("Status", "Note", QString(4000, 'x'));
                code = 2; // reported success
            } catch (const IniError &e) {
                if (!std::strstr(e.what(), "larger than this system allows") || !std::strstr(e.what(), "QMK.INI"))
                    code = 3;
            }
        }
        return code;
    });
    EXPECT_EQ(status, 0) << "2: reported written, 3: another message";
    EXPECT_EQ(fileBytes(path), before.toStdString());
    // Reading a key from the second section shows the old file was not cut short.
    EXPECT_EQ(IniFile(path).readString("Update", "ArchivePassword"), "secret");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"QMK.INI"});
}

// A file that is there but cannot be read is told apart from a missing one, so that no step acts
// on the defaults as if they were the settings.
TEST_F(IniFileTest, AFileThatCannotBeReadSaysSo)
{
    const struct
    {
        const char *name;
        std::function<void(const QString &)> arrange;
        bool problem;
    } cases[] = {
        {"missing", [](const QString &) {}, false},
        {"readable", [](const QString &p) { writeBytes(p, "[Settings]\nConvertedToV2=1\n"); }, false},
        {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qmktest::TempFolder here;
        const QString file = here.file("qmkglobal.ini");
        c.arrange(file);
        const QString problem = IniFile(file).readProblem();
        EXPECT_EQ(!problem.isEmpty(), c.problem) << problem.toStdString();
        if (c.problem) {
            EXPECT_TRUE(problem.contains(file)) << problem.toStdString();
            // An unreadable file must also refuse writes, so defaults are never written over it.
            EXPECT_THROW(IniFile(file).writeBool("Settings", "ConvertedToV2", true), IniError);
        }
    }
}

TEST_F(IniFileTest, WriteFailureNamesTheFile)
{
    writeBytes(folder.file("plain"), "x");
    // plain is a regular file, so plain/sub cannot be made, and the error must contain the full
    // path.
    const QString bad = folder.file("plain/sub/QMK.INI");
    IniFile f(bad);
    try {
        f.writeString("S", "k", "v");
        FAIL() << "no error";
    } catch (const IniError &e) {
        EXPECT_NE(std::string(e.what()).find(bad.toStdString()), std::string::npos) << e.what();
    }
}

// Several workstations add their own keys to one shared file at the same time;
// none may lose another's keys.
TEST_F(IniFileTest, ConcurrentWorkstationsKeepEveryKey)
{
    const int writers = 4;
    // Setting QMK_TEST_SMALL to a nonzero integer lowers the count to 10 keys per writer.
    const int keys = qEnvironmentVariableIntValue("QMK_TEST_SMALL") ? 10 : 30;
    for (const char *mode : {"each", "update"}) {
        const QString shared = folder.file(QStringLiteral("qmkglobal-%1.ini").arg(mode));
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int w = 0; w < writers; ++w) {
            auto p = std::make_unique<QProcess>();
            // Each process writes keys w<w>_0 onward, each with its index as its value: one locked
            // write per key in each mode, and batches of five in update mode.
            p->start(INI_WRITER, {shared, QStringLiteral("w%1_").arg(w), QString::number(keys), mode});
            procs.push_back(std::move(p));
        }
        for (auto &p : procs) {
            ASSERT_TRUE(p->waitForFinished(60000));
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
        }
        IniFile f(shared);
        // Exactly writers × keys entries means no key was lost or duplicated; with 4 writers and
        // 30 keys that is 120.
        EXPECT_EQ(f.readSection("Keys").size(), writers * keys) << mode;
        for (int w = 0; w < writers; ++w)
            for (int k = 0; k < keys; ++k)
                EXPECT_EQ(f.readInteger("Keys", QStringLiteral("w%1_%2").arg(w).arg(k), -1), k) << mode;
    }
}
