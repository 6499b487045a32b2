#include "platform/ui/Application.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowRules.h"

#include <exception>

namespace ui {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Every window carries the program's icon and every dialog its frame, wherever it is made.
    installWindowRules(*this);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showCurrentException();
    }
    return false;
}

void Application::showCurrentException()
{
    QString text;
    try {
        throw;
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("An unexpected error occurred.");
    }
    if (text.isEmpty())
        text = QStringLiteral("An unexpected error occurred.");
    try {
        dialogs().error(text);
    } catch (...) {
        // The box itself failed; there is no better place left to report it, and
        // the program must go on.
    }
}

} // namespace ui
