/*
 * Tests InternetShortcut::open against .url files written in a temporary folder. ScriptedDialogs
 * records what would be handed to the desktop and to message boxes. Each case either passes
 * exactly one link and shows no message, or passes none and shows one message that starts with a
 * fixed text followed by the file's path.
 */
#include "core/InternetShortcut.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Shortcut files lie in the shared data folder: only a web address in them is ever opened.
struct ShortcutCase
{
    const char *content; // nullptr: no file
    const char *opened;  // the link handed to the desktop, or nullptr
    const char *message; // start of the message, followed by the shortcut's path
};

// The section name and URL key match in any case, CRLF is accepted and spaces around the address
// are trimmed. Only http and https addresses are opened. File, bare path, mailto and smb
// addresses, a wrong section and an empty file are refused with "The shortcut ". A missing file
// gives "Unable to open the file: ".
const ShortcutCase kShortcuts[] = {
    {"[InternetShortcut]\nURL=https://www.example.com/resources/\n", "https://www.example.com/resources/",
     nullptr},
    {"[InternetShortcut]\r\nurl=http://example.com/a?b=1\r\n", "http://example.com/a?b=1", nullptr},
    {"[internetshortcut]\nURL=  https://example.com/  \n", "https://example.com/", nullptr},
    {"[InternetShortcut]\nURL=file:///etc/passwd\n", nullptr, "The shortcut "},
    {"[InternetShortcut]\nURL=/usr/bin/xterm\n", nullptr, "The shortcut "},
    {"[InternetShortcut]\nURL=mailto:someone@example.com?attach=/etc/passwd\n", nullptr, "The shortcut "},
    {"[InternetShortcut]\nURL=smb://server/share/setup.exe\n", nullptr, "The shortcut "},
    {"[Other]\nURL=https://example.com/\n", nullptr, "The shortcut "},
    {"", nullptr, "The shortcut "},
    {nullptr, nullptr, "Unable to open the file: "},
};

TEST(InternetShortcut, OpensOnlyTheWebAddressAndNamesTheFileOtherwise)
{
    qmktest::TempFolder tmp;
    int n = 0;
    for (const ShortcutCase &c : kShortcuts) {
        // A new recorder per case counts only this case's links and messages.
        ui::ScriptedDialogs dialogs;
        const QString path = tmp.path() + QStringLiteral("case%1.url").arg(++n);
        if (c.content) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The file closes when f leaves this block, before open reads it.
            f.write(c.content);
        }
        const bool opened = qmk::InternetShortcut::open(path);
        const auto links = dialogs.calls(ui::DialogCall::Kind::Link);
        EXPECT_EQ(opened, c.opened != nullptr) << n;
        if (c.opened) {
            ASSERT_EQ(links.size(), 1u) << n;
            EXPECT_EQ(links[0].text, QString::fromLatin1(c.opened)) << n;
            EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << n;
        } else {
            EXPECT_TRUE(links.empty()) << n << ": a refused address reached the desktop";
            ASSERT_EQ(dialogs.messageTexts().size(), 1) << n;
            EXPECT_TRUE(dialogs.messageTexts()[0].startsWith(QString::fromLatin1(c.message) + path)) << n;
        }
    }
}

TEST(InternetShortcut, AnAddressTheDesktopCannotOpenIsReported)
{
    qmktest::TempFolder tmp;
    const QString path = tmp.path() + QStringLiteral("website.url");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[InternetShortcut]\nURL=https://example.com/\n");
    f.close();
    ui::ScriptedDialogs dialogs;
    // The desktop is made to refuse the launch, so even a valid web address ends in false and one
    // message naming the path.
    dialogs.setLaunchResult(false);
    EXPECT_FALSE(qmk::InternetShortcut::open(path));
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].contains(path));
}

} // namespace
