/*
 * Checks that each dialog storing a user's typed text refuses a character the tables' code page
 * cannot hold. A copy of the installed data folder supplies the users table, which both dialogs
 * are built on. One ScriptedDialogs recorder collects the message each case raises. The shared
 * helper types the text into the case's box, presses the case's OK button and compares the message
 * it recorded.
 */
#include "admin/TFrmNewUser.h"
#include "admin/TFrmUserProps.h"
#include "core/UserList.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/InstalledDataFolder.h"
#include "support/NamedWidget.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/UnstorableText.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The user dialogs refuse a character the tables' code page cannot hold before they close, naming
// the box as the dialog labels it and keeping what was typed, as every dialog that stores typed
// text does.
TEST(TypedTextAdminDialogs, ACharacterTheTablesCannotHoldIsRefusedBeforeTheDialogCloses)
{
    qmktest::TempFolder dir;
    const QString folder = dir.path() + QStringLiteral("Data/");
    ASSERT_NO_FATAL_FAILURE(qmktest::useInstalledDataFolderCopy(folder));
    dbf::Table users;
    users.open(folder + QStringLiteral("users.dbf"));
    // Puts the cursor on the first row before any dialog is built on the table.
    users.first();
    qmk::UserList list(users);
    // Records message boxes instead of showing them; it is cleared at the start of each case, so
    // each check sees only its own message.
    ui::ScriptedDialogs dialogs;
    const struct Case
    {
        const char *name;
        std::function<QDialog *()> make;
        const char *box;
        const char *ok;
        const char *caption;
    } cases[] = {
        {"New User", [&list] { return new admin::TFrmNewUser(list); }, "Edit2", "BtnOK", "User Name"},
        {"User Properties, name", [&users] { return new admin::TFrmUserProps(users); }, "EdName", "Button1",
         "User Name"},
        {"User Properties, title", [&users] { return new admin::TFrmUserProps(users); }, "EdTitle", "Button1",
         "Title"},
    };
    // The same text goes into every box, while the expected message takes the case's caption, e.g.
    // "Title cannot hold the character …" for the third case.
    const QString typed = QStringLiteral("Dana \u2615 Lee");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // Owned here so each dialog is destroyed at the end of its case, before the next one is
        // built on the same table.
        std::unique_ptr<QDialog> dialog(c.make());
        dialog->show();
        qmktest::expectUnstorableTextRefused(
            *dialog, dialogs, c.box, c.ok, typed,
            QStringLiteral("%1 cannot hold the character \u201c\u2615\u201d (U+2615). Please type it another way.")
                .arg(QLatin1String(c.caption)));
    }
}

} // namespace
