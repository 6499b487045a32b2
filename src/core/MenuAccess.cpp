/*
 * Decides whether the signed-in user may use a menu option. allows looks the key up on a Menu
 * cursor through the KEY tag and leaves that cursor on the tag and on any row it found.
 * CheckMenuAccess applies allows to the shared Menu table with the current level and tells the
 * user when it refuses.
 */
#include "core/MenuAccess.h"

#include "core/AppState.h"
#include "core/SharedTables.h"
#include "platform/dbf/Table.h"
#include "platform/ui/Dialogs.h"

namespace qmk {

QString MenuAccess::refusalMessage()
{
    return QStringLiteral("You do not have the required access level for this option.");
}

bool MenuAccess::allows(dbf::Table &menu, int userLevel, const QString &key)
{
    if (userLevel >= 10)
        return true;
    // A closed Menu table blocks nothing, so every option stays usable.
    if (!menu.isOpen())
        return true;
    menu.setCurrentTag(QStringLiteral("KEY"));
    if (!menu.findKey({key}))
        return true;
    return userLevel >= menu.integer(QStringLiteral("MENU_ACCES"));
}

bool MenuAccess::CheckMenuAccess(const QString &key)
{
    const int level = appState().CurrentUserLevel;
    if (allows(SharedTables::instance().TblMenu, level, key))
        return true;
    ui::dialogs().information(refusalMessage());
    return false;
}

} // namespace qmk
