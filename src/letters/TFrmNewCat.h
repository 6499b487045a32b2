#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace letters {

// Asks for the name and identifier of a new category or subcategory, or (re-purposed by the
// library window) the name of a new letter and the letter it copies.
class TFrmNewCat : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmNewCat(QWidget *parent = nullptr);

    void setInstruction(const QString &text);
    // Shows "Copy From:" with the list in place of the identifier.
    void useCopyFrom(const QStringList &letterNames);

    QString name() const;
    QString identifier() const;
    // The chosen letter to copy; empty for "*** Create a blank letter ***".
    QString copyFrom() const;

    static QString blankLetterEntry() { return QStringLiteral("*** Create a blank letter ***"); }

public slots:
    void Button1Click();

private:
    QLabel *mInstruction;
    QLabel *mIdentifierLabel;
    QLineEdit *mEdName;
    QLineEdit *mEdIdentifier;
    QComboBox *mCopyFrom;
};

} // namespace letters
