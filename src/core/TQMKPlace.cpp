#include "core/TQMKPlace.h"

#include "core/MdiChildFrame.h"
#include "core/QmkPaths.h"
#include "core/WorkstationSettings.h"
#include "platform/ini/IniFile.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace qmk {

namespace {

// Reads a decimal integer as the stored value is read: leading blanks skipped,
// an optional sign, digits up to the first other character; nothing reads 0.
int leadingInt(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        value = value * 10 + (text.at(i).unicode() - '0');
        if (value > std::numeric_limits<int>::max())
            value = std::numeric_limits<int>::max();
        ++i;
    }
    return int(negative ? -value : value);
}

} // namespace

std::array<int, 10> WindowPlacement::fields() const
{
    return {flags,
            showCmd,
            minPosition.x(),
            minPosition.y(),
            maxPosition.x(),
            maxPosition.y(),
            normal.left(),
            normal.top(),
            normal.left() + normal.width(),
            normal.top() + normal.height()};
}

QString WindowPlacement::toText() const
{
    QStringList parts;
    for (int v : fields())
        parts << QString::number(v);
    return parts.join(QLatin1Char(',')).left(MaxTextLength);
}

WindowPlacement WindowPlacement::fromText(const QString &stored)
{
    const QString text = stored.left(MaxTextLength);
    std::array<int, 10> v{};
    int pos = 0;
    for (int i = 0; i < 10; ++i) {
        QString field;
        if (i < 9) {
            const int comma = text.indexOf(QLatin1Char(','), pos);
            if (comma >= 0) {
                field = text.mid(pos, comma - pos);
                pos = comma + 1;
            }
        } else {
            field = text.mid(pos, 10);
        }
        v[i] = leadingInt(field);
    }
    WindowPlacement p;
    p.flags = v[0];
    p.showCmd = v[1];
    p.minPosition = QPoint(v[2], v[3]);
    p.maxPosition = QPoint(v[4], v[5]);
    p.normal = QRect(QPoint(v[6], v[7]), QSize(v[8] - v[6], v[9] - v[7]));
    return p;
}

TQMKPlace::TQMKPlace(QWidget *owner)
    : QObject(owner)
    , mOwner(owner)
    , mIniFileName(qmk::QmkPaths::iniFile())
    , mEntry(owner ? owner->objectName() : QString())
{
    setObjectName(QStringLiteral("Placement1"));
    if (mOwner) {
        mOwner->installEventFilter(this);
        followFrame();
    }
}

QWidget *TQMKPlace::frameFor(QWidget *window)
{
    if (!window || window->isWindow() || qobject_cast<QMdiSubWindow *>(window))
        return window;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        return sub;
    return window;
}

void TQMKPlace::followFrame()
{
    QWidget *frame = frameFor(mOwner);
    if (!qobject_cast<QMdiSubWindow *>(frame) || frame == mFrame)
        return;
    if (mFrame)
        mFrame->removeEventFilter(this);
    mFrame = frame;
    mFrameSeen = false;
    frame->installEventFilter(this);
    noteFramePlacement(true);
}

void TQMKPlace::noteFramePlacement(bool takeGeometry)
{
    if (!mFrame)
        return;
    const Qt::WindowStates state = mFrame->windowState();
    if (state & Qt::WindowMaximized)
        mFramePlacement.showCmd = WindowPlacement::ShowMaximized;
    else if (state & Qt::WindowMinimized)
        mFramePlacement.showCmd = WindowPlacement::ShowMinimized;
    else
        mFramePlacement.showCmd = WindowPlacement::ShowNormal;
    // A sub-window keeps its restored rectangle to itself while maximised or minimised: the
    // last rectangle it had in the normal state is the one to come back to. Its state changes
    // before its geometry does, so only a move or resize tells the rectangle.
    if ((takeGeometry && !(state & (Qt::WindowMaximized | Qt::WindowMinimized))) || !mFrameSeen) {
        mFramePlacement.normal = mFrame->geometry();
        mFrameSeen = true;
    }
}

bool TQMKPlace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mOwner && event->type() == QEvent::ParentChange)
        followFrame();
    else if (watched == mArea && event->type() == QEvent::Resize)
        areaResized();
    else if (watched == mFrame) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize: noteFramePlacement(true); break;
        case QEvent::WindowStateChange:
        case QEvent::Close: noteFramePlacement(false); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

WindowPlacement TQMKPlace::placementOf(const QWidget *window)
{
    WindowPlacement p;
    const QWidget *w = window;
    if (w->isMaximized())
        p.showCmd = WindowPlacement::ShowMaximized;
    else if (w->isMinimized())
        p.showCmd = WindowPlacement::ShowMinimized;
    const QRect g = (w->isMaximized() || w->isMinimized()) && w->isWindow() ? w->normalGeometry() : w->geometry();
    p.normal = g.isValid() ? g : w->geometry();
    return p;
}

bool TQMKPlace::isUsable(const WindowPlacement &p, const QWidget *window)
{
    const QRect r = p.normal;
    if (r.width() <= 0 || r.height() <= 0)
        return false;
    // A child window's placement is brought inside today's work area as it is applied, wherever
    // it was saved (a larger screen, a wider main window).
    if (window && window->parentWidget() && !window->isWindow())
        return true;
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return true;
    for (const QScreen *s : screens) {
        if (s->availableGeometry().intersects(r))
            return true;
    }
    return false;
}

void TQMKPlace::apply(const WindowPlacement &p, QWidget *window)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window)) {
        // A sub-window takes its normal rectangle first, so that it has it to come back to; the
        // maximised or minimised state follows once the frame is on screen.
        if (sub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
            sub->showNormal();
        QRect normal = p.normal;
        if (sub->parentWidget())
            normal = MdiChildFrame::fitInside(normal, sub->parentWidget()->rect(), sub->minimumSize());
        sub->setGeometry(normal);
        QPointer<QMdiSubWindow> frame(sub);
        int showCmd = p.showCmd;
        // A frame without a maximise button could not be restored by the user once maximised.
        if (showCmd == WindowPlacement::ShowMaximized && (sub->windowFlags() & Qt::CustomizeWindowHint)
            && !(sub->windowFlags() & Qt::WindowMaximizeButtonHint))
            showCmd = WindowPlacement::ShowNormal;
        if (showCmd == WindowPlacement::ShowMaximized || showCmd == WindowPlacement::ShowMinimized)
            QTimer::singleShot(0, sub, [frame, showCmd]() {
                if (!frame || !frame->isVisible())
                    return;
                if (showCmd == WindowPlacement::ShowMaximized)
                    frame->showMaximized();
                else
                    frame->showMinimized();
            });
        return;
    }
    window->setGeometry(p.normal);
    if (p.showCmd == WindowPlacement::ShowMaximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    else if (p.showCmd == WindowPlacement::ShowMinimized)
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
}

void TQMKPlace::SavePlacement()
{
    if (mIniFileName.isEmpty() || !mOwner)
        return;
    // A sub-window may already be half taken down when its window saves: its last known
    // placement is the one written.
    const bool followed = mFrame || mFrameSeen;
    WindowPlacement p = followed ? mFramePlacement : placementOf(frameFor(mOwner));
    // Still where it was only fitted in for a smaller main window: its own place is kept.
    if (mWanted.isValid() && p.normal == mFitted)
        p.normal = mWanted;
    ini::IniFile ini(mIniFileName);
    ini.writeString(QString::fromLatin1(qmk::WorkstationSettings::ScreensSection), mEntry, p.toText());
}

bool TQMKPlace::RestorePlacement()
{
    if (mIniFileName.isEmpty() || !mOwner)
        return false;
    ini::IniFile ini(mIniFileName);
    const QString text =
        ini.readString(QString::fromLatin1(qmk::WorkstationSettings::ScreensSection), mEntry, QString());
    if (text.isEmpty())
        return false;
    const WindowPlacement p = WindowPlacement::fromText(text);
    followFrame();
    QWidget *frame = frameFor(mOwner);
    if (!isUsable(p, frame))
        return false;
    apply(p, frame);
    wantPlace(p.normal);
    return true;
}

void TQMKPlace::wantPlace(const QRect &wanted)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(mFrame.data());
    if (mArea)
        mArea->removeEventFilter(this);
    mArea = nullptr;
    mWanted = QRect();
    if (!sub || !sub->parentWidget() || sub->geometry() == wanted)
        return;
    mWanted = wanted;
    mFitted = sub->geometry();
    mArea = sub->parentWidget();
    mArea->installEventFilter(this);
}

void TQMKPlace::areaResized()
{
    auto *sub = qobject_cast<QMdiSubWindow *>(mFrame.data());
    if (!sub || !mArea || !mWanted.isValid())
        return;
    // Moved or sized by the user since (or maximised): the user's place stands.
    const bool normal = !(sub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized));
    const QRect now = normal ? sub->geometry() : mFramePlacement.normal;
    if (now != mFitted) {
        mArea->removeEventFilter(this);
        mArea = nullptr;
        mWanted = QRect();
        return;
    }
    const QRect fitted = MdiChildFrame::fitInside(mWanted, mArea->rect(), sub->minimumSize());
    if (normal && fitted != mFitted)
        sub->setGeometry(fitted);
    else if (!normal)
        mFramePlacement.normal = fitted;
    mFitted = fitted;
    if (fitted == mWanted) {
        mArea->removeEventFilter(this);
        mArea = nullptr;
        mWanted = QRect();
    }
}

} // namespace qmk
