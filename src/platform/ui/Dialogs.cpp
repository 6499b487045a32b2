#include "platform/ui/Dialogs.h"

#include "platform/ui/QtDialogs.h"

#include <QUrl>

namespace ui {

namespace {
Dialogs *gInstalled = nullptr;
}

Answer safeAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
        break;
    }
    return Answer::Cancel;
}

Dialogs::~Dialogs() = default;

QString Dialogs::defaultTitle(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Information:
        return QStringLiteral("Information");
    case BoxKind::Warning:
        return QStringLiteral("Warning");
    case BoxKind::Error:
        return QStringLiteral("Error");
    case BoxKind::Confirmation:
        break;
    }
    return QStringLiteral("Confirm");
}

void Dialogs::information(const QString &text, const QString &title)
{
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

bool Dialogs::isOpenableLink(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}

bool Dialogs::openLink(const QString &link)
{
    if (!isOpenableLink(link))
        return false;
    return openUrl(QUrl(link.trimmed(), QUrl::StrictMode));
}

Dialogs &dialogs()
{
    if (gInstalled)
        return *gInstalled;
    static QtDialogs qtDialogs;
    return qtDialogs;
}

Dialogs *installDialogs(Dialogs *service)
{
    Dialogs *previous = gInstalled;
    gInstalled = service;
    return previous;
}

} // namespace ui
