#pragma once

#include <QString>
#include <QTemporaryDir>

namespace mail {

// A folder under the system's temporary folder that only the current user can open,
// removed with everything in it when the object goes.
//
// Attachments handed to the mail program must outlive the call that starts it: the mail
// program reads them while the user composes, perhaps after the window that sent them has
// closed. session() therefore keeps one folder until the program quits (or releaseSession()).
class PrivateTempFolder
{
public:
    PrivateTempFolder();
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder &) = delete;
    PrivateTempFolder &operator=(const PrivateTempFolder &) = delete;

    bool isValid() const;
    // The folder, ending with "/"; empty when it could not be made.
    QString path() const;
    QString filePath(const QString &name) const;
    // A new, empty folder inside this one (ending with "/"), so that files of the same name
    // handed out one after the other never replace each other; empty when it could not be made.
    QString newSubfolder();

    // The folder of this program run, made on first use.
    static PrivateTempFolder &session();
    // Removes the session folder now; the next session() makes a new one.
    static void releaseSession();

private:
    QTemporaryDir mDir;
    int mSubfolders = 0;
};

} // namespace mail
