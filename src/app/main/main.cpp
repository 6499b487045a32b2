#include "app/TMainForm.h"
#include "app/TSplashForm.h"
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

    auto splash = std::make_unique<TSplashForm>();
    splash->show();
    app.processEvents();

    TMainForm main;
    QObject::connect(&main, &TMainForm::splashDone, [&splash]() { splash.reset(); });
    main.FormCreate();
    main.show();
    splash->raise();
    return app.exec();
}
