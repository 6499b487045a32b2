#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class QTextEdit;

namespace dbf {
class Table;
}
namespace qmk {
class DateBox;
class TQMKPlace;
}

namespace accounts {

// "Account Note": edits the description, date and rich text of the note row the
// notes cursor stands on (in append or edit state). OK writes the fields into the
// row; the opener posts or cancels it. OK refuses a date it cannot read and a description
// the notes table cannot store, naming the box; the dialog then stays open.
class TFrmNotes : public QDialog
{
    Q_OBJECT
public:
    TFrmNotes(dbf::Table &notes, QWidget *parent = nullptr);
    ~TFrmNotes() override;

    static constexpr int NoteDescLength = 42;

    // What OK does once the fields are in the row: the note is saved (the dialog closes
    // accepted), cannot be saved now but may be later (it stays open with what was typed), or
    // can never be saved (it closes rejected). Without a saver OK closes accepted and the opener
    // posts the row.
    enum class Saved { Yes, NotYet, Never };
    void setSaver(std::function<Saved()> saver) { mSaver = std::move(saver); }

public slots:
    void BtnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *EdNoteDesc = nullptr;
    qmk::DateBox *EdDate = nullptr;
    QTextEdit *EdNote = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    dbf::Table &mNotes;
    std::function<Saved()> mSaver;
    qmk::TQMKPlace *mPlacement = nullptr;
};

} // namespace accounts
