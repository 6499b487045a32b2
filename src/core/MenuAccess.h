#pragma once

#include <QString>

namespace dbf {
class Table;
}

namespace qmk {

// Option keys guard the commands that change or export data: the signed-in
// user's level must reach the minimum level Menu.dbf stores for the key.
class MenuAccess
{
public:
    // Level 10 passes; a key without a row passes; otherwise the level must be
    // at least MENU_ACCES. A refusal is shown to the user.
    static bool CheckMenuAccess(const QString &key);
    // The same rule on a given Menu cursor and level, without any message.
    static bool allows(dbf::Table &menu, int userLevel, const QString &key);

    static QString refusalMessage();
};

} // namespace qmk
