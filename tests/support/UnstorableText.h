#pragma once

#include "platform/ui/ScriptedDialogs.h"
#include "support/NamedWidget.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace qmktest {

// Types text the tables cannot hold into a dialog's box (a line or a plain-text box) and presses
// its OK: the dialog must say `message` and nothing else, stay open without being accepted, keep
// what was typed and give the box the focus.
inline void expectUnstorableTextRefused(QDialog &dialog, const ui::ScriptedDialogs &dialogs, const char *box,
                                        const char *ok, const QString &typed, const QString &message)
{
    auto *field = named<QWidget>(dialog, box);
    auto *line = qobject_cast<QLineEdit *>(field);
    if (line)
        line->setText(typed);
    else
        static_cast<QPlainTextEdit *>(field)->setPlainText(typed);
    named<QPushButton>(dialog, ok)->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{message});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(line ? line->text() : static_cast<QPlainTextEdit *>(field)->toPlainText(), typed);
    EXPECT_EQ(dialog.focusWidget(), field);
}

} // namespace qmktest
