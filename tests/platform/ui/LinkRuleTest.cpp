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

// A mail link from a shared page or letter starts a message with its address, subject and body
// only: parameters some mail programs honour, such as "attach", never reach them.
TEST(LinkRule, MailLinksKeepOnlyAddressSubjectAndBody)
{
    const struct
    {
        const char *link;
        const char *opened;
    } cases[] = {
        {"mailto:a@example.com", "mailto:a@example.com"},
        {"mailto:a@example.com?subject=Claim-12&body=Hello", "mailto:a@example.com?subject=Claim-12&body=Hello"},
        {"mailto:a@example.com?attach=/etc/passwd", "mailto:a@example.com"},
        {"mailto:a@example.com?subject=Hi&attach=%2Fhome%2Fx%2F.ssh%2Fid_rsa&body=B",
         "mailto:a@example.com?subject=Hi&body=B"},
        {"mailto:a@example.com?ATTACHMENT=file:///etc/passwd&Subject=S", "mailto:a@example.com?subject=S"},
        {"mailto:a@example.com?cc=b@example.com&bcc=c@example.com&x-attach=1", "mailto:a@example.com"},
        {"MAILTO:a@example.com?attach=x#frag", "mailto:a@example.com"},
        {"https://example.com/page?attach=1", "https://example.com/page?attach=1"},
    };
    for (const auto &c : cases) {
        ui::ScriptedDialogs sd;
        ASSERT_TRUE(ui::dialogs().openLink(c.link)) << c.link;
        const auto links = sd.calls(DialogCall::Kind::Link);
        ASSERT_EQ(links.size(), 1u) << c.link;
        EXPECT_EQ(links[0].text, QString::fromLatin1(c.opened)) << c.link;
    }
}
