#include "app/ProgramServices.h"

#include "accounts/CarrierPropsInstall.h"
#include "app/TMainForm.h"
#include "core/AppState.h"
#include "core/HelpGateway.h"
#include "letters/EditorInstall.h"
#include "letters/LetterSelectionInstall.h"
#include "platform/ui/Application.h"

#include <csignal>

namespace app {

void installProgramServices()
{
    // A file-size limit (a quota, a limit the session set) would end the program on the signal
    // a write past it raises, without a word and with its work files left behind. Ignored, the
    // write fails like one on a full disk, which every writer reports and tidies after.
    std::signal(SIGXFSZ, SIG_IGN);
    letters::installEditor();
    letters::installLetterSelection();
    accounts::installCarrierProps();
    qmk::HelpGateway::setOpener(&TMainForm::showHelpTopic);
}

bool runStartup(const std::function<void()> &startUp)
{
    try {
        startUp();
        return true;
    } catch (...) {
        ui::Application::showCurrentException();
        qmk::appState().TableOpenFailed = true;
        return false;
    }
}

} // namespace app
