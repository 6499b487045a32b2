/*
 * Builds one state's master letters into a single combined rich-text document and writes it, with
 * a contents list, to a folder the user picks. The configuration table is opened once, when the
 * dialog is built. The create handler opens its own cursors on the letter and category tables and
 * reads the header and footer from the configuration record. It then has MakeLetters fill
 * mCombined, showing each letter in the read-only view as it goes. A failed table open sets the
 * shared TableOpenFailed flag and ends the run, while an exception from building or writing is
 * shown in an error dialog.
 */
#include "letters/TFrmMakeLetters.h"

#include "core/AppState.h"
#include "core/TableRoutines.h"
#include "letters/MakeLetters.h"
#include "platform/richtext/Memo.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace letters {

int TFrmMakeLetters::execute(QWidget *parent)
{
    // The dialog lives on the stack, so it and its table cursors are gone when exec returns; the
    // caller only gets the QDialog result code.
    TFrmMakeLetters dialog(parent);
    return dialog.exec();
}

TFrmMakeLetters::TFrmMakeLetters(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmMakeLetters"));
    setWindowTitle(QStringLiteral("Create Letter File"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // "TX" is only the starting text; the build uses whatever the field holds when Create is
    // pressed.
    mEdState = new QLineEdit(QStringLiteral("TX"), this);
    mEdState->setObjectName(QStringLiteral("EdState"));
    auto *create =
        new QPushButton(QStringLiteral("Create ") + MakeLetters::LettersFileName + QStringLiteral("..."), this);
    create->setObjectName(QStringLiteral("Button1"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    mView = new QTextEdit(this);
    mView->setObjectName(QStringLiteral("DBWPRichText1"));
    mView->setReadOnly(true);
    mLbLetters = new QListWidget(this);
    mLbLetters->setObjectName(QStringLiteral("LbLetters"));
    // The list is never shown; it only keeps the contents lines of the last run.
    mLbLetters->setVisible(false);
    mCombined = new QTextDocument(this);
    mCombined->setObjectName(QStringLiteral("WPRichText1"));
    MakeLetters::startCombined(mCombined);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("State to Create:"), this));
    top->addWidget(mEdState);
    top->addStretch();
    top->addWidget(create);
    top->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(mView, 1);
    layout->addWidget(mLbLetters);
    resize(640, 420);

    connect(create, &QPushButton::clicked, this, &TFrmMakeLetters::Button1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate
    qmk::appState().TableOpenFailed = !qmk::OpenDataTable(TblConfig, QStringLiteral("config.dbf"));
    // A record is selected only when the table opened and has rows; Button1Click tests the same
    // two things before reading the memo fields.
    if (!qmk::appState().TableOpenFailed && !TblConfig.isEmpty())
        TblConfig.first();
}

TFrmMakeLetters::~TFrmMakeLetters() = default;

void TFrmMakeLetters::Button1Click()
{
    // Cursors of our own on the library, so the windows that have it open keep their places.
    dbf::Table letters;
    dbf::Table categories;
    auto &state = qmk::appState();
    // Each failed open leaves TableOpenFailed set in the shared state and returns without a
    // message from this method.
    state.TableOpenFailed = !qmk::OpenDataTable(letters, QStringLiteral("MasterLetters.dbf"));
    if (state.TableOpenFailed)
        return;
    state.TableOpenFailed = !qmk::OpenDataTable(categories, QStringLiteral("Categories.dbf"));
    if (state.TableOpenFailed)
        return;

    // The busy cursor lasts until the method returns, so it stays up while the folder dialog is
    // open.
    ui::BusyCursor busy;
    mLbLetters->clear();
    try {
        // These tags are set on the local cursors before build reads them, so the main windows'
        // orders are left as they were.
        letters.setCurrentTag(QStringLiteral("CATSUBLET"));
        categories.setCurrentTag(QStringLiteral("CATIDENT"));
        QByteArray header, footer;
        if (TblConfig.isOpen() && !TblConfig.isEmpty()) {
            TblConfig.refresh();
            header = TblConfig.memoBytes(QStringLiteral("HEADER"));
            footer = TblConfig.memoBytes(QStringLiteral("FOOTER"));
        }
        // Each run writes a file of its own letters only.
        MakeLetters::startCombined(mCombined);
        const auto result = MakeLetters::build(
            letters, categories, header, footer, mEdState->text(), mCombined, [this](const dbf::Table &letter) {
                richtext::Memo::load(letter.memoBytes(QStringLiteral("LETTER")), mView->document());
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        mLbLetters->addItems(result.contents);
        const QString state = mEdState->text();
        if (result.letters == 0) {
            // Empty files would pass for a state's letters: the files already there stay.
            ui::dialogs().information(
                QStringLiteral("No master letter is for the state \"%1\" or for every state (FED), so no file "
                               "was written.")
                    .arg(state));
            return;
        }
        // The file goes into a folder of the maintainer's choice (the documents folder to start
        // with), asked for once there are letters to write.
        const QString folder = ui::dialogs().folderName(
            windowTitle(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // A cancelled folder dialog gives an empty name, so nothing is written, but the contents
        // list stays filled.
        if (folder.isEmpty())
            return;
        MakeLetters::write(folder, mCombined, result.contents);
        const QDir dir(folder);
        // The count picks the wording, for example 3 gives "3 letters were written" and 1 gives "1
        // letter was written".
        const QString written = result.letters == 1
            ? QStringLiteral("1 letter was written")
            : QStringLiteral("%1 letters were written").arg(result.letters);
        ui::dialogs().information(QStringLiteral("%1 to %2. The list of contents is in %3.")
                                      .arg(written,
                                           QDir::toNativeSeparators(dir.filePath(MakeLetters::LettersFileName)),
                                           QDir::toNativeSeparators(dir.filePath(MakeLetters::ContentsFileName))));
    } catch (const std::exception &e) {
        // Only std::exception is caught here; the message is shown as given.
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
}

} // namespace letters
