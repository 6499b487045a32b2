/*
 * Implements the parts of the dialog service that do not depend on widgets. These are the
 * one-button boxes and confirm(), which all go through the virtual message(); the texts shown when
 * no program opens something; and the link checks. openLink() tests a link with isOpenableLink(),
 * rewrites it with linkToOpen() and only then hands it to the subclass's openUrl(). dialogs()
 * returns whatever installDialogs() last stored in the file-scope pointer, or else one QtDialogs
 * made on first use.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/QtDialogs.h"

#include <QUrl>
#include <QUrlQuery>

namespace ui {

namespace {
// Not owned: installDialogs() only stores the pointer, so an installed service must outlive every
// call to dialogs() that returns it.
Dialogs *gInstalled = nullptr;
}

Answer safeAnswer(Buttons buttons)
{
    // Ok has one button, so closing it still counts as Ok. YesNo falls back to No. OkCancel and
    // YesNoCancel both leave the switch and get Cancel.
    switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel: break;
    }
    return Answer::Cancel;
}

Dialogs::~Dialogs() = default;

QString Dialogs::defaultTitle(BoxKind kind)
{
    // Confirmation breaks out of the switch, so it shares the closing caption with any value the
    // cases do not name.
    switch (kind) {
    case BoxKind::Information: return QStringLiteral("Information");
    case BoxKind::Warning: return QStringLiteral("Warning");
    case BoxKind::Error: return QStringLiteral("Error");
    case BoxKind::Confirmation: break;
    }
    return QStringLiteral("Confirm");
}

void Dialogs::information(const QString &text, const QString &title)
{
    // These three always offer a single Ok button, so the answer is dropped; only confirm()
    // returns the user's choice.
    message(BoxKind::Information, text, Buttons::Ok, title);
}

void Dialogs::warning(const QString &text, const QString &title)
{
    message(BoxKind::Warning, text, Buttons::Ok, title);
}

void Dialogs::error(const QString &text, const QString &title)
{
    message(BoxKind::Error, text, Buttons::Ok, title);
}

Answer Dialogs::confirm(const QString &text, Buttons buttons, const QString &title)
{
    return message(BoxKind::Confirmation, text, buttons, title);
}

QString Dialogs::documentFailedText(const QString &path)
{
    return QStringLiteral("No program on this computer could open %1. Install a program for this kind of file "
                          "(a PDF viewer or a web browser) or set one as the default for it, then try again.")
        .arg(path);
}

QString Dialogs::linkFailedText(const QUrl &url)
{
    // The scheme test ignores case, so "MAILTO:" also gets the mail wording. For mail the path is
    // the address alone, without its "?subject=..." query.
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("No mail program on this computer could start a message to %1. Install a mail "
                              "program or set one up as the default, then try again.")
            .arg(url.path());
    return QStringLiteral("No web browser on this computer could open %1. Install a web browser or set one "
                          "as the default, then try again.")
        .arg(url.toString());
}

bool Dialogs::isOpenableLink(const QString &link)
{
    // A link as written in a page: a blank or an escape ("%20") in it is part of the address; only
    // the scheme decides whether it is opened.
    const QUrl url(link.trimmed(), QUrl::TolerantMode);
    // A text that QUrl cannot parse even in tolerant mode is refused before its scheme is looked
    // at.
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // toLower() makes the scheme test case-blind. "http:page" has no host and is refused, and so
    // is a bare "mailto:" with an empty path.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}

QUrl Dialogs::linkToOpen(const QString &link)
{
    QUrl url(link.trimmed(), QUrl::TolerantMode);
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0)
        return url;
    // Links come from shared pages and letters: a mail program may honour parameters such as
    // "attach" and send a local file along, so a new message carries only its address, subject
    // and body.
    const QUrlQuery given(url);
    QUrlQuery kept;
    // Keys are matched without case and written back lowercased. Values stay fully encoded, so
    // nothing is decoded on the way. For example, "mailto:x?Subject=Hi&attach=f" becomes
    // "mailto:x?subject=Hi".
    for (const auto &item : given.queryItems(QUrl::FullyEncoded)) {
        const QString key = item.first.toLower();
        if (key == QLatin1String("subject") || key == QLatin1String("body"))
            kept.addQueryItem(key, item.second);
    }
    // With nothing kept, the query is cleared instead of set to empty text.
    if (kept.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
    // The fragment is dropped as well, whatever the link carried.
    url.setFragment(QString());
    return url;
}

bool Dialogs::openLink(const QString &link)
{
    // The check runs on the link as given and the rewrite only after it, so a refused link never
    // reaches openUrl().
    if (!isOpenableLink(link))
        return false;
    return openUrl(linkToOpen(link));
}

Dialogs &dialogs()
{
    if (gInstalled)
        return *gInstalled;
    // A function-local static, built on the first call that finds nothing installed and kept until
    // the program exits.
    static QtDialogs qtDialogs;
    return qtDialogs;
}

Dialogs *installDialogs(Dialogs *service)
{
    // Installing the returned pointer later puts the earlier service back.
    Dialogs *previous = gInstalled;
    gInstalled = service;
    return previous;
}

} // namespace ui
