#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QTableView;

namespace dbf {
class Table;
class TableModel;
}

namespace qmk {
class TQMKPlace;
}

namespace admin {

// The "Menu Security" window: the minimum access level of each guarded option,
// chosen from "1" to "10". It keeps its own Menu cursor in display order. A level
// changed on a row stays pending until another row is chosen or "Close" is
// pressed; closing with the window's close box drops a change still pending.
class TFrmSecurity : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmSecurity(QWidget *parent = nullptr);
    ~TFrmSecurity() override;

    dbf::Table &menuTable() { return *TblMenu; }
    dbf::TableModel *wMenuDS() const;
    bool tableOpenFailed() const { return mOpenFailed; }
    // Whether a level change waits on the current row.
    bool hasPendingChange() const;

    static constexpr int MinWidth = 400;
    static constexpr int MinHeight = 200;
    static constexpr int DescriptionColumn = 0;
    static constexpr int LevelColumn = 1;

public slots:
    void BtnCloseClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class LevelModel;

    void FormCreate();
    void FormShow();
    void FormClose();

    // What the levels mean, above the grid.
    QLabel *mIntro = nullptr;
    // The guarded options and their levels.
    QTableView *mGrid = nullptr;
    QPushButton *BtnClose = nullptr;
    qmk::TQMKPlace *mPlacement = nullptr;

    std::unique_ptr<dbf::Table> TblMenu;
    LevelModel *mModel = nullptr;
    bool mOpenFailed = false;
    bool mShown = false;
};

} // namespace admin
