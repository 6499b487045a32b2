// account_actor <data folder> <group> <account number> <action> [destination group]
// Another workstation working one account through the program's own code:
//   hold      holds the account, as adding a note or a letter does, until its standard input closes
//   delete    deletes the account (Delete Account answered Yes)
//   move      moves the account to the destination group
//   editnote  opens the account's first note in the note dialog, and presses OK once its standard
//             input closes
// It says "held", "gone" or "inuse" (hold) or "open" (editnote) as soon as it holds or has the
// dialog open, then, at the end, each message it was shown ("message: ...") and
// "outcome: <word>".
#include "accounts/AccountLetters.h"
#include "accounts/AccountOps.h"
#include "accounts/TFrmNotes.h"
#include "core/AccountHold.h"
#include "core/AppState.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void waitForStdinToClose()
{
    pollfd in{STDIN_FILENO, POLLIN, 0};
    char buffer[64];
    while (poll(&in, 1, 60000) > 0 && read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
}

const char *word(accounts::AccountOps::Outcome outcome)
{
    using O = accounts::AccountOps::Outcome;
    switch (outcome) {
    case O::Done: return "done";
    case O::Refused: return "refused";
    case O::NumberTaken: return "numbertaken";
    case O::OpenFailed: return "openfailed";
    case O::Gone: return "gone";
    case O::InUse: return "inuse";
    }
    return "?";
}

// The note dialog's control of that type and name; a dialog without it is noted in missed, for the
// program to end saying so instead of crashing on it.
template <typename T> T *control(QWidget *dialog, const char *name, QString &missed)
{
    T *found = dialog->findChild<T *>(QLatin1String(name));
    if (!found && missed.isEmpty())
        missed = QStringLiteral("no %1 %2 in the note dialog")
                     .arg(QLatin1String(T::staticMetaObject.className()), QLatin1String(name));
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: account_actor <data folder> <group> <account number> <action> [destination]\n");
        return 2;
    }
    ui::ScriptedDialogs dialogs;
    qmk::appState().setDataFolder(QString::fromLocal8Bit(argv[1]));
    const QString group = QString::fromLocal8Bit(argv[2]);
    qmk::appState().CurrentGroupName = group;
    const QString number = QString::fromLocal8Bit(argv[3]);
    const QString action = QString::fromLocal8Bit(argv[4]);
    QString outcome;
    try {
        if (action == QLatin1String("hold")) {
            qmk::AccountHold hold;
            const auto taken = hold.take(group, number);
            say(taken == qmk::AccountHold::Outcome::Held       ? QStringLiteral("held")
                    : taken == qmk::AccountHold::Outcome::Gone ? QStringLiteral("gone")
                                                               : QStringLiteral("inuse"));
            if (hold.held())
                waitForStdinToClose();
            outcome = QStringLiteral("released");
        } else if (action == QLatin1String("delete")) {
            outcome = QLatin1String(word(accounts::AccountOps::deleteAccount(group, number)));
        } else if (action == QLatin1String("move") && argc == 6) {
            outcome = QLatin1String(
                word(accounts::AccountOps::moveAccount(group, number, QString::fromLocal8Bit(argv[5]))));
        } else if (action == QLatin1String("editnote")) {
            dbf::Table accounts, notes;
            accounts.open(qmk::appState().DataFolder + group + QStringLiteral("_Accounts.dbf"));
            notes.open(qmk::appState().DataFolder + group + QStringLiteral("_Notes.dbf"));
            accounts.setCurrentTag(QStringLiteral("ACTNUMBER"));
            notes.setCurrentTag(QStringLiteral("ACTNUMBER"));
            if (!accounts.findKey({number}) || !notes.findKey({number})) {
                std::fprintf(stderr, "no such account or note\n");
                return 1;
            }
            // Once the dialog shows: say so, and press OK when told to go on.
            QTimer poll;
            QString missed;
            QObject::connect(&poll, &QTimer::timeout, [&poll, &missed] {
                auto *dialog = qobject_cast<accounts::TFrmNotes *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                poll.stop();
                say(QStringLiteral("open"));
                waitForStdinToClose();
                auto *description = control<QLineEdit>(dialog, "EdNoteDesc", missed);
                auto *ok = control<QPushButton>(dialog, "BtnOK", missed);
                if (!description || !ok) {
                    dialog->reject();
                    return;
                }
                description->setText(QStringLiteral("Changed at the other workstation"));
                ok->click();
            });
            poll.start(20);
            outcome = accounts::AccountLetters::EditNote(accounts, notes, nullptr) ? QStringLiteral("saved")
                                                                                   : QStringLiteral("notsaved");
            if (!missed.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(missed));
                return 1;
            }
        } else {
            std::fprintf(stderr, "unknown action\n");
            return 2;
        }
    } catch (const std::exception &e) {
        outcome = QStringLiteral("error ") + QString::fromUtf8(e.what());
    }
    for (const QString &m : dialogs.messageTexts())
        say(QStringLiteral("message: ") + m);
    say(QStringLiteral("outcome: ") + outcome);
    return 0;
}
