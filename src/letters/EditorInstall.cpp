#include "letters/EditorInstall.h"

#include "core/EditorGateway.h"
#include "letters/TFrmEditor.h"

#include <optional>

namespace letters {

namespace {

// The account window passes the letter's margins with the request once the request
// carries them; until then a new letter keeps the margins it came with.
template <typename Request>
std::optional<LetterMargins> marginsOf(const Request &request)
{
    if constexpr (requires { request.letterMargins; }) {
        if (request.letterMargins) {
            const auto &m = *request.letterMargins;
            return LetterMargins{m[0], m[1], m[2], m[3]};
        }
    }
    return std::nullopt;
}

} // namespace

void installEditor()
{
    qmk::EditorGateway::setOpener(
        [](const qmk::EditorRequest &request) { return TFrmEditor::open(request, marginsOf(request)); });
}

} // namespace letters
