#pragma once

#include <QString>

namespace qmk {

// The files delivered with the program (help pages, the Quick Start manual, internet shortcuts),
// found from the program's own executable, so that a build folder and an installed program find
// them alike: <prefix>/share/quillmark beside an installed bin folder, or the copy that the build
// lays out in <build>/share/quillmark.
class ProgramFiles
{
public:
    // The folder of the delivered files, ending with "/"; empty when none is found.
    static QString folder();
    // The help pages: QMK_HELP_DIR when set, else folder() + "help".
    static QString helpFolder();
    // A document the Help and View menus open by name: the data folder's own copy when the office
    // keeps one there, else the delivered one. Empty when neither exists.
    static QString document(const QString &fileName);
};

} // namespace qmk
