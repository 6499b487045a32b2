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

QString MailSender::noMailProgramText()
{
    return QStringLiteral("The e-mail could not be handed to a mail program: none is set up on this computer. "
                          "Install a mail program and set it up as the default for e-mail, then try again.");
}

bool MailSender::send(const MailMessage &message)
{
    const QStringList args = arguments(message);
    // xdg-email hands the message to the mail program and may detach first: only its exit status
    // tells that no mail program took it.
    if (args.isEmpty() || !ui::dialogs().startHelper(program(), args, noMailProgramText())) {
        ui::dialogs().message(ui::BoxKind::Error, QStringLiteral("Error while trying to send email"),
                              ui::Buttons::Ok, QStringLiteral("Error"));
        return false;
    }
    return true;
}

} // namespace mail
