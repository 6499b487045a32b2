#include "platform/mail/MailSender.h"

#include "platform/ui/Dialogs.h"

#include <QDir>

namespace mail {

QStringList MailSender::arguments(const MailMessage &message)
{
    const QString to = message.MailTo.trimmed();
    // xdg-email reads anything starting with "-" as an option.
    if (to.startsWith(QLatin1Char('-')))
        return {};
    QStringList args{QStringLiteral("--utf8")};
    if (!message.Subject.isEmpty())
        args << QStringLiteral("--subject") << message.Subject;
    if (!message.Body.isEmpty())
        args << QStringLiteral("--body") << message.Body;
    for (const QString &path : message.Attachments) {
        if (path.isEmpty() || !QDir::isAbsolutePath(path))
            return {};
        args << QStringLiteral("--attach") << path;
    }
    if (!to.isEmpty())
        args << to;
    return args;
}

bool MailSender::send(const MailMessage &message)
{
    const QStringList args = arguments(message);
    if (args.isEmpty() || !ui::dialogs().startProcess(program(), args)) {
        ui::dialogs().message(ui::BoxKind::Error, QStringLiteral("Error while trying to send email"),
                              ui::Buttons::Ok, QStringLiteral("Error"));
        return false;
    }
    return true;
}

} // namespace mail
