#pragma once

#include "platform/mail/MailMessage.h"

#include <QString>
#include <QStringList>

namespace mail {

// Opens the compose window of the desktop's mail program with a message filled in, through
// xdg-email started with an argument vector. The user completes and sends the message there.
class MailSender
{
public:
    static QString program() { return QStringLiteral("xdg-email"); }

    // The arguments for program(); empty when the message cannot be handed over safely
    // (a recipient that would read as an option, an attachment path that is not absolute).
    static QStringList arguments(const MailMessage &message);

    // What the user is told when the mail program's helper reports that no mail program took
    // the message.
    static QString noMailProgramText();

    // Starts the mail program. When it cannot start shows "Error while trying to send email" and
    // returns false; when it starts but no mail program takes the message, the user is told
    // noMailProgramText() once it has ended.
    static bool send(const MailMessage &message);
};

} // namespace mail
