/*
 * Draws the splash picture on a 420 by 220 pixmap: a bold title centred near the top, a smaller
 * grey line below it, and a filled band over the bottom 30 pixels with the version right-aligned;
 * the constructor hands that pixmap to QSplashScreen.
 */
#include "app/TSplashForm.h"

#include <QPainter>

namespace app {

QPixmap TSplashForm::picture()
{
    QPixmap pm(420, 220);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(QColor(11, 36, 116));
    QFont title(QStringLiteral("Liberation Serif"), 34, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(0, 30, 420, 90), Qt::AlignCenter, QStringLiteral("Quillmark"));
    p.setPen(QColor(90, 90, 90));
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 11));
    p.drawText(QRect(0, 115, 420, 30), Qt::AlignCenter, QStringLiteral("Denied claims, appealed and recovered"));
    p.fillRect(QRect(0, 190, 420, 30), QColor(139, 139, 177));
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 9));
    // The rectangle is 410 wide, not 420, so the right-aligned version keeps a 10-pixel gap from
    // the band's right edge.
    p.drawText(QRect(0, 190, 410, 30), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Version 5.69"));
    return pm;
}

TSplashForm::TSplashForm()
    : QSplashScreen(picture())
{
    setObjectName(QStringLiteral("SplashForm"));
}

} // namespace app
