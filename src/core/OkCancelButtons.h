#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;
class QString;

namespace qmk {

// The OK and Cancel buttons at the foot of a dialog, right-aligned in a row of their own. OK is the
// default button; Cancel rejects the dialog. The dialog connects OK to what accepting means for it
// and adds the row last to its layout. The buttons are made without a parent, so that they take
// their place in the tab order where the row is added, after the dialog's fields.
class OkCancelButtons
{
public:
    OkCancelButtons(QDialog *dialog, const QString &okName, const QString &cancelName);

    QPushButton *ok;
    QPushButton *cancel;
    QHBoxLayout *row;
};

} // namespace qmk
