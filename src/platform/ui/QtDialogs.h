#pragma once

#include "platform/ui/Dialogs.h"

class QWidget;

namespace ui {

// The real dialogs: Qt message boxes, input dialog, file dialogs and print dialog,
// detached processes and the desktop's document and link handlers. Dialogs are
// modal to the window the user is working in.
class QtDialogs : public Dialogs
{
public:
    Answer message(BoxKind kind, const QString &text, Buttons buttons = Buttons::Ok,
                   const QString &title = QString()) override;
    std::optional<QString> inputText(const QString &title, const QString &label,
                                     const QString &initial = QString(), bool masked = false) override;
    QString openFileName(const QString &title, const QString &startFolder, const QString &filter) override;
    QString saveFileName(const QString &title, const QString &startPath, const QString &filter) override;
    QString existingOrNewFileName(const QString &title, const QString &startPath, const QString &filter) override;
    QString folderName(const QString &title, const QString &startFolder) override;
    bool printSetup(QPrinter &printer, const QString &title = QString()) override;
    ReportDestination reportSetup(QPrinter &printer, const QString &title = QString()) override;
    bool startProcess(const QString &program, const QStringList &arguments,
                      const QString &workingFolder = QString()) override;
    bool startHelper(const QString &program, const QStringList &arguments, const QString &whenFailed) override;
    bool openDocument(const QString &path) override;
    std::optional<QFont> chooseFont(const QFont &initial, const QString &title = QString()) override;
    std::optional<FontChoice> chooseFont(const FontRequest &request, const QString &title = QString()) override;

    // The program that opens documents and links with the desktop's choice ("xdg-open").
    static QString opener();
    static void setOpener(const QString &program); // "" = back to xdg-open

protected:
    bool openUrl(const QUrl &url) override;

private:
    static QWidget *parentWindow();
};

} // namespace ui
