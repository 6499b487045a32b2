#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

class QPrinter;
class QUrl;

namespace ui {

enum class BoxKind { Information, Warning, Error, Confirmation };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };
// Where a report goes once its setup is done.
enum class ReportDestination { Printer, Preview, Cancel };

// What a box answers when it is closed without a button or left unanswered: the
// choice that changes nothing (Cancel, or No where there is no Cancel).
Answer safeAnswer(Buttons buttons);

// What the font dialog starts from for a text of several fonts: the first character's font, and
// which of its properties differ across the text. A property that differs is shown blank and is
// left alone unless the user picks one.
struct FontRequest
{
    QFont font;
    bool mixedFamily = false;
    bool mixedSize = false;
    bool mixedStyle = false; // bold or italic
    bool mixedUnderline = false;
    bool mixedStrikeOut = false;
};

// What the user chose in the font dialog: each property the dialog showed at OK; a property left
// blank is not given.
struct FontChoice
{
    std::optional<QString> family;
    std::optional<qreal> pointSize;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strikeOut;
};

// The service behind every dialog and launch. An empty title gives the box kind's
// usual caption ("Information", "Warning", "Error", "Confirm").
class Dialogs
{
public:
    virtual ~Dialogs();

    virtual Answer message(BoxKind kind, const QString &text, Buttons buttons = Buttons::Ok,
                           const QString &title = QString()) = 0;

    void information(const QString &text, const QString &title = QString());
    void warning(const QString &text, const QString &title = QString());
    void error(const QString &text, const QString &title = QString());
    Answer confirm(const QString &text, Buttons buttons = Buttons::YesNo, const QString &title = QString());

    // The text typed, or nothing when cancelled; masked hides what is typed (passwords).
    virtual std::optional<QString> inputText(const QString &title, const QString &label,
                                             const QString &initial = QString(), bool masked = false) = 0;

    // The chosen path, or an empty text when cancelled. filter as in "Text files (*.txt);;All files (*)".
    virtual QString openFileName(const QString &title, const QString &startFolder, const QString &filter) = 0;
    virtual QString saveFileName(const QString &title, const QString &startPath, const QString &filter) = 0;
    // A picker that takes an existing file or a new name, without asking to replace an existing
    // one (the caller offers to create a file that does not exist).
    virtual QString existingOrNewFileName(const QString &title, const QString &startPath, const QString &filter)
    {
        return saveFileName(title, startPath, filter);
    }
    virtual QString folderName(const QString &title, const QString &startFolder) = 0;

    // Lets the user choose printer, copies and pages; false when cancelled.
    virtual bool printSetup(QPrinter &printer, const QString &title = QString()) = 0;
    // A report's setup: the printer or the on-screen preview, the printer chosen
    // and set up through the print dialog; Cancel when given up.
    virtual ReportDestination reportSetup(QPrinter &printer, const QString &title = QString()) = 0;

    // Starts a program detached, with its arguments passed as they are (no shell).
    virtual bool startProcess(const QString &program, const QStringList &arguments,
                              const QString &workingFolder = QString()) = 0;
    // Starts a desktop helper that says by its exit status whether it did its job (the mail
    // program's compose window through xdg-email, a viewer through xdg-open). False when it
    // cannot start. When it ends with a non-zero status, which may be after it has handed over and
    // detached, the user is told `whenFailed` through this service: nothing fails silently.
    virtual bool startHelper(const QString &program, const QStringList &arguments, const QString &whenFailed) = 0;

    // Opens a local file with the desktop's program for its type; false when that cannot start.
    // When the desktop has no program for it, the user is told what to do (documentFailedText).
    virtual bool openDocument(const QString &path) = 0;

    // What the user is told when no program opened a document or a link.
    static QString documentFailedText(const QString &path);
    static QString linkFailedText(const QUrl &url);

    // The font dialog, starting from `initial` (family, style, size); the font chosen,
    // or nothing when cancelled.
    virtual std::optional<QFont> chooseFont(const QFont &initial, const QString &title = QString()) = 0;
    // The font dialog for a text that may hold several fonts; nothing when cancelled.
    virtual std::optional<FontChoice> chooseFont(const FontRequest &request, const QString &title = QString()) = 0;

    // Opens a web or mail link; any other kind of link (file:, a program, a share) is
    // refused and gives false.
    bool openLink(const QString &link);
    static bool isOpenableLink(const QString &link);
    // The address openLink hands on for an openable link: a mail link keeps only its address,
    // subject and body.
    static QUrl linkToOpen(const QString &link);

    static QString defaultTitle(BoxKind kind);

protected:
    // Called by openLink() only for links that passed isOpenableLink(). As for documents, the
    // user is told when no program opened it (linkFailedText).
    virtual bool openUrl(const QUrl &url) = 0;
};

// The installed service: QtDialogs unless another was installed.
Dialogs &dialogs();
// Installs a service (nullptr: back to QtDialogs); returns the one installed before.
Dialogs *installDialogs(Dialogs *service);

} // namespace ui
