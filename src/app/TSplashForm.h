#pragma once

#include <QSplashScreen>

namespace app {

// The splash window: white, borderless, centred, the product picture with a
// version line across its foot. It stays until the main window is shown.
class TSplashForm : public QSplashScreen
{
    Q_OBJECT
public:
    TSplashForm();
    static QPixmap picture();
};

} // namespace app
