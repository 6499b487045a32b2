#include "app/ProgramServices.h"

#include "accounts/CarrierPropsInstall.h"
#include "letters/EditorInstall.h"
#include "letters/LetterSelectionInstall.h"

namespace app {

void installProgramServices()
{
    letters::installEditor();
    letters::installLetterSelection();
    accounts::installCarrierProps();
}

} // namespace app
