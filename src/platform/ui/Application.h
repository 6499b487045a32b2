#pragma once

#include <QApplication>

namespace ui {

// The program's application object. An exception that escapes an event handler or
// slot is shown to the user as an error box through ui::dialogs(), and the program
// goes on; it is never lost and never ends the program.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the exception being handled (call from a catch block) as an error box.
    static void showCurrentException();
};

} // namespace ui
