#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "core/StartupMaintenance.h"
#include "core/UpdateArchive.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"

#include "platform/archive/ZipFixture.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using archivetest::RawEntry;
using qmk::UpdateArchive;

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes of a small sound table, different for every name.
QByteArray tableBytes(const QString &field)
{
    qmktest::TempFolder scratch;
    dbf::Table::create(scratch.file("t.dbf"), {{field, dbf::FieldType::Character, 10, 0}});
    return fileBytes(scratch.file("t.dbf"));
}

class UpdateArchiveFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmk::DataFolderMaker(qmktest::sourcePath(QStringLiteral("data")))
            .makeWithPasswordHash(data.path(), "not-a-real-hash");
        qmk::appState().reset();
        qmk::appState().setDataFolder(data.path());
    }
    void setPassword(const QString &password)
    {
        ini::IniFile(data.file("qmkglobal.ini")).writeString("Update", "ArchivePassword", password);
    }
    QString upd() const { return data.file(UpdateArchive::fileName()); }

    qmktest::TempIni ini;
    qmktest::TempFolder data;
    ui::ScriptedDialogs dialogs;
};

TEST_F(UpdateArchiveFolder, NothingToDoWithoutAnUpdate)
{
    EXPECT_FALSE(UpdateArchive::ApplyUpdateArchive());
    EXPECT_TRUE(dialogs.calls().empty());
}

// The files arrive flat in the data folder, wherever they lie in the archive, and the archive goes.
TEST_F(UpdateArchiveFolder, AnUpdateIsUnpackedFlatAndDeleted)
{
    setPassword("KEYFROMSETTING");
    const QByteArray letters = tableBytes("LETTERS"), categories = tableBytes("CATS"), users = tableBytes("USERS");
    archivetest::makeZip(upd(),
                         {{"library/MergeMasterLetters.dbf", letters},
                          {"library/", ""},
                          {"MergeCategories.dbf", categories},
                          {"deep\\er\\qmk.hlp", "help"},
                          {"USERS.DBF", users}},
                         "KEYFROMSETTING");
    EXPECT_TRUE(UpdateArchive::ApplyUpdateArchive());
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(upd()));
    EXPECT_EQ(fileBytes(data.file("MergeMasterLetters.dbf")), letters);
    EXPECT_EQ(fileBytes(data.file("MergeCategories.dbf")), categories);
    EXPECT_EQ(fileBytes(data.file("qmk.hlp")), "help");
    EXPECT_EQ(fileBytes(data.file("users.dbf")), users); // replaced under its own spelling
    EXPECT_FALSE(QFileInfo::exists(data.file("USERS.DBF")));
    EXPECT_FALSE(QFileInfo::exists(data.file("library")));
}

// An update that cannot be applied leaves every file of the folder as it was, itself included,
// and says why.
TEST_F(UpdateArchiveFolder, ABadUpdateChangesNothingAndSaysWhy)
{
    const QByteArray big = archivetest::noise(20000, 5);
    const struct
    {
        const char *label;
        QList<RawEntry> entries;
        const char *archivePassword;
        const char *setting;
        const char *damage; // "", "flip", "garbage", "rename"
        bool holdUsers;
        const char *reason;
    } cases[] = {
        {"wrong password", {{"MergeCategories.dbf", "c"}}, "vendor", "other", "", false, "ArchivePassword"},
        {"password not set", {{"MergeCategories.dbf", "c"}}, "vendor", "", "", false, "ArchivePassword"},
        {"damaged",
         {{"MergeCategories.dbf", "c"}, {"MergeMasterLetters.dbf", big}},
         "",
         "",
         "flip",
         false,
         "damaged"},
        {"not a zip", {}, "", "", "garbage", false, "damaged"},
        // The archiver refuses a second entry of one name: the second is renamed in the bytes.
        {"two files of one name",
         {{"MergeCategories.dbf", "first"}, {"MergeCategoriez.dbf", "second"}},
         "",
         "",
         "rename",
         false,
         "two files named \"MergeCategories.dbf\", so it is damaged"},
        {"parent step", {{"MergeCategories.dbf", "c"}, {"../evil.dbf", "e"}}, "", "", "", false, "outside"},
        {"link", {{"Users.dbf", "/etc/passwd", true}}, "", "", "", false, "link"},
        {"table in use", {{"MergeCategories.dbf", "c"}, {"Users.dbf", "u"}}, "", "", "", true, "users.dbf"},
        {"memo table without its memo file",
         {{"MasterLetters.dbf", fileBytes(data.file("MasterLetters.dbf"))}},
         "",
         "",
         "",
         false,
         "MasterLetters.dbt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        dialogs.clear();
        setPassword(QString::fromLatin1(c.setting));
        if (QByteArray(c.damage) == "garbage") {
            QFile f(upd());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(archivetest::noise(3000, 1));
        } else {
            archivetest::makeZip(upd(), c.entries, QString::fromLatin1(c.archivePassword));
            if (QByteArray(c.damage) == "rename") {
                QByteArray bytes = fileBytes(upd());
                bytes.replace("MergeCategoriez.dbf", "MergeCategories.dbf");
                QFile f(upd());
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(bytes);
            }
            if (QByteArray(c.damage) == "flip") {
                QByteArray bytes = fileBytes(upd());
                bytes[bytes.indexOf("MergeMasterLetters.dbf") + 22 + 300] ^= 0x33;
                QFile f(upd());
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(bytes);
            }
        }
        const auto before = archivetest::folderState(data.path());
        dbf::Table users;
        if (c.holdUsers)
            users.open(data.file("users.dbf"));
        EXPECT_FALSE(UpdateArchive::ApplyUpdateArchive());
        users.close();
        // An archive that can never be applied is set aside as it was, to be reported once; one
        // that may be applied later stays for the next start.
        auto expected = before;
        const bool setAside = QByteArray(c.damage) != "" || QByteArray(c.reason) == "outside"
            || QByteArray(c.reason) == "link" || QByteArray(c.reason) == "MasterLetters.dbt";
        if (setAside)
            expected["qmk.upd.damaged"] = expected.take("qmk.upd");
        EXPECT_EQ(archivetest::folderState(data.path()), expected);

        ASSERT_EQ(dialogs.messageTexts().size(), 1);
        const QString message = dialogs.messageTexts().first();
        EXPECT_TRUE(message.contains("was not applied")) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.reason), Qt::CaseInsensitive)) << message.toStdString();
        EXPECT_EQ(dialogs.lastMessage()->box, ui::BoxKind::Warning);
        // The reason is a sentence of its own.
        EXPECT_TRUE(message.contains(QRegularExpression(R"([.!?]  The data folder was not changed)")))
            << message.toStdString();
        if (setAside) {
            EXPECT_TRUE(message.contains("set aside as")) << message.toStdString();
            // The next start says nothing more about it.
            dialogs.clear();
            EXPECT_FALSE(UpdateArchive::ApplyUpdateArchive());
            EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('|').toStdString();
            QFile::remove(data.file("qmk.upd.damaged"));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(data.path() + "../evil.dbf"));
}

// The shared settings file is found whatever the case of its name, like every data-folder file.
TEST_F(UpdateArchiveFolder, ThePasswordIsFoundWhateverTheCaseOfTheSettingsFile)
{
    const QByteArray categories = tableBytes("CATS");
    for (const char *spelling : {"qmkglobal.ini", "QMKGLOBAL.INI", "QmkGlobal.Ini"}) {
        SCOPED_TRACE(spelling);
        dialogs.clear();
        setPassword("CAPITALKEY");
        const QString current = dbf::FileResolver::resolve(data.path(), "qmkglobal.ini");
        const QString spelled = data.file(QString::fromLatin1(spelling));
        ASSERT_TRUE(current == spelled || QFile::rename(current, spelled));
        EXPECT_EQ(UpdateArchive::password(data.path()), "CAPITALKEY");
        archivetest::makeZip(upd(), {{"MergeCategories.dbf", categories}}, "CAPITALKEY");
        EXPECT_TRUE(UpdateArchive::ApplyUpdateArchive()) << dialogs.messageTexts().join('|').toStdString();
        EXPECT_FALSE(QFileInfo::exists(upd()));
        EXPECT_EQ(fileBytes(data.file("MergeCategories.dbf")), categories);
        QFile::remove(data.file("MergeCategories.dbf"));
        ASSERT_TRUE(spelled == data.file("qmkglobal.ini") || QFile::rename(spelled, data.file("qmkglobal.ini")));
    }
}

// An update that carries qmkglobal.ini adds its keys; the folder's own keys it does not carry
// (which conversions have run, the update password) stay, whatever the case of the file's name.
TEST_F(UpdateArchiveFolder, AnUpdateMergesTheSettingsItCarries)
{
    setPassword("KEEPME");
    {
        ini::IniFile ini(data.file("qmkglobal.ini"));
        ini.writeBool("Settings", "ConvertedToV2", true);
        ini.writeBool("Settings", "ConvertedToV25", true);
        ini.writeBool("Settings", "ConvertedToV5", true);
        ini.writeString("Settings", "Vendor", "old");
    }
    archivetest::makeZip(
        upd(), {{"files/QMKGLOBAL.INI", "[Settings]\r\nVendor=new\r\n[Links]\r\nSite=https://example.org\r\n"}},
        "KEEPME");
    EXPECT_TRUE(UpdateArchive::ApplyUpdateArchive()) << dialogs.messageTexts().join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(data.file("QMKGLOBAL.INI")) && QFileInfo::exists(data.file("qmkglobal.ini")));
    ini::IniFile ini(dbf::FileResolver::resolve(data.path(), "qmkglobal.ini"));
    for (const char *flag : {"ConvertedToV2", "ConvertedToV25", "ConvertedToV5"})
        EXPECT_TRUE(ini.readBool("Settings", flag, false)) << flag;
    EXPECT_EQ(ini.readString("Update", "ArchivePassword"), "KEEPME");
    EXPECT_EQ(ini.readString("Settings", "Vendor"), "new");
    EXPECT_EQ(ini.readString("Links", "Site"), "https://example.org");
}

// A damaged update table (delivered so, or cut short) is reported with the engine's cause under
// its name, and set aside so that the next start goes on; a sound one waits for its merge.
TEST_F(UpdateArchiveFolder, ADamagedUpdateTableIsReportedAndSetAside)
{
    QFile junk(data.file("MergeCategories.dbf"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(archivetest::noise(40, 9));
    junk.close();
    const QByteArray letters = tableBytes("LETTERS");
    QFile sound(data.file("MergeMasterLetters.dbf"));
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    sound.write(letters);
    sound.close();

    // The start-up's two steps: the archive (none here), then the merge of what an update left.
    EXPECT_NO_THROW(UpdateArchive::ApplyUpdateArchive());
    EXPECT_NO_THROW(qmk::StartupMaintenance::MergeLetterLibrary());
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    const QString message = dialogs.messageTexts().first();
    EXPECT_TRUE(message.contains("MergeCategories.dbf")) << qPrintable(message);
    // Named once as the table that failed, once more in the name it was set aside under.
    EXPECT_EQ(message.count(data.file("MergeCategories.dbf")), 2) << qPrintable(message);
    EXPECT_FALSE(message.contains("MergeMasterLetters")) << qPrintable(message);
    EXPECT_FALSE(QFileInfo::exists(data.file("MergeCategories.dbf")));
    EXPECT_TRUE(QFileInfo::exists(data.file("MergeCategories.dbf.damaged")));
    EXPECT_EQ(fileBytes(data.file("MergeMasterLetters.dbf")), letters);
    // The next start is not held up by the damaged table.
    dialogs.clear();
    EXPECT_NO_THROW(UpdateArchive::ApplyUpdateArchive());
    EXPECT_FALSE(QFileInfo::exists(data.file("MergeCategories.dbf")));
}

} // namespace
