#include "support/ModalWatch.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>

namespace qmktest {

void whenModalMatches(std::function<bool(QWidget *)> match, std::function<void(QWidget *)> act, int deadlineMs)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QElapsedTimer since;
    since.start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, match, act, since, deadlineMs] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && match(modal)) {
            timer->stop();
            timer->deleteLater();
            act(modal);
            return;
        }
        if (since.elapsed() > deadlineMs) {
            qWarning() << "a test waited" << deadlineMs << "ms for a dialog that never came";
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace qmktest
