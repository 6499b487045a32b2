/*
 * Builds a fixed about box of stacked labels and an OK button, where two of the labels act as
 * links handed to the dialog service's link opener. Those labels take clicks through a small label
 * subclass that calls a stored callback on mouse release. The box also answers the program's
 * force-close event by rejecting itself, so it goes down the same way as Cancel.
 */
#include "app/TFrmAbout.h"

#include "core/ForceClose.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowRules.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {

// A label that runs its callback on every mouse release it receives, whatever the button; an empty
// callback is skipped.
class ClickLabel : public QLabel
{
public:
    ClickLabel(const QString &text, QWidget *parent, std::function<void()> onClick)
        : QLabel(text, parent)
        , mClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (mClick)
            mClick();
    }

private:
    std::function<void()> mClick;
};

} // namespace

QString TFrmAbout::webAddress()
{
    return QStringLiteral("https://www.brackenfold.com/");
}
QString TFrmAbout::mailAddress()
{
    return QStringLiteral("mailto:sales@brackenfold.com");
}

TFrmAbout::TFrmAbout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("About Quillmark"));
    // The title bar keeps only the close box: no minimise, maximise or context-help buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui::centreOnScreen(this);
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(QStringLiteral("<b>Quillmark</b>"), this);
    name->setObjectName(QStringLiteral("Label1"));
    auto *version = new QLabel(QStringLiteral("Version 5.69"), this);
    version->setObjectName(QStringLiteral("Label2"));
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    auto *maker = new QLabel(QStringLiteral("Brackenfold Software\nTelephone: (800) 555-0142"), this);
    maker->setObjectName(QStringLiteral("Label3"));
    mWebLink = new ClickLabel(QStringLiteral("www.brackenfold.com"), this, [this] { Label8Click(); });
    mWebLink->setObjectName(QStringLiteral("Label8"));
    mMailLink = new ClickLabel(QStringLiteral("sales@brackenfold.com"), this, [this] { Label9Click(); });
    mMailLink->setObjectName(QStringLiteral("Label9"));
    mOkButton = new QPushButton(QStringLiteral("OK"), this);
    mOkButton->setObjectName(QStringLiteral("Button1"));
    // OK is the default button and also takes the focus at the end of construction, so Enter
    // accepts the box at once.
    mOkButton->setDefault(true);
    connect(mOkButton, &QPushButton::clicked, this, &QDialog::accept);
    // Everything but OK is added in this order and spans the width of the layout; OK alone is
    // centred under it.
    for (QWidget *w :
         {static_cast<QWidget *>(name), static_cast<QWidget *>(version), static_cast<QWidget *>(rule),
          static_cast<QWidget *>(maker), static_cast<QWidget *>(mWebLink), static_cast<QWidget *>(mMailLink)})
        layout->addWidget(w);
    layout->addWidget(mOkButton, 0, Qt::AlignHCenter);
    mOkButton->setFocus();
}

void TFrmAbout::Label8Click()
{
    // Both links go through the same dialog service call; only the address passed differs.
    ui::dialogs().openLink(webAddress());
}
void TFrmAbout::Label9Click()
{
    ui::dialogs().openLink(mailAddress());
}
void TFrmAbout::WMForceClose()
{
    // Rejecting gives the same result as closing with Cancel or the close box.
    reject();
}

bool TFrmAbout::event(QEvent *e)
{
    // Returning true consumes the force-close event, so QDialog never handles it; every other
    // event goes on to QDialog.
    if (qmk::isForceClose(e)) {
        WMForceClose();
        return true;
    }
    return QDialog::event(e);
}

} // namespace app
