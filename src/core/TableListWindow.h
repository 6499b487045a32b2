#pragma once

#include "platform/dbf/Table.h"

#include <QFlags>
#include <QWidget>

#include <initializer_list>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace dbf {
class TableModel;
}

namespace qmk {

class TQMKPlace;

// A window that keeps the rows of one data table: a grid over its own cursor on the table, an
// optional find box above it, the buttons "New...", "Delete", "Properties..." (those the window
// has) and "Close" along the bottom. The grid's double click and the Enter key in it open the
// properties. Every change is posted and flushed at once, so other workstations see it.
//
// The window's own part is what a new row, a row's properties and a delete mean (appendNew,
// editRow, confirmDelete) and the QMK.INI entry its placement is kept under (the placement's entry,
// the window's name unless it sets another). The placement is restored at the first showing and
// saved when the window goes, unless it never showed or could not open its table. A table that
// cannot be opened leaves the window empty; it minimises and closes itself the moment it is shown.
class TableListWindow : public QWidget
{
    Q_OBJECT
public:
    enum Button { New = 0x1, Delete = 0x2, Properties = 0x4 };
    Q_DECLARE_FLAGS(Buttons, Button)

    // A grid column: a field of the table, its caption and its width in characters.
    struct Column
    {
        const char *field;
        const char *caption;
        int chars;
    };

    ~TableListWindow() override;

    dbf::Table &table() { return mTable; }
    dbf::TableModel *model() const { return mModel; }
    bool openFailed() const { return mOpenFailed; }

    static constexpr int MinWidth = 365;
    static constexpr int MinHeight = 200;

public slots:
    // Moves to the nearest row on the window's index: the first equal to or sorting after the text.
    void Edit1Change(const QString &text);
    // Asks for a new row (appendNew) and then its properties; cancelling them drops the row.
    virtual void BtnNewClick();
    // Puts the current row into edit state (a row just appended stays in insert state), lets the
    // window edit it (editRow) and posts it on OK, cancels it otherwise.
    virtual void BtnPropertiesClick();
    // Deletes the current row once the window agrees (confirmDelete).
    virtual void BtnDeleteClick();
    void BtnCloseClick();
    // "New..." is enabled once the table is open, "Delete" and "Properties..." exactly when it
    // holds a row.
    void UpdateButtons();

protected:
    QLineEdit *mFindBox = nullptr; // when the window has one
    QTableView *mGrid = nullptr;
    TQMKPlace *mPlacement = nullptr;

    // `busyMessage` is shown when another workstation is changing the row asked for.
    TableListWindow(const QString &name, const QString &title, int helpContext, Buttons buttons,
                    const QString &busyMessage, QWidget *parent);

    // The find box: the caption with the box after it. An upper-case box turns what is typed
    // into upper case and looks up the upper-case text.
    void addFindBox(const QString &caption, int labelWidth, int editWidth, bool upperCase = false);
    // Opens the table on `tag` at its first row and shows the columns. On failure the message
    // has been shown and the window is left empty; LetterTableOpenFailed says which it was.
    bool openTable(const QString &fileName, const QString &tag, std::initializer_list<Column> columns);

    // Shows the window's new-row dialog; on OK appends the row and fills what the dialog asked.
    // False when the user cancelled.
    virtual bool appendNew() { return false; }
    // Shows the properties of the current row, which is in edit or insert state; true on OK,
    // with the row holding the new values.
    virtual bool editRow() { return false; }
    // Whether the current row may go: refusals and the question to the user.
    virtual bool confirmDelete() { return false; }
    // A row was posted (added: it was a new row), before the grid shows the cursor's row again.
    virtual void rowStored(bool /*added*/) { }

    // Puts the cursor on the grid's current row; false when there is none.
    bool cursorToGrid();
    // Reads the rows again and puts the grid on the cursor's row (the top one when that is gone).
    void showCursorRow();
    // Puts the cursor's row into edit state; false, having said why, when another workstation
    // is changing it.
    bool lockRow();
    // Posts the row in edit or insert state and flushes it; on failure cancels it and says why.
    bool postRow();
    bool wasShown() const { return mShown; }

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *mFindCaption = nullptr;
    QPushButton *BtnNew = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnProperties = nullptr;
    QPushButton *BtnClose = nullptr;

    void showEditFailure(const dbf::DbfError &e);
    void selectCursorRow();
    void closeWindow();

    dbf::Table mTable;
    dbf::TableModel *mModel = nullptr;
    QString mBusyMessage;
    bool mFindUpperCase = false;
    bool mOpenFailed = false;
    bool mShown = false;
};

} // namespace qmk

Q_DECLARE_OPERATORS_FOR_FLAGS(qmk::TableListWindow::Buttons)
