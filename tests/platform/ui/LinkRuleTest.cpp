#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

using ui::DialogCall;

namespace {

struct LinkCase
{
    const char *link;
    bool opens;
};

// Links come from shortcut files and settings in the shared data folder, so only web
// and mail addresses may open; anything that names a program or a file is refused.
const LinkCase kLinks[] = {
    {"http://www.example.com/help", true},
    {"https://example.com", true},
    {"HTTPS://Example.com/Path?q=1", true},
    {"  https://example.com/  ", true},
    {"mailto:support@example.com", true},
    {"mailto:", false},
    {"http://", false},
    {"http:/etc/passwd", false},
    {"file:///etc/passwd", false},
    {"/usr/bin/xterm", false},
    {"javascript:alert(1)", false},
    {"smb://server/share/setup.exe", false},
    {"ftp://example.com/file", false},
    {"data:text/html,<script>x</script>", false},
    {"", false},
    {"www.example.com", false},
};

} // namespace

TEST(LinkRule, OnlyWebAndMailLinksOpen)
{
    ui::ScriptedDialogs sd;
    int expectedOpened = 0;
    for (const auto &c : kLinks) {
        EXPECT_EQ(ui::Dialogs::isOpenableLink(c.link), c.opens) << c.link;
        EXPECT_EQ(ui::dialogs().openLink(c.link), c.opens) << c.link;
        expectedOpened += c.opens ? 1 : 0;
    }
    EXPECT_EQ(int(sd.calls(DialogCall::Kind::Link).size()), expectedOpened)
        << "a refused link reached the launcher";
}

// The real service refuses the same links before anything is launched.
TEST(LinkRule, QtServiceRefusesOtherLinks)
{
    ui::QtDialogs qt;
    for (const auto &c : kLinks) {
        if (!c.opens) {
            EXPECT_FALSE(qt.openLink(c.link)) << c.link;
        }
    }
}
