#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace letters {

// "Field Keywords": the merge keywords a letter can hold, under headings, for the
// editor to insert at the cursor.
class TFrmAddKeyword : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmAddKeyword(QWidget *parent = nullptr);

    // The lines of the list in their order: headings start with spaces, separators are empty.
    static QStringList keywordLines();
    // The token to insert for a line of the list: "[~" + line + "~]" cut to 255
    // characters; empty for a heading or a separator.
    static QString tokenForLine(const QString &line);

    // The selected line (empty when none).
    QString selectedLine() const;
    // The token for the selected line (empty when nothing insertable is selected).
    QString selectedToken() const { return tokenForLine(selectedLine()); }

private slots:
    void LBKeywordsDblClick();

private:
    QListWidget *mList = nullptr;
};

} // namespace letters
