#pragma once

#include "core/MergeEngine.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

class QWidget;

namespace dbf {
class Table;
}

namespace qmk {

// What the letter editor is editing or printing; the opener says which.
enum class EditorMode {
    EditAccountLetter = 0,
    MasterLetter = 1,
    BatchTemplate = 2,
    PrintMasterLetter = 3,
    PrintAccountLetter = 4,
    NewAccountLetter = 5,
    EditForm = 6,
    PrintForm = 7,
    HeaderFooter = 8,
};

// A request to open the letter editor on a memo field of the caller's current row.
struct EditorRequest
{
    EditorMode mode = EditorMode::EditAccountLetter;
    dbf::Table *table = nullptr;              // its current row holds the text
    QString field = QStringLiteral("LETTER"); // LETTER, STATNOTE, FORM, HEADER or FOOTER
    QString caption;                          // status line, e.g. "Letter: " + LETTERNAME
    bool putInEdit = false;                   // the opener wants the row in edit state first
    // Page margins in inches (left, right, top, bottom) for a new account letter.
    std::optional<std::array<double, 4>> letterMargins;
    // The account's keyword values and the letter policy an account letter is merged with;
    // the opener loads them for this letter. Without them the keywords stay as they are.
    std::optional<MergeEngine> merge;
    QWidget *parent = nullptr;
};

struct EditorResult
{
    bool saved = false;   // the editor ended after a save
    bool printed = false; // the user confirmed the print dialog (LetterPrinted)
    QString plainText;    // the text as it stood when the editor closed
};

// The account, options and library windows open the editor through this seam,
// since the editor lives in a layer they do not use. The program start installs
// the real editor (app::installProgramServices); tests may install a stand-in.
class EditorGateway
{
public:
    using Opener = std::function<EditorResult(const EditorRequest &)>;
    static void setOpener(Opener opener);
    static bool isAvailable();
    // Opens the editor modally; without an installed editor it throws GatewayMissing.
    static EditorResult open(const EditorRequest &request);
};

} // namespace qmk
