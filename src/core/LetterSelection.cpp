/*
 * Holds the program's single letter chooser in a function-local static; choose() passes its parent
 * widget to it and throws GatewayMissing while none is set.
 */
#include "core/LetterSelection.h"

#include "core/GatewayMissing.h"

namespace qmk {

namespace {
LetterSelection::Chooser &chooser()
{
    static LetterSelection::Chooser c;
    return c;
}
} // namespace

void LetterSelection::setChooser(Chooser c)
{
    chooser() = std::move(c);
}

bool LetterSelection::isAvailable()
{
    return static_cast<bool>(chooser());
}

LetterChoice LetterSelection::choose(QWidget *parent)
{
    if (!chooser())
        throw GatewayMissing(QStringLiteral("LetterSelection (the letter selection dialog)"));
    return chooser()(parent);
}

} // namespace qmk
