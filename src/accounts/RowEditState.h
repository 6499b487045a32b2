#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace dbf {
class Table;
}

namespace accounts {

// The edit and save rules of a row that a window shows field by field (an account, its custom
// fields), without the window: when an edit starts (the record lock taken and the row read
// again), which fields another workstation saved since they were shown, which fields this
// workstation changed, how typed text becomes a stored value or is refused, and the save.
//
// The screen may be older than the row: another workstation can save it while this one only
// shows it. So a field's first keystroke is taken only when the field still holds what was
// shown, and the save writes only the fields changed here, never the whole screen.
class RowEditState
{
public:
    enum class Start {
        AlreadyEditing, // the row was in edit or append state already
        Started,        // the lock is taken and the row read again
        NoRow,          // there is nothing to edit
        HeldElsewhere,  // another workstation holds the row's lock
        Gone,           // the row was deleted (or moved away) at another workstation
        Failed,         // the engine refused; the reason says why
    };

    // A value refused: the message names the field by its caption; at and length mark the
    // refused characters in the typed text (at -1: the whole text).
    struct Refusal
    {
        QString message;
        int at = -1;
        int length = 0;
        bool refused() const { return !message.isEmpty(); }
    };

    // makeRow, when given, appends the row when the table has none yet and fills its key
    // (the custom fields of an account from an older import); it returns false when there is
    // no row to make it for.
    explicit RowEditState(dbf::Table *table, std::function<bool(dbf::Table &)> makeRow = {});

    dbf::Table &table() const { return *mTable; }
    bool isEditing() const;

    // Puts the row into edit state (or appends it through makeRow). reason: the engine's
    // message when Failed.
    Start start(QString *reason = nullptr);

    // The fields the window shows.
    void track(const QString &field);
    // The screen now shows the field's stored value (or nothing, without a row): it is no
    // longer changed here.
    void shown(const QString &field);
    bool changedHere(const QString &field) const;
    // The user's first keystroke in a field, once the row is in edit state: true when it may
    // apply (the field is changed here from now on); false when the field was saved elsewhere
    // since it was shown, so typing on would write over that.
    bool takeKeystroke(const QString &field);
    // The fields not changed here whose stored value differs from what was shown, except one.
    QStringList changedElsewhere(const QString &except = QString()) const;

    // Typed text into the edit buffer, by the field's type: a date in the workstation's short
    // format (with or without separators), an amount, or text the tables' code page can hold.
    Refusal storeText(const QString &field, const QString &typed, const QString &caption);
    // Memo text: refused only for a character the code page cannot hold.
    Refusal storeMemo(const QString &field, const QString &text, const QString &caption);
    void storeBoolean(const QString &field, bool value);
    // A list's item data; empty or invalid blanks the field.
    void storeChoice(const QString &field, const QVariant &data);

    // Saves the row when it is being edited (and writes it to the disk). False with the
    // engine's reason when it cannot; the row stays in edit state.
    bool post(QString *reason = nullptr);
    // Throws away what was typed into the row; every field shows what is stored.
    void cancel();

    // Where the text holds its first character the tables cannot store (-1: none), and the
    // message that refuses it, naming the field by its caption.
    static int unstorableAt(const QString &text);
    static QString unstorableMessage(const QString &caption, const QString &text, int at);

private:
    struct FieldState
    {
        QVariant shown;
        bool changedHere = false;
    };

    bool hasRow() const;
    void stored(const QString &field);
    Refusal refuse(const QString &message, int at = -1, int length = 0) const;

    dbf::Table *mTable;
    std::function<bool(dbf::Table &)> mMakeRow;
    QStringList mOrder;
    QHash<QString, FieldState> mFields;
};

} // namespace accounts
