#pragma once

#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace exchange {

// A list of lines a wizard tells the user about when it ends (refused lines of an import, values
// an export cut), shown whole in a scrolling box with "Save List..." to keep it as a text file.
// Hidden while it has no lines.
class ListPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ListPanel(const QString &saveTitle, QWidget *parent = nullptr);

    void setLines(const QStringList &lines);
    // The file "Save List..." proposes until the list has been saved once.
    void setProposedPath(const QString &path) { mLastPath = path; }
    const QStringList &lines() const { return mLines; }

    // Writes the lines to path, one a line ending in CR LF. False, with *error set, when it
    // cannot be written.
    static bool saveTo(const QString &path, const QStringList &lines, QString *error = nullptr);

    // Asks for a file name and writes the list to it.
    void BtnSaveListClick();

private:
    QPlainTextEdit *List = nullptr;
    QPushButton *BtnSaveList = nullptr;
    QString mSaveTitle;
    QString mLastPath;
    QStringList mLines;
};

} // namespace exchange
