/*
 * Starts the program: services first, then the splash, then the main form's start-up sequence
 * through runStartup, then the main window and the event loop.
 */
#include "app/ProgramServices.h"
#include "app/TMainForm.h"
#include "app/TSplashForm.h"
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
    // Lets the splash paint before FormCreate's long work holds up the event loop.
    app.processEvents();

    app::TMainForm main;
    QObject::connect(&main, &app::TMainForm::splashDone, [&splash]() { splash.reset(); });
    app::runStartup([&main] { main.FormCreate(); });
    main.show();
    if (splash)
        splash->raise();
    return app.exec();
}
