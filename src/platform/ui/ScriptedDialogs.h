#pragma once

#include "platform/ui/Dialogs.h"

#include <QFont>

#include <deque>
#include <functional>
#include <vector>

namespace ui {

// One call a window made on the dialog service.
struct DialogCall
{
    enum class Kind { Message, Input, OpenFile, SaveFile, Folder, Print, Process, Document, Link, Font };

    Kind kind = Kind::Message;
    BoxKind box = BoxKind::Information; // messages only
    Buttons buttons = Buttons::Ok;      // messages only
    QString title;
    QString text; // message text, input label, picker's start folder, program, document or link; font family
    QStringList arguments; // process arguments; picker filter; input's initial text; font style and point size
    // Font dialogs: the properties shown blank because they differ across the text
    // ("family", "size", "style", "underline", "strikeout").
    QStringList mixed;
    QString answer;       // what the call got back: "Yes", a file name, an input text, "cancel", "ok", "preview"
    bool scripted = true; // false when the script had no answer and the default was given
};

// A dialog service for tests. It installs itself for its lifetime (the service
// installed before comes back when it is destroyed), records every call, and
// answers from per-kind script queues filled by the test. A call the script does
// not cover gets the answer that changes nothing (safeAnswer(), a cancelled picker
// or input, a cancelled print dialog) and is marked unscripted. Processes,
// documents and links are recorded, never launched.
class ScriptedDialogs : public Dialogs
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    // Script: answers handed out in order, each queue to its own kind of call.
    ScriptedDialogs &pushAnswer(Answer answer);         // message boxes
    ScriptedDialogs &pushFileName(const QString &path); // open, save and folder pickers; "" = cancel
    ScriptedDialogs &pushInput(const QString &text);    // input boxes
    ScriptedDialogs &pushInputCancel();
    ScriptedDialogs &pushPrint(bool accept);                  // print dialogs, printer left as it is
    ScriptedDialogs &pushPrintToFile(const QString &pdfPath); // accept, printing into a PDF file
    // Report setups take the print queue too: an accepted print answers Printer, a
    // cancelled one Cancel, and this one Preview (a plain print dialog given it is cancelled).
    ScriptedDialogs &pushReportPreview();
    // Font dialogs: the font showing when the user pressed OK, having started from the text's
    // first character's font (a property that differs from it counts as chosen); nothing = cancelled.
    ScriptedDialogs &pushFont(const std::optional<QFont> &font);
    // Font dialogs for a text of several fonts: exactly these properties chosen, the rest blank.
    ScriptedDialogs &pushFontChoice(const FontChoice &choice);
    void setLaunchResult(bool ok) { mLaunchResult = ok; } // what processes and documents report
    // The exit status desktop helpers, documents and links end with once started: non-zero
    // gives the warning the real service shows (recorded as a message after the call).
    void setHelperExitStatus(int status) { mHelperExitStatus = status; }
    // Called with each call before it is answered (lets a test look at the windows
    // while the box would be up).
    void setHook(std::function<void(const DialogCall &)> hook) { mHook = std::move(hook); }

    const std::vector<DialogCall> &calls() const { return mCalls; }
    std::vector<DialogCall> calls(DialogCall::Kind kind) const;
    QStringList messageTexts() const;
    const DialogCall *lastMessage() const; // nullptr when no box was shown
    std::vector<DialogCall> unscripted() const;
    bool scriptUsedUp() const;
    void clear(); // forgets calls and script

    Answer message(BoxKind kind, const QString &text, Buttons buttons = Buttons::Ok,
                   const QString &title = QString()) override;
    std::optional<QString> inputText(const QString &title, const QString &label,
                                     const QString &initial = QString(), bool masked = false) override;
    QString openFileName(const QString &title, const QString &startFolder, const QString &filter) override;
    QString saveFileName(const QString &title, const QString &startPath, const QString &filter) override;
    QString folderName(const QString &title, const QString &startFolder) override;
    bool printSetup(QPrinter &printer, const QString &title = QString()) override;
    ReportDestination reportSetup(QPrinter &printer, const QString &title = QString()) override;
    bool startProcess(const QString &program, const QStringList &arguments,
                      const QString &workingFolder = QString()) override;
    bool startHelper(const QString &program, const QStringList &arguments, const QString &whenFailed) override;
    bool openDocument(const QString &path) override;
    std::optional<QFont> chooseFont(const QFont &initial, const QString &title = QString()) override;
    std::optional<FontChoice> chooseFont(const FontRequest &request, const QString &title = QString()) override;

protected:
    bool openUrl(const QUrl &url) override;

private:
    QString pickFile(DialogCall::Kind kind, const QString &title, const QString &start, const QString &filter);
    void record(DialogCall call);
    QString takePrint(DialogCall &call);

    Dialogs *mPrevious = nullptr;
    std::deque<Answer> mAnswers;
    std::deque<QString> mFileNames;
    std::deque<std::optional<QString>> mInputs;
    std::deque<QString> mPrints; // "" cancel, "\x01" accept as is, "\x02" preview, else a PDF path
    struct FontAnswer
    {
        bool cancelled = false;
        bool exact = false; // a FontChoice as it stands, else the font showing at OK
        QFont font;
        FontChoice choice;
    };
    std::deque<FontAnswer> mFonts;
    bool mLaunchResult = true;
    int mHelperExitStatus = 0;
    bool launched(DialogCall call, const QString &whenFailed);
    std::function<void(const DialogCall &)> mHook;
    std::vector<DialogCall> mCalls;
};

QString answerName(Answer answer);

} // namespace ui
