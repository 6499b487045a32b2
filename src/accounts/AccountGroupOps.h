#pragma once

#include <QString>
#include <QStringList>

namespace dbf {
class Table;
}

namespace accounts {

// What the account-group commands do to AccountGroups.dbf and to the four tables each group keeps
// in the data folder: the name test, creating a group and deleting one. Questions and refusals go
// through the dialog service; the windows only pass on their cursor and update their views.
class AccountGroupOps
{
public:
    // What a deletion did, for the caller's tree and grid.
    enum class DeleteOutcome {
        NotDeleted, // refused, cancelled or not allowed: nothing was touched
        Deleted,    // the group's files and its row are gone
        Failed      // an error stopped the deletion part way; the caller refreshes its views anyway
    };

    // The message for a name that cannot name a new group, or an empty text when it can. The name
    // is tested as it stands (the new-group dialog trims it first): not blank, letters only, not
    // the templates' prefix, at most 40 characters.
    static QString nameProblem(const QString &name);

    // A name is taken when any table file of that group exists (names compare without regard to
    // case), when a row of AccountGroups.dbf has it in any case, or when it is a system group's
    // name in any case. `groups` is only read (through a cursor of its own).
    static bool isTaken(const QString &name, const dbf::Table &groups);

    // "Working" and "Resolved", exactly as spelled: they can never be deleted.
    static bool isSystemGroup(const QString &name);

    // Adds a group: the name test and the taken test (each refusal shown, false returned), then a
    // row in `groups` (its order number is that of the last group in name order plus 1; provider
    // and letter settings from the configuration, with its header and footer copied), then the
    // group's tables made from the templates. Existing files are never overwritten. True when the
    // row was added; the cursor is then on it.
    static bool createGroup(dbf::Table &groups, const QString &name);

    // Deletes a group after the option check "2", the system-group and open-window tests and the
    // user's confirmation. openGroupWindows: the captions of the account-group windows now open.
    // An empty name stops after the option check without a message (no group chosen).
    // The deletion is all or nothing as far as other workstations go: the row's lock and an
    // exclusive open of each of the group's tables are taken before any file is removed, and a
    // group that is in use elsewhere is refused with a message. The row is looked up in `groups`
    // (its current row when it bears the name, else by the ACTGRPNAME tag); the cursor's order is
    // kept. Files shared with another row (same name in another case, a system group) stay.
    static DeleteOutcome deleteGroup(const QString &name, dbf::Table &groups, const QStringList &openGroupWindows);

    static QString alreadyExistsMessage();
    static QString inUseMessage(const QString &name);
};

} // namespace accounts
