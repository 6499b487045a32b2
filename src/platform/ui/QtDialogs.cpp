/*
 * Implements the dialog service with Qt widgets and processes. Every box is parented to
 * parentWindow(), so it stacks over the window the user is working in. Save pickers with a PDF
 * filter and the print dialog read and update the remembered PDF folder, and reportSetup() wraps
 * the print dialog in a choice between printer and preview. Documents and links go through
 * startHelper() to the opener program, which is xdg-open unless setOpener() named another; a
 * failed exit is reported later as a warning. The mixed-font dialog returns only the properties
 * left showing.
 */
#include "platform/ui/QtDialogs.h"

#include "platform/ui/PdfFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QListWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QProcess>
#include <QUrl>

namespace ui {

QWidget *QtDialogs::parentWindow()
{
    // A modal dialog that is open wins over the active window, so a box raised from inside a
    // dialog sits above it. With neither, the result is nullptr and the box opens without a
    // parent.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

Answer QtDialogs::message(BoxKind kind, const QString &text, Buttons buttons, const QString &title)
{
    // Confirmation keeps the question icon set here as the starting value.
    QMessageBox::Icon icon = QMessageBox::Question;
    switch (kind) {
    case BoxKind::Information: icon = QMessageBox::Information; break;
    case BoxKind::Warning: icon = QMessageBox::Warning; break;
    case BoxKind::Error: icon = QMessageBox::Critical; break;
    case BoxKind::Confirmation: break;
    }
    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    switch (buttons) {
    case Buttons::Ok: break;
    case Buttons::OkCancel: standard = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Buttons::YesNo: standard = QMessageBox::Yes | QMessageBox::No; break;
    case Buttons::YesNoCancel: standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    // An empty title gets the kind's caption from defaultTitle(), for example "Error" for
    // BoxKind::Error.
    QMessageBox box(icon, title.isEmpty() ? defaultTitle(kind) : title, text, standard, parentWindow());
    box.setObjectName(QStringLiteral("QmkMessageBox"));
    // Plain text, so a "<" or "&" in an exception message or a path shows as written instead of
    // being read as markup.
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    // Any result not matched above falls back to safeAnswer(buttons), for example No for a YesNo
    // box.
    default: return safeAnswer(buttons);
    }
}

std::optional<QString> QtDialogs::inputText(const QString &title, const QString &label, const QString &initial,
                                            bool masked)
{
    // ok is false when cancelled. That tells a cancel apart from an accepted empty text, which
    // still comes back as a value.
    bool ok = false;
    const QString text = QInputDialog::getText(parentWindow(), title, label,
                                               masked ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtDialogs::openFileName(const QString &title, const QString &startFolder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parentWindow(), title, startFolder, filter);
}

QString QtDialogs::saveFileName(const QString &title, const QString &startPath, const QString &filter)
{
    // Only a filter that offers *.pdf gets the remembered folder; any other filter passes
    // startPath through untouched.
    const bool pdf = PdfFolder::isPdfFilter(filter);
    const QString chosen = QFileDialog::getSaveFileName(parentWindow(), title,
                                                        pdf ? PdfFolder::propose(startPath) : startPath, filter);
    // An empty result means the picker was cancelled, so nothing is remembered.
    if (pdf && !chosen.isEmpty())
        PdfFolder::remember(chosen);
    return chosen;
}

QString QtDialogs::existingOrNewFileName(const QString &title, const QString &startPath, const QString &filter)
{
    // A set is opened or named anew here, so the button reads "Open" while a new name is still
    // taken. The dialog is held by a guarded pointer: its parent may go while it runs.
    QPointer<QFileDialog> dialog = new QFileDialog(parentWindow(), title, startPath, filter);
    // Open mode with AnyFile accepts a name that does not exist yet, and DontConfirmOverwrite
    // spares the replace question.
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    if (!startPath.isEmpty())
        dialog->selectFile(startPath);
    // exec() runs a nested event loop. If the parent window is deleted during it, the dialog goes
    // with it and the guarded pointer turns null.
    const int result = dialog->exec();
    if (!dialog)
        return QString();
    const QStringList chosen = dialog->selectedFiles();
    // Deleted by hand: the dialog has a parent, and without this it would live as long as that
    // window.
    delete dialog.data();
    // The selection is read even when rejected, and dropped here unless the dialog was accepted
    // with at least one file.
    return result == QDialog::Accepted && !chosen.isEmpty() ? chosen.constFirst() : QString();
}

QString QtDialogs::folderName(const QString &title, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(parentWindow(), title, startFolder);
}

namespace {

// The print dialog proposes a PDF file in the home folder each time; it proposes the folder the
// user last printed or saved a PDF to instead, and keeps the folder chosen.
int execPrintDialog(QPrintDialog &dialog, QPrinter &printer)
{
    // An output file already set on the printer is left as it stands; only a blank one gets the
    // remembered folder.
    if (printer.outputFileName().isEmpty()) {
        const QString folder = PdfFolder::remembered();
        // The dialog's own file-name field is looked up by the object name "filename". If it is
        // not found, or no folder is remembered, the dialog keeps its own proposal.
        if (auto *fileName = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
            fileName && !folder.isEmpty()) {
            // The base of the document name gives the file name: docName "Invoice.txt" becomes
            // "Invoice.pdf" in the remembered folder, and no name gives "print.pdf".
            QString name = QFileInfo(printer.docName()).completeBaseName();
            if (name.isEmpty())
                name = QStringLiteral("print");
            fileName->setText(folder + name + QStringLiteral(".pdf"));
        }
    }
    const int result = dialog.exec();
    // Only an accepted dialog that prints to a file updates the remembered folder.
    if (result == QDialog::Accepted && !printer.outputFileName().isEmpty())
        PdfFolder::remember(printer.outputFileName());
    return result;
}

} // namespace

bool QtDialogs::printSetup(QPrinter &printer, const QString &title)
{
    QPrintDialog dialog(&printer, parentWindow());
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    return execPrintDialog(dialog, printer) == QDialog::Accepted;
}

namespace {

QString printerCaption(const QPrinter &printer)
{
    // A file output takes precedence over the printer name, so choosing a PDF in the print dialog
    // changes the caption to the file.
    if (!printer.outputFileName().isEmpty())
        return QStringLiteral("PDF file: %1").arg(printer.outputFileName());
    return printer.printerName().isEmpty() ? QStringLiteral("No printer chosen") : printer.printerName();
}

// The printer or PDF file the report goes to. A long path is shortened in its middle, so that its
// start and its file name both show, and the whole of it is the label's tooltip.
class DestinationLabel : public QLabel
{
public:
    explicit DestinationLabel(QWidget *parent)
        : QLabel(parent)
    {
        // At least 40 average characters wide. The Ignored horizontal policy lets the layout give
        // it any width beyond that, since the text is elided to fit.
        setMinimumWidth(fontMetrics().averageCharWidth() * 40);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setCaption(const QString &caption)
    {
        mCaption = caption;
        setToolTip(caption);
        showCaption();
    }
    QString caption() const { return mCaption; }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        // The preferred width is the caption's width plus 4 pixels, capped at 70 average
        // characters, so a very long path does not widen the dialog. The height is the plain
        // label's.
        return {qMin(metrics.horizontalAdvance(mCaption) + 4, metrics.averageCharWidth() * 70),
                QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // The elided text depends on the current width, so it is rebuilt on every resize after the
        // base class handles the event.
        showCaption();
    }

private:
    // Middle elision keeps both ends of the caption, dropping characters from the centre until it
    // fits the label's width.
    void showCaption() { setText(fontMetrics().elidedText(mCaption, Qt::ElideMiddle, width())); }

    QString mCaption;
};

} // namespace

ReportDestination QtDialogs::reportSetup(QPrinter &printer, const QString &title)
{
    // The dialog is a local run modally, so every widget and lambda below lives only while exec()
    // runs.
    QDialog dialog(parentWindow());
    dialog.setObjectName(QStringLiteral("ReportSetup"));
    dialog.setWindowTitle(title.isEmpty() ? QStringLiteral("Report Setup") : title);

    auto *destination = new QGroupBox(QStringLiteral("Destination"), &dialog);
    auto *toPrinter = new QRadioButton(QStringLiteral("Printer"), destination);
    toPrinter->setObjectName(QStringLiteral("RdPrinter"));
    auto *toPreview = new QRadioButton(QStringLiteral("Preview"), destination);
    toPreview->setObjectName(QStringLiteral("RdPreview"));
    toPrinter->setChecked(true);
    auto *destinationLayout = new QVBoxLayout(destination);
    destinationLayout->addWidget(toPrinter);
    destinationLayout->addWidget(toPreview);

    auto *printerName = new DestinationLabel(&dialog);
    printerName->setCaption(printerCaption(printer));
    printerName->setObjectName(QStringLiteral("LblPrinter"));
    auto *setup = new QPushButton(QStringLiteral("Setup..."), &dialog);
    setup->setObjectName(QStringLiteral("BtnSetup"));
    auto *printerRow = new QHBoxLayout;
    printerRow->addWidget(printerName, 1);
    printerRow->addWidget(setup);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(destination);
    layout->addLayout(printerRow);
    layout->addWidget(buttons);

    // The print dialog chooses the printer (or a PDF file), copies and pages.
    bool printerChosen = !QPrinterInfo::availablePrinterNames().isEmpty() || !printer.outputFileName().isEmpty();
    // Captures by reference, which holds because it only runs from signals during dialog.exec(). A
    // cancelled print dialog leaves printerChosen and the caption as they were.
    const auto setUpPrinter = [&] {
        QPrintDialog print(&printer, &dialog);
        if (execPrintDialog(print, printer) != QDialog::Accepted)
            return false;
        printerChosen = true;
        printerName->setCaption(printerCaption(printer));
        return true;
    };
    QObject::connect(setup, &QPushButton::clicked, &dialog, setUpPrinter);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // OK does not accept directly. With Printer checked and no printer or file chosen yet, the
    // print dialog comes first, and cancelling it keeps the setup open.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // With no printer installed, printing asks where to first (a PDF file).
        if (toPrinter->isChecked() && !printerChosen && !setUpPrinter())
            return;
        dialog.accept();
    });

    // A rejected or closed dialog gives Cancel; otherwise the checked radio button decides between
    // Preview and Printer.
    if (dialog.exec() != QDialog::Accepted)
        return ReportDestination::Cancel;
    return toPreview->isChecked() ? ReportDestination::Preview : ReportDestination::Printer;
}

bool QtDialogs::startProcess(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    // Detached: the process is not tracked, so its exit status is never seen, and true only means
    // it started.
    return QProcess::startDetached(program, arguments, workingFolder);
}

namespace {
QString &openerProgram()
{
    // A function-local static shared by opener() and setOpener(). It is built on first use, so it
    // exists whenever either is called.
    static QString program;
    return program;
}
} // namespace

QString QtDialogs::opener()
{
    // An empty setting means xdg-open, so setOpener(QString()) restores the default.
    return openerProgram().isEmpty() ? QStringLiteral("xdg-open") : openerProgram();
}

void QtDialogs::setOpener(const QString &program)
{
    openerProgram() = program;
}

bool QtDialogs::startHelper(const QString &program, const QStringList &arguments, const QString &whenFailed)
{
    // The process is not parented: a helper still running when the program ends (a viewer that
    // xdg-open waits for) is left to run, never killed with the program.
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    // Standard input is the null device, so a helper that reads input gets end-of-file. Its output
    // goes to the program's own streams.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The process is the connection's context, so the connection ends with it. deleteLater() frees
    // the process after the finished signal. A crash or a non-zero exit shows whenFailed as a
    // warning through the installed service, possibly long after this call returned.
    QObject::connect(process, &QProcess::finished, process,
                     [process, whenFailed](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status != QProcess::NormalExit || code != 0)
                             dialogs().warning(whenFailed);
                     });
    process->start();
    // waitForStarted() blocks until the program starts or fails, within its default timeout. On
    // failure the process is freed at once and false is returned, with no box.
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

bool QtDialogs::openDocument(const QString &path)
{
    const QFileInfo info(path);
    // A missing file gives false with no box shown here.
    if (!info.exists())
        return false;
    // The absolute path goes to the helper and into the failure text, so the message names the
    // full path even for a relative one.
    return startHelper(opener(), {info.absoluteFilePath()}, documentFailedText(info.absoluteFilePath()));
}

bool QtDialogs::openUrl(const QUrl &url)
{
    // The fully encoded form keeps, for example, a blank in a link as "%20" on the helper's
    // command line.
    return startHelper(opener(), {url.toString(QUrl::FullyEncoded)}, linkFailedText(url));
}

std::optional<QFont> QtDialogs::chooseFont(const QFont &initial, const QString &title)
{
    // The dialog lists installed families only: a family that the font mapping stands
    // in for (Arial shown as Liberation Sans) starts on the face actually shown.
    const QFontInfo shown(initial);
    QFont start(initial);
    // Clearing the family list first leaves only the resolved family, so no fallback family listed
    // in the font can take over.
    start.setFamilies({});
    start.setFamily(shown.family());
    // The face's style name lets the dialog's style list start on it, when Qt can name one.
    const QString style = QFontDatabase::styleString(initial);
    if (!style.isEmpty())
        start.setStyleName(style);
    QFontDialog dialog(start, parentWindow());
    dialog.setObjectName(QStringLiteral("FontDialog"));
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    dialog.setCurrentFont(start);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // selectedFont() is read only after an accepted exec(); a cancel returns nothing.
    QFont chosen = dialog.selectedFont();
    chosen.setStyleName(QString()); // bold and italic say it; a style name would override them
    return chosen;
}

namespace {

// The font dialog for a text of several fonts. Qt's own dialog always shows one font; this one
// shows a property that differs across the text blank (an effect half checked) and gives back
// only the properties showing when OK is pressed.
class MixedFontDialog : public QDialog
{
public:
    // Three columns, for family, style and size, each pair an edit above a list. The edits hold
    // what choice() will return, and the lists only help to pick.
    MixedFontDialog(const FontRequest &request, QWidget *parent)
        : QDialog(parent)
        , mRequest(request)
    {
        setObjectName(QStringLiteral("FontDialog"));
        setWindowTitle(QStringLiteral("Font"));
        auto *grid = new QGridLayout(this);
        mFamily = edit(QStringLiteral("FamilyEdit"));
        mStyle = edit(QStringLiteral("StyleEdit"));
        // Read-only, so the style text comes only from the list or the request and is always one
        // of the four names that choice() parses.
        mStyle->setReadOnly(true);
        mSize = edit(QStringLiteral("SizeEdit"));
        // Sizes from 1 to 1638 with one decimal. An empty edit still means the size is left alone.
        mSize->setValidator(new QDoubleValidator(1, 1638, 1, mSize));
        // A label shows its "&" as the underlined access key only with a buddy to give the focus to.
        const auto label = [this](const QString &text, QWidget *buddy) {
            auto *l = new QLabel(text, this);
            l->setBuddy(buddy);
            return l;
        };
        grid->addWidget(label(QStringLiteral("&Font:"), mFamily), 0, 0);
        grid->addWidget(label(QStringLiteral("Font st&yle:"), mStyle), 0, 1);
        grid->addWidget(label(QStringLiteral("&Size:"), mSize), 0, 2);
        grid->addWidget(mFamily, 1, 0);
        grid->addWidget(mStyle, 1, 1);
        grid->addWidget(mSize, 1, 2);
        // The family list holds the families the font database reports, so a name typed into the
        // edit may match no item.
        mFamilies = list(QStringLiteral("FamilyList"), QFontDatabase::families());
        mStyles = list(QStringLiteral("StyleList"),
                       {QStringLiteral("Regular"), QStringLiteral("Italic"), QStringLiteral("Bold"),
                        QStringLiteral("Bold Italic")});
        QStringList sizes;
        // Only the standard sizes are listed; other sizes can still be typed into the edit.
        for (int size : QFontDatabase::standardSizes())
            sizes << QString::number(size);
        mSizes = list(QStringLiteral("SizeList"), sizes);
        grid->addWidget(mFamilies, 2, 0);
        grid->addWidget(mStyles, 2, 1);
        grid->addWidget(mSizes, 2, 2);
        auto *effects = new QGroupBox(QStringLiteral("Effects"), this);
        auto *effectsLayout = new QVBoxLayout(effects);
        // Each effect box starts half checked when the text is mixed, otherwise on or off as in
        // the first character's font.
        mUnderline = effect(QStringLiteral("&Underline"), QStringLiteral("Underline"), request.font.underline(),
                            request.mixedUnderline, effectsLayout);
        mStrikeOut = effect(QStringLiteral("Stri&keout"), QStringLiteral("Strikeout"), request.font.strikeOut(),
                            request.mixedStrikeOut, effectsLayout);
        grid->addWidget(effects, 3, 0);
        auto *sampleBox = new QGroupBox(QStringLiteral("Sample"), this);
        auto *sampleLayout = new QVBoxLayout(sampleBox);
        mSample = new QLabel(QStringLiteral("AaBbYyZz"), sampleBox);
        mSample->setObjectName(QStringLiteral("Sample"));
        mSample->setAlignment(Qt::AlignCenter);
        mSample->setMinimumSize(180, 60);
        sampleLayout->addWidget(mSample);
        grid->addWidget(sampleBox, 3, 1, 1, 2);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        grid->addWidget(buttons, 4, 0, 1, 3);

        // The list shows installed families only: a family that the font mapping stands in for
        // (Arial shown as Liberation Sans) starts on the face actually shown.
        if (!request.mixedFamily)
            mFamily->setText(QFontInfo(request.font).family());
        // A weight at or above DemiBold counts as bold, so a weight of 600 shows "Bold".
        if (!request.mixedStyle)
            mStyle->setText(styleName(request.font.weight() >= QFont::DemiBold, request.font.italic()));
        // A font sized in pixels has a point size of -1, so its size edit stays blank.
        if (!request.mixedSize && request.font.pointSizeF() > 0)
            mSize->setText(QString::number(request.font.pointSizeF()));
        // A value with no matching item leaves the list without a current item.
        select(mFamilies, mFamily->text());
        select(mStyles, mStyle->text());
        select(mSizes, mSize->text());
        // Picking in a list writes its edit. Typing in the family or size edit highlights a match
        // in the list; style has no such link because its edit is read-only.
        connect(mFamilies, &QListWidget::currentTextChanged, mFamily, &QLineEdit::setText);
        connect(mStyles, &QListWidget::currentTextChanged, mStyle, &QLineEdit::setText);
        connect(mSizes, &QListWidget::currentTextChanged, mSize, &QLineEdit::setText);
        connect(mFamily, &QLineEdit::textEdited, this, [this](const QString &text) { select(mFamilies, text); });
        connect(mSize, &QLineEdit::textEdited, this, [this](const QString &text) { select(mSizes, text); });
        // Every edit change and effect toggle redraws the sample, so it always shows what choice()
        // would return.
        for (QLineEdit *e : {mFamily, mStyle, mSize})
            connect(e, &QLineEdit::textChanged, this, &MixedFontDialog::showSample);
        for (QCheckBox *c : {mUnderline, mStrikeOut})
            connect(c, &QCheckBox::stateChanged, this, &MixedFontDialog::showSample);
        showSample();
    }

    // A blank edit or a half-checked box leaves its field unset, and so does a size that does not
    // parse or is not above zero.
    FontChoice choice() const
    {
        FontChoice choice;
        if (const QString family = mFamily->text().trimmed(); !family.isEmpty())
            choice.family = family;
        bool ok = false;
        if (const double size = mSize->text().toDouble(&ok); ok && size > 0)
            choice.pointSize = size;
        // The style is parsed by its words: "Bold Italic" gives bold and italic both true,
        // "Regular" both false.
        if (const QString style = mStyle->text(); !style.isEmpty()) {
            choice.bold = style.contains(QLatin1String("Bold"));
            choice.italic = style.contains(QLatin1String("Italic"));
        }
        // A box the user never clicked stays half checked, and its property is not given.
        if (mUnderline->checkState() != Qt::PartiallyChecked)
            choice.underline = mUnderline->isChecked();
        if (mStrikeOut->checkState() != Qt::PartiallyChecked)
            choice.strikeOut = mStrikeOut->isChecked();
        return choice;
    }

private:
    static QString styleName(bool bold, bool italic)
    {
        if (bold)
            return italic ? QStringLiteral("Bold Italic") : QStringLiteral("Bold");
        return italic ? QStringLiteral("Italic") : QStringLiteral("Regular");
    }

    QLineEdit *edit(const QString &name)
    {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    }

    QListWidget *list(const QString &name, const QStringList &items)
    {
        auto *l = new QListWidget(this);
        l->setObjectName(name);
        l->addItems(items);
        return l;
    }

    QCheckBox *effect(const QString &caption, const QString &name, bool on, bool mixed, QVBoxLayout *layout)
    {
        auto *c = new QCheckBox(caption, this);
        c->setObjectName(name);
        // Half checked while the text is mixed; a click makes it plain on or off.
        c->setTristate(mixed);
        c->setCheckState(mixed ? Qt::PartiallyChecked : on ? Qt::Checked : Qt::Unchecked);
        // The first click drops the third state, so a mixed effect can become on or off but never
        // mixed again.
        connect(c, &QCheckBox::clicked, c, [c]() { c->setTristate(false); });
        layout->addWidget(c);
        return c;
    }

    static void select(QListWidget *list, const QString &text)
    {
        // MatchFixedString compares without case, so a family typed in lowercase still finds its
        // listed entry.
        const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchFixedString);
        // Blocking the list's signals keeps its currentTextChanged from writing back into the
        // edit, for example clearing it when nothing matches.
        const QSignalBlocker block(list);
        list->setCurrentItem(found.isEmpty() ? nullptr : found.constFirst());
        if (!found.isEmpty())
            list->scrollToItem(found.constFirst());
    }

    // The sample in what will be applied; a blank property shows as the first character's.
    void showSample()
    {
        // Set properties override the request's font; unset family, size, bold and italic keep the
        // first character's.
        const FontChoice c = choice();
        QFont font = mRequest.font;
        if (c.family)
            font.setFamily(*c.family);
        if (c.pointSize)
            font.setPointSizeF(*c.pointSize);
        font.setBold(c.bold.value_or(font.bold()));
        font.setItalic(c.italic.value_or(font.italic()));
        // Underline and strike-out fall back to off, not to the request's font, while they are
        // half checked.
        font.setUnderline(c.underline.value_or(false));
        font.setStrikeOut(c.strikeOut.value_or(false));
        mSample->setFont(font);
    }

    // A copy of the request; the sample starts from its font.
    FontRequest mRequest;
    QLineEdit *mFamily = nullptr;
    QLineEdit *mStyle = nullptr;
    QLineEdit *mSize = nullptr;
    QListWidget *mFamilies = nullptr;
    QListWidget *mStyles = nullptr;
    QListWidget *mSizes = nullptr;
    QCheckBox *mUnderline = nullptr;
    QCheckBox *mStrikeOut = nullptr;
    QLabel *mSample = nullptr;
};

} // namespace

std::optional<FontChoice> QtDialogs::chooseFont(const FontRequest &request, const QString &title)
{
    // choice() is read after exec() returns, while this local dialog and its edits still exist.
    MixedFontDialog dialog(request, parentWindow());
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

} // namespace ui
