#pragma once

#include "platform/dbf/Table.h"

#include <QWidget>

class QComboBox;
class QTextBrowser;
class QToolBar;
class QUrl;

namespace qmk {
class TQMKPlace;
}

namespace admin {

// "Government Agency Information": a card file of agencies, each with a page of
// rich text that may hold links. F2 opens the page for editing with the formatting
// bar, and closes it again. Only web and e-mail links are followed.
class TFrmGovtInfo : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmGovtInfo(QWidget *parent = nullptr);
    ~TFrmGovtInfo() override;

    dbf::Table TblAgencies;
    bool isEditing() const;

public slots:
    void CmBxAgencyChange();
    // F2: the formatting bar and the page's write access go on and off together.
    void ToggleEditing();
    // A link clicked on the page.
    void DBRichEdit1HotSpotClick(const QUrl &link);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showPage();
    // Stores an edited page on its row (when the row is left, editing ends or the window closes).
    void storePage();
    void makeToolBar();

    QComboBox *CmBxAgency = nullptr;
    // The chosen agency's page.
    QTextBrowser *mPage = nullptr;
    // The formatting bar, shown while the page is being edited.
    QToolBar *mFormatBar = nullptr;
    qmk::TQMKPlace *mPlacement = nullptr;
    dbf::Bookmark mPageRow = 0;
    bool mShownOnce = false;
};

} // namespace admin
