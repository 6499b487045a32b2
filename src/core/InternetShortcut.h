#pragma once

#include <QString>

namespace qmk {

// An internet shortcut file (.url): an INI file whose [InternetShortcut] URL names the address.
// Shortcuts lie in the shared data folder, where anyone can change them, so only a web address
// (http or https) is ever taken from one; a file, program or share address is refused.
class InternetShortcut
{
public:
    // The shortcut's web address; empty when the file is missing or holds no http or https address.
    static QString webAddress(const QString &path);
    // Opens the shortcut's web address through the dialog seam. Tells the user, naming the file,
    // when the file is missing, holds no web address, or the address could not be opened.
    static bool open(const QString &path);
};

} // namespace qmk
