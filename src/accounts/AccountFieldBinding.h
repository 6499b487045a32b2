#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace dbf {
class Table;
}

namespace accounts {

class RowEditState;

// Ties editing widgets to the fields of one cursor: load() shows the current row, and what the
// user types goes into the cursor's edit buffer. The first change puts the row into edit state
// through the starter (which takes the record lock and may refuse, say when another workstation
// holds the row); a refused change is taken back in the widget. Posting stays with the owner.
//
// What a field holds, when a keystroke may apply and how typed text is stored are the row's
// edit state (RowEditState); this class only shows it in the widgets and tells the user. When
// an edit starts, every field saved elsewhere since it was shown is brought onto the screen;
// when that is the very field the user is typing in, the keystroke is taken back and the user
// is told, rather than written over the other workstation's text.
class AccountFieldBinding : public QObject
{
    Q_OBJECT

public:
    // Puts the cursor into edit (or append) state; false when the row cannot be edited now.
    using EditStarter = std::function<bool()>;

    // Binds to the row's edit state, which the owner keeps to start edits and save.
    AccountFieldBinding(RowEditState *state, EditStarter starter, QObject *parent = nullptr);
    // Binds to a cursor with an edit state of its own.
    AccountFieldBinding(dbf::Table *table, EditStarter starter, QObject *parent = nullptr);
    ~AccountFieldBinding() override;

    // Character, numeric and date fields.
    void bindLine(QLineEdit *edit, const QString &field);
    // Memo fields, as plain text.
    void bindMemo(QPlainTextEdit *edit, const QString &field);
    // Logical fields.
    void bindCheck(QCheckBox *box, const QString &field);
    // A list whose item data is the stored value (a number or a key); a value not in the list
    // shows nothing chosen.
    void bindCombo(QComboBox *box, const QString &field);

    // Shows the cursor's current row (or its edit buffer); blank when the cursor has no row.
    void load();
    // Shows one field again.
    void loadField(const QString &field);
    // After the row was read again under its lock: shows afresh every field that changed since it
    // was shown, except those the user has changed here. The owner calls it whenever it starts
    // an edit itself.
    void catchUp();
    // Writes every changed widget into the edit buffer. False when a value cannot be stored (a
    // bad date or amount, a character the tables' code page has no byte for): the user was told
    // which field and why, the typed text stays for the user to put right, and the field has
    // the focus.
    bool commit();

signals:
    // The user left a field (or pressed Enter in it) after its value went into the buffer.
    void fieldLeft(const QString &field);

private:
    enum class Kind { Line, Memo, Check, Combo };
    struct Binding
    {
        Kind kind;
        QWidget *widget;
        QString field;
    };

    void add(Kind kind, QWidget *widget, const QString &field);
    void userChanged(int index);
    bool commitOne(Binding &b);
    bool refuse(Binding &b, const QString &message, int at = -1, int length = 0);
    QString captionOf(const Binding &b) const;
    void show(Binding &b);
    int indexOf(const QString &field) const;

    std::unique_ptr<RowEditState> mOwnState;
    RowEditState *mState;
    dbf::Table *mTable;
    EditStarter mStarter;
    QVector<Binding> mBindings;
    bool mLoading = false;
    int mTyping = -1; // the binding whose first change is starting an edit
};

} // namespace accounts
