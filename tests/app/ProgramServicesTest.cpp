/*
 * Tests the seams through which lower layers open windows of higher ones. With each seam emptied,
 * its use throws GatewayMissing naming the seam, and nothing is shown on the way. After
 * installProgramServices(), every listed seam reports that something is installed. A second test
 * runs runStartup() with start-ups that succeed or throw. It checks the returned result, the
 * TableOpenFailed flag and the error message shown.
 */
#include "app/ProgramServices.h"
#include "core/AppState.h"
#include "core/CarrierOnTheFly.h"
#include "core/EditorGateway.h"
#include "core/GatewayMissing.h"
#include "core/HelpGateway.h"
#include "core/LetterSelection.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every seam through which a lower layer opens a window of a higher one: how to empty it, whether
// something is behind it, and a use of it.
struct Seam
{
    const char *name;
    // Empties the seam by installing an empty function.
    std::function<void()> clear;
    std::function<bool()> installed;
    std::function<void()> use;
};

// Builds a fresh list on each call, so SetUp, the test and TearDown all walk the same four seams.
QList<Seam> seams()
{
    return {
        {"EditorGateway", [] { qmk::EditorGateway::setOpener({}); }, &qmk::EditorGateway::isAvailable,
         [] { qmk::EditorGateway::open({}); }},
        {"LetterSelection", [] { qmk::LetterSelection::setChooser({}); }, &qmk::LetterSelection::isAvailable,
         [] { qmk::LetterSelection::choose(nullptr); }},
        {"CarrierOnTheFly", [] { qmk::CarrierOnTheFly::setPropsDialog({}); }, &qmk::CarrierOnTheFly::isAvailable,
         [] {
             dbf::Table carriers;
             qmk::CarrierOnTheFly::AddCarrier(carriers, QStringLiteral("New Carrier"), nullptr);
         }},
        {"HelpGateway", [] { qmk::HelpGateway::setOpener({}); }, &qmk::HelpGateway::isAvailable,
         [] { qmk::HelpGateway::show(0); }},
    };
}

class ProgramServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmk::appState().reset();
        // Seams are static, so anything installed by an earlier test is cleared first.
        for (const Seam &s : seams())
            s.clear();
    }
    void TearDown() override
    {
        for (const Seam &s : seams())
            s.clear();
        qmk::appState().reset();
    }
    ui::ScriptedDialogs dialogs;
};

TEST_F(ProgramServices, AnEmptySeamFailsNamingItselfAndTheProgramsWiringFillsEveryOne)
{
    for (const Seam &s : seams()) {
        SCOPED_TRACE(s.name);
        EXPECT_FALSE(s.installed());
        try {
            s.use();
            // Reached only when use() returned without throwing.
            ADD_FAILURE() << "an empty seam answered";
        } catch (const qmk::GatewayMissing &e) {
            // The exception text must contain the seam's name, here the same string as the case
            // name.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(s.name)) << e.what();
        }
    }
    // Nothing was asked or shown on the way to the failure.
    EXPECT_TRUE(dialogs.calls().empty());

    app::installProgramServices();
    for (const Seam &s : seams())
        EXPECT_TRUE(s.installed()) << s.name;

    // Help reaches the program's help pages (or tells where they are missing), not a stand-in.
    qmk::HelpGateway::show(0);
    // Help now goes through a dialog call, unlike the silent failure above.
    EXPECT_FALSE(dialogs.calls().empty());
}

TEST_F(ProgramServices, StartUpThatThrowsIsShownAndCountsAsAFailedStart)
{
    const struct
    {
        const char *name;
        std::function<void()> startUp;
        bool started;
        QStringList shown;
    } cases[] = {
        {"start-up goes through", [] {}, true, {}},
        {"engine failure",
         [] {
             throw dbf::DbfError(QStringLiteral("/data/InUse.dbf"), QStringLiteral("cannot be opened (damaged)"));
         },
         false,
         {"/data/InUse.dbf: cannot be opened (damaged)"}},
        {"gateway left empty",
         [] { qmk::LetterSelection::choose(nullptr); },
         false,
         {"Nothing is installed behind LetterSelection (the letter selection dialog): the program installs it at "
          "start."}},
        {"not a standard exception", [] { throw 42; }, false, {"An unexpected error occurred."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is reset before each case, since a failed start sets it and later cases read
        // it.
        qmk::appState().TableOpenFailed = false;
        dialogs.clear();
        EXPECT_EQ(app::runStartup(c.startUp), c.started);
        // The flag is always the inverse of the returned result.
        EXPECT_EQ(qmk::appState().TableOpenFailed, !c.started);
        // A dbf::DbfError is shown as its path, a colon, then its text; an exception of a
        // non-standard type gets a generic text.
        EXPECT_EQ(dialogs.messageTexts(), c.shown);
        if (!c.started) {
            ASSERT_NE(dialogs.lastMessage(), nullptr);
            EXPECT_EQ(dialogs.lastMessage()->box, ui::BoxKind::Error);
        }
    }
}

} // namespace
