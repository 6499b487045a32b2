#include "letters/AdminLetterTools.h"
#include "letters/TFrmAdminLetter.h"

#include "core/TableCatalogue.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/NamedWidget.h"
#include "support/TestSupport.h"
#include "LetterToolsDataFolder.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The user's home (and so the Documents folder) inside a temporary folder.
class PrivateHome
{
public:
    PrivateHome()
    {
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"}) {
            mSaved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        }
        qputenv("HOME", QDir(mFolder.path()).absolutePath().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", QDir(mFolder.file(".config")).absolutePath().toLocal8Bit());
        qunsetenv("XDG_DOCUMENTS_DIR");
    }
    ~PrivateHome()
    {
        for (const auto &s : mSaved) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    QString path() const { return mFolder.path(); }

private:
    struct Saved
    {
        const char *name;
        QByteArray value;
        bool set;
    };
    qmktest::TempFolder mFolder;
    QList<Saved> mSaved;
};

class AdminLettersWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        useFreshDataFolder(folder);
        ASSERT_NO_FATAL_FAILURE(openAdminLetterTables(letters, categories, subcategories));
        letters::AdminLetterTools::numberLetters(letters);
    }

    PrivateHome home;
    qmktest::TempFolder folder;
    qmktest::TempIni ini;
    ui::ScriptedDialogs dialogs;
    dbf::Table letters, categories, subcategories;
};

// Esc leaves the window without writing anything and keeps the letter as it was.
TEST_F(AdminLettersWindow, EscCancelsWithoutWriting)
{
    const QString out = QDir(home.path()).filePath("out/");
    QDir().mkpath(out);
    letters.first();
    const QString state = letters.text(QStringLiteral("MISCSTR1"));
    letters::TFrmAdminLetter form(letters, categories, subcategories);
    qmktest::named<QLineEdit>(form, "Edit3")->setText(out);
    qmktest::named<QLineEdit>(form, "EdStateCode")->setText(QStringLiteral("ZZ"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(letters.state(), dbf::Table::State::Browse);
    EXPECT_EQ(letters.text(QStringLiteral("MISCSTR1")), state);
}

// The default output folder, Documents/QMKLetters/, is made the first time it is used;
// a folder the user typed is not made (a typing mistake is reported instead).
TEST_F(AdminLettersWindow, DefaultFolderIsMadeWhenFirstUsed)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(documents.startsWith(QDir(home.path()).absolutePath())) << documents.toStdString();
    const QString folder = QDir(documents).filePath("QMKLetters");
    ASSERT_FALSE(QDir(folder).exists());
    {
        letters::TFrmAdminLetter form(letters, categories, subcategories);
        EXPECT_EQ(QDir::cleanPath(qmktest::named<QLineEdit>(form, "Edit3")->text()), folder);
        qmktest::named<QPushButton>(form, "Button2")->click(); // Create MySQL Import Files
        EXPECT_TRUE(QDir(folder).exists(QStringLiteral("MasterLetters.txt")));
        qmktest::named<QPushButton>(form, "BtnOk")->click();
        EXPECT_TRUE(QDir(folder).exists(QStringLiteral("1.RTF")));
        EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
    }
    letters::TFrmAdminLetter typed(letters, categories, subcategories);
    const QString missing = QDir(home.path()).filePath("no-such-folder/");
    qmktest::named<QLineEdit>(typed, "Edit3")->setText(missing);
    qmktest::named<QPushButton>(typed, "BtnOk")->click();
    EXPECT_FALSE(QDir(missing).exists());
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts().first().contains("no-such-folder"));
}

// The import files read the subcategories in record order and put them back on CATSUBCAT for the
// library window. When that order cannot be had again (an index without the tag), the files are
// still written and the user is told, rather than finding the list silently out of order.
TEST_F(AdminLettersWindow, SubcategoryOrderThatCannotComeBackIsReported)
{
    const auto &layout = qmk::TableCatalogue::instance().table(QStringLiteral("SubCategories.dbf"));
    const QString bare = folder.file("BareSubCategories.dbf");
    dbf::Table::create(bare, layout.fields);
    dbf::Table untagged;
    untagged.open(bare);
    const QString out = QDir(home.path()).filePath("out/");
    QDir().mkpath(out);
    letters::TFrmAdminLetter form(letters, categories, untagged);
    qmktest::named<QLineEdit>(form, "Edit3")->setText(out);
    qmktest::named<QPushButton>(form, "Button2")->click();
    EXPECT_TRUE(QDir(out).exists(QStringLiteral("MasterLetters.txt")));
    EXPECT_TRUE(QDir(out).exists(QStringLiteral("SubCategory.txt")));
    const auto errors = dialogs.calls(ui::DialogCall::Kind::Message);
    ASSERT_EQ(errors.size(), 1u) << dialogs.messageTexts().join('\n').toStdString();
    EXPECT_EQ(errors[0].box, ui::BoxKind::Error);
    EXPECT_TRUE(errors[0].text.contains("CATSUBCAT")) << errors[0].text.toStdString();
}

} // namespace
