/*
 * Holds one help opener for the whole program and hands topic numbers to it; show() throws
 * GatewayMissing while none is set. installHelpKey adds an application-wide event filter that
 * turns a bare F1 press into show() with the topic contextOf finds, and it does nothing before the
 * QApplication exists.
 */
#include "core/HelpGateway.h"

#include "core/GatewayMissing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

namespace qmk {

namespace {
HelpGateway::Opener &opener()
{
    static HelpGateway::Opener o;
    return o;
}
class HelpKeyFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1
            && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier && watched->isWidgetType()) {
            // The focused widget decides the topic; the widget the key went to is used only when
            // nothing has focus.
            const QWidget *focus = QApplication::focusWidget();
            HelpGateway::show(HelpGateway::contextOf(focus ? focus : static_cast<QWidget *>(watched)));
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void HelpGateway::installHelpKey()
{
    // Static, so later calls install no second filter; qApp, its parent, deletes it.
    static HelpKeyFilter *filter = nullptr;
    if (!filter && qApp) {
        filter = new HelpKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

void HelpGateway::setOpener(Opener o)
{
    opener() = std::move(o);
}

bool HelpGateway::isAvailable()
{
    return static_cast<bool>(opener());
}

void HelpGateway::show(int topic)
{
    if (!opener())
        throw GatewayMissing(QStringLiteral("HelpGateway (the help pages)"));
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
