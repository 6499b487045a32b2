/*
 * Implements the test dialog service. Each call fills a DialogCall with what was asked, takes the
 * front of the queue for its kind if there is one, or else gives the answer that changes nothing
 * and marks the call unscripted, and then hands it to record(), which runs the hook before
 * appending. The constructor installs the object and keeps whatever installDialogs returned, and
 * the destructor puts that back, so two instances must be destroyed in the reverse order of their
 * creation. Print dialogs and report setups share one string queue whose entries carry markers.
 * Processes, documents and links are only recorded.
 */
#include "platform/ui/ScriptedDialogs.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPrinter>
#include <QUrl>

#include <utility>

namespace ui {

namespace {
// Markers that sit in the print queue beside the empty string (cancel) and PDF paths, and that
// printSetup and reportSetup tell apart by comparing strings.
const QString kAcceptPrint = QStringLiteral("\x01");
const QString kPreview = QStringLiteral("\x02");
}

// The text kept in DialogCall::answer for message boxes. No falls out of the switch to the final
// return, so any value outside the four cases also reads "No".
QString answerName(Answer answer)
{
    switch (answer) {
    case Answer::Ok: return QStringLiteral("Ok");
    case Answer::Cancel: return QStringLiteral("Cancel");
    case Answer::Yes: return QStringLiteral("Yes");
    case Answer::No: break;
    }
    return QStringLiteral("No");
}

ScriptedDialogs::ScriptedDialogs()
    : mPrevious(installDialogs(this))
{
}

// Reinstalls the service that was current at construction, even if another one was installed in
// between.
ScriptedDialogs::~ScriptedDialogs()
{
    installDialogs(mPrevious);
}

// Every push appends to the back of its queue and returns *this, so a test can chain calls;
// answers are handed out first in, first out.
ScriptedDialogs &ScriptedDialogs::pushAnswer(Answer answer)
{
    mAnswers.push_back(answer);
    return *this;
}

ScriptedDialogs &ScriptedDialogs::pushFileName(const QString &path)
{
    mFileNames.push_back(path);
    return *this;
}

ScriptedDialogs &ScriptedDialogs::pushInput(const QString &text)
{
    mInputs.emplace_back(text);
    return *this;
}

ScriptedDialogs &ScriptedDialogs::pushInputCancel()
{
    mInputs.emplace_back(std::nullopt);
    return *this;
}

ScriptedDialogs &ScriptedDialogs::pushPrint(bool accept)
{
    // A refusal queues the empty string, which both print methods read as cancel.
    mPrints.push_back(accept ? kAcceptPrint : QString());
    return *this;
}

ScriptedDialogs &ScriptedDialogs::pushPrintToFile(const QString &pdfPath)
{
    // An empty pdfPath queues the empty string and so acts as a cancel, not as printing to a file.
    mPrints.push_back(pdfPath);
    return *this;
}

ScriptedDialogs &ScriptedDialogs::pushReportPreview()
{
    mPrints.push_back(kPreview);
    return *this;
}

std::vector<DialogCall> ScriptedDialogs::calls(DialogCall::Kind kind) const
{
    std::vector<DialogCall> result;
    for (const auto &c : mCalls)
        if (c.kind == kind)
            result.push_back(c);
    return result;
}

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList result;
    for (const auto &c : mCalls)
        if (c.kind == DialogCall::Kind::Message)
            result << c.text;
    return result;
}

// Searches from the end so the newest message wins. The pointer is into mCalls, so the next
// recorded call (push_back may reallocate) or clear() can leave it dangling.
const DialogCall *ScriptedDialogs::lastMessage() const
{
    for (auto it = mCalls.rbegin(); it != mCalls.rend(); ++it)
        if (it->kind == DialogCall::Kind::Message)
            return &*it;
    return nullptr;
}

std::vector<DialogCall> ScriptedDialogs::unscripted() const
{
    std::vector<DialogCall> result;
    for (const auto &c : mCalls)
        if (!c.scripted)
            result.push_back(c);
    return result;
}

bool ScriptedDialogs::scriptUsedUp() const
{
    // Looks only at the queues. Calls that went unscripted after the queues ran out do not make
    // this false; check unscripted() for those.
    return mAnswers.empty() && mFileNames.empty() && mInputs.empty() && mPrints.empty() && mFonts.empty();
}

void ScriptedDialogs::clear()
{
    // The launch result, helper exit status, hook and saved previous service are kept.
    mCalls.clear();
    mAnswers.clear();
    mFileNames.clear();
    mInputs.clear();
    mPrints.clear();
    mFonts.clear();
}

void ScriptedDialogs::record(DialogCall call)
{
    // The hook runs before the append, so calls() inside the hook does not yet contain this call.
    if (mHook)
        mHook(call);
    mCalls.push_back(std::move(call));
}

Answer ScriptedDialogs::message(BoxKind kind, const QString &text, Buttons buttons, const QString &title)
{
    DialogCall call;
    call.kind = DialogCall::Kind::Message;
    call.box = kind;
    call.buttons = buttons;
    call.title = title.isEmpty() ? defaultTitle(kind) : title;
    call.text = text;
    // Worked out first and kept only when the answer queue is empty; with a queued answer the
    // buttons are not checked, so a script can return Yes to an Ok-only box.
    Answer answer = safeAnswer(buttons);
    if (mAnswers.empty()) {
        call.scripted = false;
    } else {
        answer = mAnswers.front();
        mAnswers.pop_front();
    }
    call.answer = answerName(answer);
    record(call);
    return answer;
}

std::optional<QString> ScriptedDialogs::inputText(const QString &title, const QString &label,
                                                  const QString &initial, bool masked)
{
    // Masking changes nothing here; the initial text is recorded as the only argument.
    Q_UNUSED(masked);
    DialogCall call;
    call.kind = DialogCall::Kind::Input;
    call.title = title;
    call.text = label;
    call.arguments = QStringList{initial};
    std::optional<QString> result;
    if (mInputs.empty()) {
        call.scripted = false;
    } else {
        result = mInputs.front();
        mInputs.pop_front();
    }
    call.answer = result ? *result : QStringLiteral("cancel");
    record(call);
    return result;
}

// Shared by the three pickers. The start path goes in text and the filter in arguments only when
// it is non-empty. A queued "" returns the same empty result as an empty queue, but the call stays
// marked scripted.
QString ScriptedDialogs::pickFile(DialogCall::Kind kind, const QString &title, const QString &start,
                                  const QString &filter)
{
    DialogCall call;
    call.kind = kind;
    call.title = title;
    call.text = start;
    if (!filter.isEmpty())
        call.arguments = QStringList{filter};
    QString result;
    if (mFileNames.empty()) {
        call.scripted = false;
    } else {
        result = mFileNames.front();
        mFileNames.pop_front();
    }
    call.answer = result.isEmpty() ? QStringLiteral("cancel") : result;
    record(call);
    return result;
}

QString ScriptedDialogs::openFileName(const QString &title, const QString &startFolder, const QString &filter)
{
    return pickFile(DialogCall::Kind::OpenFile, title, startFolder, filter);
}

QString ScriptedDialogs::saveFileName(const QString &title, const QString &startPath, const QString &filter)
{
    return pickFile(DialogCall::Kind::SaveFile, title, startPath, filter);
}

QString ScriptedDialogs::folderName(const QString &title, const QString &startFolder)
{
    return pickFile(DialogCall::Kind::Folder, title, startFolder, QString());
}

// Sets the kind for both print methods. On an empty queue it marks the call unscripted and returns
// "", which each caller treats as cancel.
QString ScriptedDialogs::takePrint(DialogCall &call)
{
    call.kind = DialogCall::Kind::Print;
    if (mPrints.empty()) {
        call.scripted = false;
        return QString();
    }
    const QString script = mPrints.front();
    mPrints.pop_front();
    return script;
}

bool ScriptedDialogs::printSetup(QPrinter &printer, const QString &title)
{
    DialogCall call;
    call.title = title;
    QString script = takePrint(call);
    if (script == kPreview)
        script.clear(); // a plain print dialog has no preview to offer
    // Anything other than the accept marker is a PDF path. For example, pushPrintToFile("out.pdf")
    // switches the printer to PdfFormat with that file, records "ok" and returns true.
    if (!script.isEmpty() && script != kAcceptPrint) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(script);
    }
    call.answer = script.isEmpty() ? QStringLiteral("cancel") : QStringLiteral("ok");
    record(call);
    return !script.isEmpty();
}

ReportDestination ScriptedDialogs::reportSetup(QPrinter &printer, const QString &title)
{
    DialogCall call;
    call.title = title;
    const QString script = takePrint(call);
    // Printer is the default, so the accept marker and PDF paths both end here; only "" gives
    // Cancel and only the preview marker gives Preview.
    ReportDestination destination = ReportDestination::Printer;
    if (script.isEmpty()) {
        destination = ReportDestination::Cancel;
        call.answer = QStringLiteral("cancel");
    } else if (script == kPreview) {
        destination = ReportDestination::Preview;
        call.answer = QStringLiteral("preview");
    } else {
        if (script != kAcceptPrint) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(script);
        }
        call.answer = QStringLiteral("ok");
    }
    record(call);
    return destination;
}

bool ScriptedDialogs::startProcess(const QString &program, const QStringList &arguments,
                                   const QString &workingFolder)
{
    // The working folder is ignored and nothing starts. The helper exit status is not consulted
    // here, unlike in launched().
    Q_UNUSED(workingFolder);
    DialogCall call;
    call.kind = DialogCall::Kind::Process;
    call.text = program;
    call.arguments = arguments;
    call.answer = mLaunchResult ? QStringLiteral("ok") : QStringLiteral("failed");
    record(call);
    return mLaunchResult;
}

// Records the call before any warning, so a warning that records anything lands after it. With
// setHelperExitStatus(1) and a true launch result, the call reads "ok" and warning(whenFailed)
// follows. With a false launch result there is only the "failed" record and no warning.
bool ScriptedDialogs::launched(DialogCall call, const QString &whenFailed)
{
    call.answer = mLaunchResult ? QStringLiteral("ok") : QStringLiteral("failed");
    record(call);
    if (mLaunchResult && mHelperExitStatus != 0)
        warning(whenFailed);
    return mLaunchResult;
}

bool ScriptedDialogs::startHelper(const QString &program, const QStringList &arguments, const QString &whenFailed)
{
    DialogCall call;
    call.kind = DialogCall::Kind::Process;
    call.text = program;
    call.arguments = arguments;
    return launched(call, whenFailed);
}

bool ScriptedDialogs::openDocument(const QString &path)
{
    DialogCall call;
    call.kind = DialogCall::Kind::Document;
    call.text = path;
    // The warning text for a failed document comes from documentFailedText(path).
    return launched(call, documentFailedText(path));
}

bool ScriptedDialogs::openUrl(const QUrl &url)
{
    DialogCall call;
    call.kind = DialogCall::Kind::Link;
    call.text = url.toString();
    return launched(call, linkFailedText(url));
}

ScriptedDialogs &ScriptedDialogs::pushFont(const std::optional<QFont> &font)
{
    FontAnswer answer;
    // std::nullopt queues a cancel. Otherwise the font is compared with, or returned in place of,
    // the dialog's starting font, depending on which chooseFont overload takes it.
    answer.cancelled = !font;
    if (font)
        answer.font = *font;
    mFonts.push_back(answer);
    return *this;
}

ScriptedDialogs &ScriptedDialogs::pushFontChoice(const FontChoice &choice)
{
    FontAnswer answer;
    // An exact answer skips the comparison and is applied or returned as it stands.
    answer.exact = true;
    answer.choice = choice;
    mFonts.push_back(answer);
    return *this;
}

namespace {

bool isBold(const QFont &font)
{
    // Weights from DemiBold upward count as bold, so a Medium font is not bold.
    return font.weight() >= QFont::DemiBold;
}

// The properties of `shown` that differ from where the dialog started: what the user changed.
FontChoice changedFrom(const QFont &start, const QFont &shown)
{
    FontChoice choice;
    const QString family = shown.family();
    // A family counts as changed only if it differs, ignoring case, from both the requested family
    // and the family the start font resolves to. A shown family that is only the system's
    // substitute is therefore not a choice.
    if (family.compare(start.family(), Qt::CaseInsensitive) != 0
        && family.compare(QFontInfo(start).family(), Qt::CaseInsensitive) != 0)
        choice.family = family;
    // A non-positive point size, as a pixel-sized font reports, is skipped. Starting at 10 pt, a
    // shown 10.0 sets nothing and a shown 12 sets pointSize to 12.
    if (shown.pointSizeF() > 0 && !qFuzzyCompare(shown.pointSizeF(), start.pointSizeF()))
        choice.pointSize = shown.pointSizeF();
    if (isBold(shown) != isBold(start))
        choice.bold = isBold(shown);
    if (shown.italic() != start.italic())
        choice.italic = shown.italic();
    if (shown.underline() != start.underline())
        choice.underline = shown.underline();
    if (shown.strikeOut() != start.strikeOut())
        choice.strikeOut = shown.strikeOut();
    return choice;
}

// Only the properties the choice holds are set. A choice holding just bold=true, applied to an
// italic 10 pt font, gives the same family at 10 pt, bold and italic.
QFont applied(QFont font, const FontChoice &choice)
{
    if (choice.family)
        font.setFamily(*choice.family);
    if (choice.pointSize)
        font.setPointSizeF(*choice.pointSize);
    if (choice.bold)
        font.setBold(*choice.bold);
    if (choice.italic)
        font.setItalic(*choice.italic);
    if (choice.underline)
        font.setUnderline(*choice.underline);
    if (choice.strikeOut)
        font.setStrikeOut(*choice.strikeOut);
    return font;
}

} // namespace

std::optional<QFont> ScriptedDialogs::chooseFont(const QFont &initial, const QString &title)
{
    DialogCall call;
    call.kind = DialogCall::Kind::Font;
    call.title = title;
    call.text = initial.family();
    // Records the style string and point size so a test can check what the dialog opened with.
    call.arguments = {QFontDatabase::styleString(initial), QString::number(initial.pointSizeF())};
    std::optional<QFont> answer;
    if (mFonts.empty()) {
        call.scripted = false;
    } else {
        const FontAnswer next = mFonts.front();
        mFonts.pop_front();
        // An exact answer is applied over the initial font; otherwise the queued font is returned
        // whole.
        if (!next.cancelled)
            answer = next.exact ? applied(initial, next.choice) : next.font;
    }
    call.answer = answer ? answer->family() : QStringLiteral("cancel");
    record(call);
    return answer;
}

std::optional<FontChoice> ScriptedDialogs::chooseFont(const FontRequest &request, const QString &title)
{
    DialogCall call;
    call.kind = DialogCall::Kind::Font;
    call.title = title;
    // Properties that are mixed across the text are recorded blank, as the dialog would show them.
    call.text = request.mixedFamily ? QString() : request.font.family();
    call.arguments = {request.mixedStyle ? QString() : QFontDatabase::styleString(request.font),
                      request.mixedSize ? QString() : QString::number(request.font.pointSizeF())};
    // Underline and strike-out have no recorded field of their own, so only this list shows that
    // they were mixed.
    const std::pair<bool, const char *> flags[] = {{request.mixedFamily, "family"},
                                                   {request.mixedSize, "size"},
                                                   {request.mixedStyle, "style"},
                                                   {request.mixedUnderline, "underline"},
                                                   {request.mixedStrikeOut, "strikeout"}};
    for (const auto &[mixed, name] : flags)
        if (mixed)
            call.mixed << QString::fromLatin1(name);
    std::optional<FontChoice> answer;
    if (mFonts.empty()) {
        call.scripted = false;
    } else {
        const FontAnswer next = mFonts.front();
        mFonts.pop_front();
        if (!next.cancelled)
            answer = next.exact ? next.choice : changedFrom(request.font, next.font);
    }
    // The recorded answer is the chosen family, or "ok" when the choice leaves the family out, or
    // "cancel".
    call.answer = !answer ? QStringLiteral("cancel") : answer->family ? *answer->family : QStringLiteral("ok");
    record(call);
    return answer;
}

} // namespace ui
