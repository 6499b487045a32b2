#include "app/ProgramServices.h"
#include "app/TMainForm.h"
#include "app/TSplashForm.h"
#include "core/AppState.h"
#include "platform/ui/Application.h"

#include <memory>

int main(int argc, char *argv[])
{
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    QApplication::setOrganizationName(QStringLiteral("Quillmark"));

    app::installProgramServices();

    auto splash = std::make_unique<app::TSplashForm>();
    splash->show();
    app.processEvents();

    app::TMainForm main;
    QObject::connect(&main, &app::TMainForm::splashDone, [&splash]() { splash.reset(); });
    // The start-up runs before the event loop, where nothing else would catch what a step lets
    // out: it is shown, and the window then closes as for any failed start.
    try {
        main.FormCreate();
    } catch (...) {
        ui::Application::showCurrentException();
        qmk::appState().TableOpenFailed = true;
    }
    main.show();
    if (splash)
        splash->raise();
    return app.exec();
}
