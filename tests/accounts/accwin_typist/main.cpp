// accwin_typist <accounts table> <account number> <field> <text>
// Another workstation on the account window's fields: shows the account's field through the
// window's field binding, types the text (at the end of a memo, over a line's text), saves the
// row and says "saved".
#include "accounts/AccountFieldBinding.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: accwin_typist <accounts table> <account number> <field> <text>\n");
        return 2;
    }
    ui::ScriptedDialogs dialogs;
    try {
        dbf::Table accounts;
        accounts.open(QString::fromLocal8Bit(argv[1]));
        accounts.setCurrentTag(QStringLiteral("ACTNUMBER"));
        if (!accounts.findKey({QString::fromLocal8Bit(argv[2])})) {
            std::fprintf(stderr, "no such account\n");
            return 1;
        }
        const QString field = QString::fromLocal8Bit(argv[3]);
        accounts::AccountFieldBinding binding(&accounts, [&accounts] {
            accounts.edit();
            return true;
        });
        QWidget *widget = nullptr;
        if (accounts.fields().at(accounts.fieldIndex(field)).type == dbf::FieldType::Memo) {
            auto *memo = new QPlainTextEdit;
            binding.bindMemo(memo, field);
            widget = memo;
        } else {
            auto *line = new QLineEdit;
            binding.bindLine(line, field);
            widget = line;
        }
        binding.load();
        if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
            memo->moveCursor(QTextCursor::End);
        else
            static_cast<QLineEdit *>(widget)->selectAll();
        QTest::keyClicks(widget, QString::fromLocal8Bit(argv[4]));
        if (!binding.commit())
            return 1;
        accounts.post();
        accounts.flush();
        delete widget;
        for (const QString &m : dialogs.messageTexts())
            std::fprintf(stderr, "%s\n", qPrintable(m));
        std::printf("saved\n");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
