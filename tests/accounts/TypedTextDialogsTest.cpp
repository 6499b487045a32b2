#include "accounts/TFrmAddLabel.h"
#include "accounts/TFrmCarrierProps.h"
#include "accounts/TFrmNewAccount.h"
#include "accounts/TFrmNewCarrier.h"
#include "accounts/TFrmNewDenialType.h"
#include "letters/TFrmNewCat.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/NamedWidget.h"
#include "support/QtPrinters.h"
#include "support/UnstorableText.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Every dialog of the account windows and the letter library that stores what is typed into a
// table refuses a character the tables' code page (Windows-1252) has no byte for before it closes:
// the message names the box as the dialog labels it, the box keeps what was typed and has the
// focus, and the dialog stays open for the user to put it right.
TEST(TypedTextDialogs, ACharacterTheTablesCannotHoldIsRefusedBeforeTheDialogCloses)
{
    ui::ScriptedDialogs dialogs;
    dbf::Table closed; // the dialogs below do not need their tables before OK
    dbf::Table carriers;
    const struct Case
    {
        const char *name;
        std::function<QDialog *()> make;
        const char *box;
        const char *ok;
        const char *caption;
    } cases[] = {
        {"Denial Type Properties", [] { return new accounts::TFrmNewDenialType; }, "Edit1", "BtnOk",
         "Denial Type Description"},
        {"Carrier Properties, name", [] { return new accounts::TFrmCarrierProps; }, "Edit2", "Button1",
         "Carrier Name"},
        {"Carrier Properties, address", [] { return new accounts::TFrmCarrierProps; }, "MemoPol1", "Button1",
         "Address"},
        {"Carrier Properties, contact", [] { return new accounts::TFrmCarrierProps; }, "EdContact", "Button1",
         "Contact"},
        {"New Carrier", [&carriers] { return new accounts::TFrmNewCarrier(carriers); }, "Edit1", "BtnOK",
         "Carrier Name"},
        {"New Account", [] { return new accounts::TFrmNewAccount; }, "EdName", "Button1", "Account Name"},
        {"Add Label, policy 2 attention", [&] { return new accounts::TFrmAddLabel(closed, carriers); },
         "EdPol2Contact", "BtnOK", "Carrier Address - Policy 2 Attn"},
        {"Add Label, patient address", [&] { return new accounts::TFrmAddLabel(closed, carriers); },
         "MemoPatAddress", "BtnOK", "Patient Address Address"},
        {"New Category", [] { return new letters::TFrmNewCat; }, "EdName", "Button1", "Name"},
    };
    const QString typed = QStringLiteral("Blue \U0001F600 Cross");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        std::unique_ptr<QDialog> dialog(c.make());
        dialog->show();
        qmktest::expectUnstorableTextRefused(
            *dialog, dialogs, c.box, c.ok, typed,
            QStringLiteral(
                "%1 cannot hold the character \u201c\U0001F600\u201d (U+1F600). Please type it another way.")
                .arg(QLatin1String(c.caption)));
    }
}

} // namespace
