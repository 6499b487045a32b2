#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace qmk {

// What the user chose in the letter selection dialog.
struct LetterChoice
{
    bool accepted = false; // OK; false for Cancel or a dialog whose tables failed to open
    QString description;   // the letter's description (may be empty)
    bool blank = false;    // "Blank Letter": the master letter's text is not copied
    bool primaryPolicy = true;
    QString catIdent;
    QString subIdent;
    QString letterName;
    QByteArray letter; // the master letter's rich text (its LETTER memo)
};

// The account window asks for a master letter through this seam, since the
// selection dialog lives in the letters layer. The program start installs the
// real dialog (app::installProgramServices); tests may install a stand-in.
class LetterSelection
{
public:
    using Chooser = std::function<LetterChoice(QWidget *parent)>;
    static void setChooser(Chooser chooser);
    static bool isAvailable();
    // Shows the dialog modally; without an installed dialog it throws GatewayMissing (an answer of
    // Cancel would pass for the user's own).
    static LetterChoice choose(QWidget *parent);
};

} // namespace qmk
