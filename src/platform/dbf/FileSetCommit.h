#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace dbf {

// Puts a set of new files (tables with their .dbt and .mdx, and other files) into a folder as
// one unit, so that no workstation ever sees a table's new .dbf beside its old .dbt, and a crash
// or power cut in the middle is finished at the next open of any table of the folder (or by
// recover() at start-up).
//
// The new files are first copied into a work folder inside the target folder (checked against
// its free space first); a journal naming every move is then made durable and put in place under
// a lock its writer holds; only then are the files moved in, by renames. The caller keeps the
// tables being replaced held (TableHold) meanwhile; the new tables are held too until all their
// files are in place. A journal whose writer is gone means the moves are to be finished: every
// new file was complete on disk before the journal was written.
class FileSetCommit
{
public:
    struct File
    {
        QString source;     // a complete file, anywhere (moved or copied from there); empty:
                            // the folder's file of that name goes, in the same unit
        QString targetName; // its name in the folder
    };

    // A table's .dbf, .dbt and .mdx are replaced as a set: the folder's index of a table that
    // comes without one is removed (and the new table's index flag cleared, so that its tags are
    // built again), as is the memo file of a table that no longer has memo fields.
    //
    // Raises DbfError (naming the file and cause, "the disk is full" among them) when the files
    // cannot be put in place; the folder is then as it was. A memo table that comes without its
    // .dbt, and a .dbt or .mdx that comes without its table while the folder has that table, are
    // refused so: they would show one table's rows with another's memos or keys.
    static void commit(const QString &folder, const QList<File> &files);

    // Finishes a commit another process left unfinished and removes work folders, and packed
    // copies of a killed pack, that nobody uses.
    // Returns the names of the files it put in place. Does nothing while a commit is running.
    static QStringList recover(const QString &folder);
    // True when an unfinished commit is waiting in the folder (cheap: one look at the disk).
    static bool pending(const QString &folder);

    // Removes a table's pack mark and packed files: they belong to the files being replaced.
    static void clearPackMarks(const QString &tablePath);

    static QString journalName() { return QStringLiteral(".qmk-commit"); }
    static QString workPrefix() { return QStringLiteral(".qmk-staging-"); }
};

} // namespace dbf
