/*
 * Takes the URL key of a .url file's [InternetShortcut] section only when its scheme, compared in
 * lower case, is http or https and the dialogs layer calls it openable. open() warns the user and
 * returns false at whichever step fails.
 */
#include "core/InternetShortcut.h"

#include "core/TableRoutines.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QUrl>

namespace qmk {

QString InternetShortcut::webAddress(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {};
    const QString address =
        ini::IniFile(path).readString(QStringLiteral("InternetShortcut"), QStringLiteral("URL")).trimmed();
    const QString scheme = QUrl(address, QUrl::StrictMode).scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || !ui::Dialogs::isOpenableLink(address))
        return {};
    return address;
}

bool InternetShortcut::open(const QString &path)
{
    // The file test is repeated here so that a missing file gets its own message rather than the
    // no-address one.
    if (!QFileInfo(path).isFile()) {
        showCannotOpen(path);
        return false;
    }
    const QString address = webAddress(path);
    if (address.isEmpty()) {
        ui::dialogs().warning(QStringLiteral("The shortcut ") + path
                              + QStringLiteral(" does not hold a web address, so it is not opened."));
        return false;
    }
    if (!ui::dialogs().openLink(address)) {
        ui::dialogs().warning(QStringLiteral("Unable to open the web address ") + address + QStringLiteral(" of ")
                              + path + QStringLiteral("."));
        return false;
    }
    return true;
}

} // namespace qmk
