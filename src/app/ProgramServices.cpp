#include "app/ProgramServices.h"

#include "accounts/CarrierPropsInstall.h"
#include "app/TMainForm.h"
#include "core/AppState.h"
#include "core/HelpGateway.h"
#include "letters/EditorInstall.h"
#include "letters/LetterSelectionInstall.h"
#include "platform/ui/Application.h"

namespace app {

void installProgramServices()
{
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
