/*
 * Checks that the batch-letters window widens its patient-count line to show a long count whole.
 * It puts 500 flagged accounts in the working accounts table and opens the window. It then
 * confirms the patient selection dialog without ticking anything and compares the label's width
 * with its size hint. The shared tables are closed only after the window's scope has ended.
 */
#include "letters/TFrmBatchLetters.h"
#include "letters/TFrmSelectPatients.h"

#include "core/SharedTables.h"
#include "platform/dbf/Table.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/ModalWatch.h"
#include "support/NamedWidget.h"
#include "support/TestSupport.h"
#include "BatchDataFolder.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Step 2's line says how many patients were chosen: with hundreds of accounts ticked it is longer
// than the window's first width, and the window widens to show it whole.
TEST(BatchWindowSize, TheCountOfSelectedPatientsShowsWholeForHundredsOfThem)
{
    qmktest::TempFolder folder;
    ui::ScriptedDialogs dialogs;
    ASSERT_NO_FATAL_FAILURE(useBatchDataFolder(folder.path(), QStringLiteral("7")));
    {
        dbf::Table accounts;
        accounts.open(folder.path() + "Working_Accounts.dbf");
        // Numbers are zero-padded to four digits, P0000 to P0499, so all 500 are distinct.
        for (int n = 0; n < 500; ++n) {
            accounts.append();
            accounts.setText("ACTNUMBER", QStringLiteral("P%1").arg(n, 4, 10, QLatin1Char('0')));
            accounts.setText("ACTNAME", QStringLiteral("Patient number %1").arg(n));
            // No row is ticked in the dialog below, so the count of 500 asserted later rests on
            // this flag.
            accounts.setBoolean("MISCBOOL", true);
            accounts.post();
        }
    }
    {
        letters::TFrmBatchLetters window;
        window.show();
        qmktest::named<QPushButton>(window, "BtnSelectPatients")->setEnabled(true);
        // The handler is registered before the click, because the click runs the dialog modally
        // and returns only after it closes.
        qmktest::whenModal<letters::TFrmSelectPatients>(
            [](letters::TFrmSelectPatients *dialog) { qmktest::named<QPushButton>(dialog, "Button4")->click(); });
        qmktest::named<QPushButton>(window, "BtnSelectPatients")->click();
        auto *count = qmktest::named<QLabel>(window, "LblPatientsSelected");
        ASSERT_TRUE(count->text().startsWith("500 Existing Patients Selected")) << count->text().toStdString();
        // A width at least the size hint means the whole text fits without being cut.
        EXPECT_GE(count->width(), count->sizeHint().width()) << count->text().toStdString();
        window.reject();
    }
    qmk::SharedTables::instance().closeAll();
}

} // namespace
