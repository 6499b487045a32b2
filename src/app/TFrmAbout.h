#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace app {

// The about box: product, version and the maker's contact lines; the web and
// e-mail lines open through the desktop seam.
class TFrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget *parent = nullptr);

    static QString webAddress();
    static QString mailAddress();

public slots:
    void Label8Click();
    void Label9Click();
    // The session's end closes the box.
    void WMForceClose();

protected:
    bool event(QEvent *e) override;

private:
    QLabel *mWebLink = nullptr;
    QLabel *mMailLink = nullptr;
    QPushButton *mOkButton = nullptr;
};

} // namespace app
