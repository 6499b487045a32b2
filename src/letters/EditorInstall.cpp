#include "letters/EditorInstall.h"

#include "core/EditorGateway.h"
#include "letters/TFrmEditor.h"

#include <optional>

namespace letters {

namespace {

// The margins the account window sends with a new letter; a request without them keeps the
// margins the letter came with.
std::optional<LetterMargins> marginsOf(const qmk::EditorRequest &request)
{
    if (!request.letterMargins)
        return std::nullopt;
    const auto &m = *request.letterMargins;
    return LetterMargins{m[0], m[1], m[2], m[3]};
}

} // namespace

void installEditor()
{
    qmk::EditorGateway::setOpener(
        [](const qmk::EditorRequest &request) { return TFrmEditor::open(request, marginsOf(request)); });
}

} // namespace letters
