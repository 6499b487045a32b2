#include "core/HelpGateway.h"

#include <QVariant>
#include <QWidget>

namespace qmk {

namespace {
HelpGateway::Opener &opener()
{
    static HelpGateway::Opener o;
    return o;
}
} // namespace

void HelpGateway::setOpener(Opener o) { opener() = std::move(o); }

void HelpGateway::show(int topic)
{
    if (opener())
        opener()(topic);
}

int HelpGateway::contextOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property("helpContext");
        if (v.isValid() && v.toInt() > 0)
            return v.toInt();
    }
    return 0;
}

} // namespace qmk
