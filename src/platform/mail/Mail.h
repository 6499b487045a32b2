#pragma once

// The mail layer: hands a message with file attachments to the desktop's mail
// program, whose compose window the user completes and sends.
//  - MailMessage: recipient, subject, body and attachment paths.
//  - MailSender: builds the xdg-email argument vector and starts it through
//    the dialog service (never a shell).
//  - PrivateTempFolder: a folder only this user can read, for attachments
//    that carry patient data; removed with its contents when released.

#include "platform/mail/MailMessage.h"
#include "platform/mail/MailSender.h"
#include "platform/mail/PrivateTempFolder.h"
