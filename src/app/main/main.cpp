#include "app/TMainForm.h"
#include "accounts/CarrierPropsInstall.h"
#include "app/TSplashForm.h"
#include "core/AppState.h"
#include "letters/EditorInstall.h"
#include "letters/LetterSelectionInstall.h"
#include "platform/ui/Application.h"

#include <memory>

int main(int argc, char *argv[])
{
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    QApplication::setOrganizationName(QStringLiteral("Quillmark"));

    // The letter editor and the letter selection serve the windows of every layer.
    letters::installEditor();
    letters::installLetterSelection();
    accounts::installCarrierProps();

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
