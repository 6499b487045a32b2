#pragma once

#include "platform/richtext/PageSetup.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

namespace letters {

// The letter's page: paper, orientation and margins in inches. It changes only the
// letter (kept in its RTF), never the printer's own settings.
class EditorPageDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EditorPageDialog(const richtext::PageSetup &setup, QWidget *parent = nullptr);
    richtext::PageSetup pageSetup() const;

    struct Paper
    {
        const char *name;
        int width; // twips, portrait
        int height;
    };
    static const QList<Paper> &papers();

private:
    richtext::PageSetup mSetup;
    QComboBox *mPaper = nullptr;
    QRadioButton *mPortrait = nullptr;
    QRadioButton *mLandscape = nullptr;
    QDoubleSpinBox *mLeft = nullptr;
    QDoubleSpinBox *mRight = nullptr;
    QDoubleSpinBox *mTop = nullptr;
    QDoubleSpinBox *mBottom = nullptr;
};

} // namespace letters
