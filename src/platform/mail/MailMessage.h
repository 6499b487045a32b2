#pragma once

#include <QString>
#include <QStringList>

namespace mail {

// One message for the user's mail program. Empty fields are left for the user to fill in
// the compose window.
struct MailMessage
{
    QString MailTo;
    QString Subject;
    QString Body;
    QStringList Attachments; // absolute paths
};

} // namespace mail
