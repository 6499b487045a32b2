#include "letters/LetterSelectionInstall.h"

#include "core/AppState.h"
#include "core/LetterSelection.h"
#include "letters/TFrmSelectLetter.h"

namespace letters {

void installLetterSelection()
{
    qmk::LetterSelection::setChooser([](QWidget *parent) {
        TFrmSelectLetter dialog(parent);
        // Tables that failed to open have been reported; the opener sees Cancel.
        if (qmk::appState().LetterTableOpenFailed || dialog.exec() != QDialog::Accepted)
            return qmk::LetterChoice{};
        return dialog.choice();
    });
}

} // namespace letters
