/*
 * A panel with a read-only, unwrapped text box above a right-aligned "Save List..." button.
 * setLines keeps the lines for saving and shows them joined by newlines; the panel is visible only
 * while there are lines. Clicking the button asks for a file name through the platform dialogs,
 * writes with saveTo and remembers the path for the next proposal.
 */
#include "exchange/ListPanel.h"

#include "platform/ui/Dialogs.h"
#include "platform/ini/WholeFile.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace exchange {

ListPanel::ListPanel(const QString &saveTitle, QWidget *parent)
    : QWidget(parent)
    , mSaveTitle(saveTitle)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    List = new QPlainTextEdit(this);
    List->setObjectName(QStringLiteral("List"));
    List->setReadOnly(true);
    List->setLineWrapMode(QPlainTextEdit::NoWrap);
    column->addWidget(List, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    BtnSaveList = new QPushButton(QStringLiteral("&Save List..."), this);
    BtnSaveList->setObjectName(QStringLiteral("BtnSaveList"));
    row->addWidget(BtnSaveList);
    column->addLayout(row);
    connect(BtnSaveList, &QPushButton::clicked, this, [this] { BtnSaveListClick(); });
    // Starts hidden, matching an empty list, until setLines supplies lines.
    hide();
}

void ListPanel::setLines(const QStringList &lines)
{
    // The lines are kept apart from the box, so saving writes exactly what was given.
    mLines = lines;
    List->setPlainText(lines.join(QLatin1Char('\n')));
    setVisible(!lines.isEmpty());
}

bool ListPanel::saveTo(const QString &path, const QStringList &lines, QString *error)
{
    QByteArray bytes;
    // Every line, the last one included, ends in CR LF and is written as UTF-8; an empty list
    // writes an empty file.
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return ini::WholeFile::write(path, bytes, error);
}

void ListPanel::BtnSaveListClick()
{
    const QString path =
        ui::dialogs().saveFileName(mSaveTitle, mLastPath, QStringLiteral("Text Files (*.txt);;All Files (*)"));
    // A cancelled dialog returns an empty path and nothing is written.
    if (path.isEmpty())
        return;
    QString error;
    if (!saveTo(path, mLines, &error)) {
        ui::dialogs().warning(QStringLiteral("The list could not be saved to %1: %2").arg(path, error));
        return;
    }
    // Remembered only after a successful write, so a failed save keeps proposing the earlier path.
    mLastPath = path;
}

} // namespace exchange
