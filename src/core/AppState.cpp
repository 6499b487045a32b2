/*
 * Implements the setters of the shared program state, each cutting its text to the limit of its
 * field, and the single instance returned by appState(), created on its first call.
 */
#include "core/AppState.h"

#include "core/QmkPaths.h"

#include <algorithm>

namespace qmk {

void AppState::setDataFolder(const QString &folder)
{
    DataFolder = QmkPaths::withTrailingSlash(folder);
}

void AppState::setCurrentUser(const QString &number, int level, const QString &name, const QString &title)
{
    CurrentUserNo = number.left(UserNoLength);
    // A level of 0 becomes 1 and 15 becomes 10.
    CurrentUserLevel = std::clamp(level, 1, 10);
    CurrentUserName = name.left(UserTextLength);
    CurrentUserTitle = title.left(UserTextLength);
}

void AppState::setCurrentGroupName(const QString &name)
{
    CurrentGroupName = name.left(GroupNameLength);
}

void AppState::reset()
{
    *this = AppState();
}

AppState &appState()
{
    static AppState state;
    return state;
}

} // namespace qmk
