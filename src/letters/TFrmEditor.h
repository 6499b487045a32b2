#pragma once

#include "core/EditorGateway.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QComboBox;
class QFontComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTextCharFormat;
class QTextDocument;
class QToolBar;

namespace dbf {
class Table;
}

namespace richtext {
class SpellChecker;
}

namespace qmk {
class TQMKPlace;
}

namespace letters {

class EditorPageView;
class EditorRuler;
class EditorTextEdit;

// Page margins of an account letter, in inches, that a new letter takes on.
struct LetterMargins
{
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};

// Where the spell checker finds its dictionaries.
struct SpellDictionaries
{
    QString affix;
    QString dictionary;
    QStringList extras;
};

// "Quillmark Editor": the word processor for letters, master letters, batch
// templates, forms, headers and footers. It edits the memo field of the opener's
// current row: the text is read when the editor is bound and written back when
// the user saves. Depending on the mode it merges the account's keywords on
// opening, applies the letter's margins, or prints at once and closes.
class TFrmEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmEditor(QWidget *parent = nullptr);
    ~TFrmEditor() override;

    // Opens the editor modally for a request; what the editor gateway runs.
    static qmk::EditorResult open(const qmk::EditorRequest &request,
                                  const std::optional<LetterMargins> &margins = std::nullopt);

    // Binds the editor to a memo field of the table's current row and reads its text.
    void bind(dbf::Table *table, const QString &field = QStringLiteral("LETTER"));
    void setEditorMode(qmk::EditorMode mode) { mMode = mode; }
    qmk::EditorMode editorMode() const { return mMode; }
    void setStatusCaption(const QString &caption);
    void setLetterMargins(const LetterMargins &margins) { mMargins = margins; }
    // The account's values an account letter is merged with; without them its keywords stay.
    void setMergeValues(const qmk::MergeEngine &values) { mMerge = values; }

    bool letterPrinted() const { return mLetterPrinted; }
    bool letterModified() const { return mLetterModified; }
    QTextDocument *document() const { return mDoc; }
    EditorTextEdit *textEdit() const { return mEdit; }
    int zoom() const;

    static bool isPrintMode(qmk::EditorMode mode);
    // What the text of a mode is called in messages: "letter", "form", "header or footer".
    static QString textNoun(qmk::EditorMode mode);
    // The close question of a mode.
    static QString saveQuestion(qmk::EditorMode mode);

    // The dictionaries every editor uses from now on (the installed ones by default).
    static void setSpellDictionaries(const SpellDictionaries &paths);
    // The user's own word list, beside QMK.INI.
    static QString userDictionaryPath();

public slots:
    void FileSaveItemClick();
    void FileCancelClick();
    void FileExitItemClick();
    // Returns whether the letter went to the printer.
    bool FilePrintItemClick();
    void Keyword1Click();
    void PageSetup1Click();
    void Paragraph1Click();
    void EditPasteItemClick();
    void InsertGraphicImage1Click();
    void InsertText1Click();
    void ExportLettertoFile1Click();
    void PageBreak1Click();
    void Find1Click();
    void Replace1Click();
    void Font1Click();
    void WPToolSpellChkClick();
    void ZoomClick(int percent);
    void FileMenuClick();
    void Zooming1Click();
    void Timer1Timer();
    void MergeKeywords();
    void ApplyLetterMargins();
    void reject() override; // the close box and Exit: the close question

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildMenus(QMenuBar *bar);
    void buildToolBars();
    void buildContextMenu();
    void FormShow();
    bool EnsureEditState();
    // Puts the row the text was read from into edit state for the save; false (and says why)
    // when that row can no longer take it.
    bool holdBoundRow();
    void insertPicture(const QString &path);
    void pageChanged();
    void showTop();
    void updateRuler();
    void updateFormatBar(const QTextCharFormat &format);
    void mergeFormat(const QTextCharFormat &format);
    void readBarSettings();
    void writeBarSettings();
    void setBar(QAction *action, bool shown);
    QAction *action(const char *name, const QString &caption, void (TFrmEditor::*slot)(),
                    const QString &hint = QString(), const QKeySequence &key = QKeySequence());
    void showDbfError(const std::exception &e, bool lock);

    qmk::EditorMode mMode = qmk::EditorMode::EditAccountLetter;
    bool mLetterPrinted = false;
    bool mLetterModified = false;
    bool mShown = false;
    bool mLoadFailed = false;
    bool mPrintFailed = false;
    dbf::Table *mTable = nullptr;
    QString mField = QStringLiteral("LETTER");
    quint32 mBoundRow = 0; // the record the text was read from; 0 when unknown
    std::optional<LetterMargins> mMargins;
    std::optional<qmk::MergeEngine> mMerge;

    QTextDocument *mDoc = nullptr;
    EditorTextEdit *mEdit = nullptr;
    EditorPageView *mView = nullptr;
    EditorRuler *mRuler = nullptr;
    QToolBar *mToolBar = nullptr;
    QFrame *mToolLine = nullptr;
    QToolBar *mFormatBar = nullptr;
    QStatusBar *mStatusBar = nullptr;
    QLabel *mHintPanel = nullptr;
    QLabel *mCaptionPanel = nullptr;
    QMenu *mFileMenu = nullptr;
    QMenu *mZoomMenu = nullptr;
    QMenu *mPopup = nullptr;
    QActionGroup *mZoomGroup = nullptr;
    QAction *mPageSetup = nullptr;
    QAction *mPopPageSetup = nullptr;
    QAction *mToolbarItem = nullptr;
    QAction *mFormatBarItem = nullptr;
    QAction *mRulerItem = nullptr;
    QAction *mStatusBarItem = nullptr;
    QFontComboBox *mFontName = nullptr;
    QComboBox *mFontSize = nullptr;
    QAction *mBold = nullptr;
    QAction *mItalic = nullptr;
    QAction *mUnderline = nullptr;
    QAction *mAlignLeft = nullptr;
    QAction *mAlignCenter = nullptr;
    QAction *mAlignRight = nullptr;
    qmk::TQMKPlace *mPlacement = nullptr;
    std::unique_ptr<richtext::SpellChecker> mSpell;
};

} // namespace letters
