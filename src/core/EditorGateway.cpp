/*
 * Keeps the installed opener in one function-local static; setOpener() replaces it for every later
 * call, and while it is empty isAvailable() is false and open() throws.
 */
#include "core/EditorGateway.h"

#include "core/GatewayMissing.h"

namespace qmk {

namespace {
EditorGateway::Opener &opener()
{
    static EditorGateway::Opener o;
    return o;
}
} // namespace

void EditorGateway::setOpener(Opener o)
{
    opener() = std::move(o);
}

bool EditorGateway::isAvailable()
{
    return static_cast<bool>(opener());
}

EditorResult EditorGateway::open(const EditorRequest &request)
{
    if (!opener())
        throw GatewayMissing(QStringLiteral("EditorGateway (the letter editor)"));
    return opener()(request);
}

} // namespace qmk
