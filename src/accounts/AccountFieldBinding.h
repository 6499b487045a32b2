#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace dbf {
class Table;
}

namespace accounts {

// Ties editing widgets to the fields of one cursor: load() shows the current row, and what the
// user types goes into the cursor's edit buffer. The first change puts the row into edit state
// through the starter (which takes the record lock and may refuse, say when another workstation
// holds the row); a refused change is taken back in the widget. Posting stays with the owner.
class AccountFieldBinding : public QObject
{
    Q_OBJECT

public:
    // Puts the cursor into edit (or append) state; false when the row cannot be edited now.
    using EditStarter = std::function<bool()>;

    AccountFieldBinding(dbf::Table *table, EditStarter starter, QObject *parent = nullptr);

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
    // Writes every changed widget into the edit buffer. False when a value could not be
    // read (a bad date or amount): the user was told and the field shows the stored value.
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
        bool dirty = false;
    };

    void add(Kind kind, QWidget *widget, const QString &field);
    void userChanged(int index);
    bool commitOne(Binding &b);
    void show(Binding &b);
    int indexOf(const QString &field) const;

    dbf::Table *mTable;
    EditStarter mStarter;
    QVector<Binding> mBindings;
    bool mLoading = false;
};

} // namespace accounts
