#include "platform/ini/WholeFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

#include <sys/stat.h>

using ini::WholeFile;

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Runs `write` where files may grow to 2,000 bytes only, as on a disk that fills while the file is
// written: 0 when the writer said that the file outgrew what the system allows.
int underAFullDisk(const std::function<bool(QString *error)> &write)
{
    return qmktest::inChildWithFilesUpTo(2000, [&] {
        QString error;
        const bool ok = write(&error);
        return ok ? 2 : error == QStringLiteral("the file would be larger than this system allows") ? 0 : 3;
    });
}

} // namespace

// Whatever the shape of the writes (one small block a buffer would have hidden, a block larger than
// any buffer, many small pieces, a file kept aside for its caller), a disk that fills while the file
// is written leaves the old file whole and nothing else beside it, and the writer says why.
TEST(WholeFile, AFullDiskKeepsTheOldFileWholeAndSaysWhy)
{
    const struct Case
    {
        const char *name;
        std::function<bool(const QString &path, QString *error)> write;
    } cases[] = {
        {"OneSmallBlock",
         [](const QString &path, QString *error) { return WholeFile::write(path, QByteArray(5000, 'n'), error); }},
        {"OneLargeBlock",
         [](const QString &path, QString *error) {
             return WholeFile::write(path, QByteArray(4 << 20, 'n'), error);
         }},
        {"ManySmallPieces",
         [](const QString &path, QString *error) {
             WholeFile file(path);
             bool ok = file.open();
             for (int i = 0; ok && i < 100; ++i)
                 ok = file.append(QByteArray(100, 'n'));
             ok = ok && file.commit();
             *error = file.errorString();
             return ok;
         }},
        {"KeptAside",
         [](const QString &path, QString *error) {
             WholeFile file(path);
             const bool ok = file.open() && file.append(QByteArray(5000, 'n')) && !file.keepAside().isEmpty();
             *error = file.errorString();
             return ok;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qmktest::TempFolder folder;
        const QString path = folder.file("export.txt");
        const QByteArray before = "the old file\r\n";
        put(path, before);
        EXPECT_EQ(underAFullDisk([&](QString *error) { return c.write(path, error); }), 0);
        EXPECT_EQ(contents(path), before);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"export.txt"});
    }
}

// A file that fits replaces the old one whole and keeps its mode; a folder that cannot take the
// file says why and leaves nothing.
TEST(WholeFile, ReplacesTheOldFileKeepingItsModeOrSaysWhyNot)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("list.txt");
    put(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QString error;
    ASSERT_TRUE(WholeFile::write(path, "new contents", &error)) << error.toStdString();
    EXPECT_EQ(contents(path), "new contents");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.txt"});

    EXPECT_FALSE(WholeFile::write(folder.file("no such folder/list.txt"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

// A start clears the temporary files writers left when they were killed, never one being written
// at that moment (here or at another workstation), which is then put in place as usual.
TEST(WholeFile, ClearingLeftFilesSparesTheOnesBeingWritten)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("Working_Accounts.dbf");
    put(path, "old");
    put(folder.file("CV_Accounts.dbf.new-qmk-a1B2c3"), "left by a killed start");
    // A file the user named like one is theirs.
    put(folder.file("appeal.new-a1B2c3"), "a user's file");
    WholeFile writing(path);
    ASSERT_TRUE(writing.open());
    ASSERT_TRUE(writing.append("new"));
    // One kept aside for its caller to put in place is spared too, while its writer lives.
    WholeFile kept(folder.file("qmkglobal.ini"));
    ASSERT_TRUE(kept.open() && kept.append("[Update]"));
    const QString keptName = kept.keepAside();
    ASSERT_FALSE(keptName.isEmpty());
    EXPECT_EQ(WholeFile::clearStale(folder.path()), 1);
    EXPECT_TRUE(QFile::exists(writing.tempPath()));
    EXPECT_TRUE(QFile::exists(keptName));
    ASSERT_TRUE(QFile::rename(keptName, folder.file("qmkglobal.ini")));
    ASSERT_TRUE(writing.commit()) << writing.errorString().toStdString();
    EXPECT_EQ(contents(path), "new");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"Working_Accounts.dbf", "appeal.new-a1B2c3", "qmkglobal.ini"}));
}
