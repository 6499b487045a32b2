#include "accounts/AccountViewRecord.h"

#include <gtest/gtest.h>

using accounts::AccountViewRecord;

namespace {

// The accounts that stay on screen one after the other, and whether each is recorded as viewed.
TEST(AccountViewRecordTest, EachAccountIsRecordedOnceUntilAnotherOneIs)
{
    const struct
    {
        const char *name;
        const char *number;
        bool recorded;
        const char *lastAfter;
    } steps[] = {
        {"[Default Patient Account]", "0000000000", false, ""},
        {"Adams, Ann", "A100", true, "A100"},
        // Saved, or left and come back to at once: still the same view.
        {"Adams, Ann", "A100", false, "A100"},
        {"Baker, Cole", "A200", true, "A200"},
        // The placeholder between two looks at an account does not end the first.
        {"[Default Patient Account]", "0000000000", false, "A200"},
        {"Baker, Cole", "A200", false, "A200"},
        {"Adams, Ann", "A100", true, "A100"},
        // Only the placeholder itself is exempt, not a patient of a like name.
        {"Default Patient Account", "0000000001", true, "0000000001"},
    };
    AccountViewRecord record;
    for (const auto &s : steps) {
        SCOPED_TRACE(std::string(s.name) + " " + s.number);
        const QString name = QString::fromLatin1(s.name);
        const QString number = QString::fromLatin1(s.number);
        const bool isNew = record.isNewView(name, number);
        EXPECT_EQ(isNew, s.recorded);
        if (isNew)
            record.recorded(number);
        EXPECT_EQ(record.lastRecorded(), QString::fromLatin1(s.lastAfter));
    }
}

} // namespace
