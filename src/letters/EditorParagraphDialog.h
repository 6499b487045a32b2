#pragma once

#include <QDialog>
#include <QTextBlockFormat>

class QComboBox;
class QDoubleSpinBox;

namespace letters {

// Indents (inches), alignment and spacing of the paragraphs at the cursor.
class EditorParagraphDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EditorParagraphDialog(const QTextBlockFormat &format, QWidget *parent = nullptr);
    // The changes to merge into the selected paragraphs.
    QTextBlockFormat format() const;

private:
    QDoubleSpinBox *mLeft = nullptr;
    QDoubleSpinBox *mRight = nullptr;
    QDoubleSpinBox *mFirst = nullptr;
    QDoubleSpinBox *mBefore = nullptr;
    QDoubleSpinBox *mAfter = nullptr;
    QComboBox *mAlign = nullptr;
};

} // namespace letters
