/*
 * Runs the main window's start-up against a data folder damaged in one of three ways. For each
 * case it checks that creation throws nothing, that the user saw at least one message, and that
 * the failure flag is set exactly when the case should stop. Each StartupFailure carries a damage
 * lambda that runs on the installed workstation's folder before a TMainForm is built. Cases that
 * stop are also shown and must hide themselves.
 */
#include "app/TMainForm.h"
#include "core/AppState.h"
#include "core/SharedTables.h"
#include "platform/dbf/FileResolver.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/CaseName.h"
#include "support/InstalledWorkstation.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Works on the path dbf::FileResolver::resolve gives for the name in that folder, not on the
// literal name.
QString stored(const QString &folder, const QString &name)
{
    return dbf::FileResolver::resolve(folder, name);
}

// The damage that used to end the program with no message before its window showed: the main
// window's start-up now tells the user, and either goes on to the sign-in or closes its window.
struct StartupFailure
{
    const char *what;
    std::function<void(const QString &folder)> damage;
    // True when start-up should carry on to the sign-in; the test expects TableOpenFailed to equal
    // its negation.
    bool goesOn;
};

using MainWindowStartup = qmktest::InstalledWorkstation<::testing::TestWithParam<StartupFailure>>;

TEST_P(MainWindowStartup, TellsTheUserAndNeverEndsInAnException)
{
    const StartupFailure &c = GetParam();
    // The damage runs before the form exists, so FormCreate meets the folder already broken.
    c.damage(folder);
    {
        app::TMainForm form;
        ASSERT_NO_THROW(form.FormCreate()) << c.what;
        EXPECT_FALSE(dialogs.messageTexts().isEmpty()) << c.what;
        EXPECT_EQ(qmk::appState().TableOpenFailed, !c.goesOn) << c.what;
        if (!c.goesOn) {
            // A failed start closes the window the moment it shows, before anyone signs in.
            form.show();
            // Polls at most 100 times 10 ms, about one second, and stops early as soon as the
            // window is hidden.
            for (int i = 0; i < 100 && form.isVisible(); ++i)
                QTest::qWait(10);
            EXPECT_FALSE(form.isVisible()) << c.what;
        }
        qmk::appState().TableOpenFailed = true; // nothing to save when the test window goes
    }
}

// Only the deleted session table stops the start; the cut agency table and the junk update both
// let it go on.
INSTANTIATE_TEST_SUITE_P(Damage, MainWindowStartup,
                         ::testing::Values(StartupFailure{"session table deleted",
                                                          [](const QString &f) {
                                                              QFile::remove(stored(f, "InUse.dbf"));
                                                              QFile::remove(stored(f, "InUse.mdx"));
                                                          },
                                                          false},
                                           StartupFailure{"agency table cut to 20 bytes without its index",
                                                          [](const QString &f) {
                                                              QFile(stored(f, "Agencies.dbf")).resize(20);
                                                              QFile::remove(stored(f, "Agencies.mdx"));
                                                          },
                                                          true},
                                           StartupFailure{"40 bytes of junk as a letter-library update",
                                                          [](const QString &f) {
                                                              // Joined without the resolver, so folder must end in
                                                              // a separator; the file is created new rather than
                                                              // cut.
                                                              QFile junk(f + "MergeCategories.dbf");
                                                              if (junk.open(QIODevice::WriteOnly))
                                                                  junk.write(QByteArray(40, 'j'));
                                                          },
                                                          true}),
                         qmktest::NamedCases());

} // namespace
