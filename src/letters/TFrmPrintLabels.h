#pragma once

#include "letters/LabelSettings.h"
#include "platform/dbf/Table.h"
#include "platform/reportkit/ReportLabelSheet.h"
#include "platform/reportkit/ReportRecording.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace dbf {
class TableModel;
}

namespace letters {

class LabelJob;

// "Print Labels & Envelopes": ticks, edits, removes and prints the addressees of
// the label queue, as labels on a sheet of label stock or one envelope each.
// Paper, label and envelope settings are the workstation's own (QMK.INI).
class TFrmPrintLabels : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmPrintLabels(QWidget *parent = nullptr);
    ~TFrmPrintLabels() override;

    // Chooses a font (name and size); nothing when cancelled. The program's font
    // dialog by default; tests put their own in place.
    using FontPicker = std::function<std::optional<LabelFont>(const LabelFont &current, QWidget *parent)>;
    static void setFontPicker(FontPicker picker);

    LabelSettings currentSettings() const;
    const reportkit::ReportLabelSheet &labelSheet() const { return mSheet; }
    reportkit::Orientation orientation() const { return mOrientation; }
    dbf::Table &queue() { return TblLabels; }
    // What the last print drew (empty when nothing was printed).
    int lastPrintedCount() const { return mLastPrinted; }

public slots:
    void LoadSettings();
    void SaveSettings();
    void UpdateButtons();
    void SetAllIncluded(bool flag);
    void BtnSelectAllClick() { SetAllIncluded(true); }
    void BtnUnMarkAllClick() { SetAllIncluded(false); }
    void BtnRemoveAllClick();
    void wwDBGrid1DblClick();
    void PaperSizeCloseUp();
    void CmBxLabelTypeCloseUp();
    void RdTallClick();
    void Button9Click(); // label font
    void Button7Click(); // delivery font
    void Button8Click(); // return font
    void Button5Click(); // print
    void Button6Click(); // close

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The groups of controls top to bottom: the queue, the paper, the two tabs of options and
    // the buttons; then the queue's rows in the grid.
    QGroupBox *buildQueueBox();
    QGroupBox *buildPaperBox();
    QWidget *buildLabelTab();
    QWidget *buildEnvelopeTab();
    QHBoxLayout *buildButtons();
    void showQueue();
    bool DelFromLeftExit(QLineEdit *box);
    void ApplyPaperSize(LabelJob &job, reportkit::ReportCanvas &canvas);
    void fillLabelEdits();
    void postPendingEdit();
    void refreshGrid();
    void pickFont(LabelFont &font);

    dbf::Table TblLabels;
    dbf::Table TblLabelsTemp;
    dbf::Table TblConfig;
    bool mTablesOpen = false;
    dbf::TableModel *mModel = nullptr;
    reportkit::ReportLabelSheet mSheet; // LabelShell1
    reportkit::Orientation mOrientation = reportkit::Orientation::Portrait;
    LabelFont mLabelFont, mDeliveryFont, mReturnFont;
    bool mLoading = false;
    bool mInExitCheck = false;
    int mLastPrinted = 0;

    QTableView *mGrid = nullptr;
    QPushButton *mSelectAll = nullptr;
    QPushButton *mUnMarkAll = nullptr;
    QPushButton *mRemoveAll = nullptr;
    QComboBox *mPaperSize = nullptr;
    QLineEdit *mWidth = nullptr;
    QLineEdit *mHeight = nullptr;
    QRadioButton *mWide = nullptr;
    QRadioButton *mTall = nullptr;
    QTabWidget *mTabs = nullptr;
    QComboBox *mLabelType = nullptr;
    QLineEdit *mMarginLeft = nullptr;
    QLineEdit *mMarginTop = nullptr;
    QLineEdit *mSpacingV = nullptr;
    QLineEdit *mSpacingH = nullptr;
    QLineEdit *mColumns = nullptr;
    QLineEdit *mRows = nullptr;
    QLineEdit *mDelFromLeft = nullptr;
    QLineEdit *mDelFromTop = nullptr;
    QLineEdit *mRetFromLeft = nullptr;
    QLineEdit *mRetFromTop = nullptr;
    QCheckBox *mDontPrint = nullptr;
};

} // namespace letters
