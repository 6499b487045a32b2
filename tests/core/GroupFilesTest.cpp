/*
 * Tests GroupFiles' group-name rule and path building. isValidName accepts only ASCII letters up
 * to the given length and refuses "ACCOUNTGROUPS" in either case. path throws
 * std::invalid_argument for names such as a parent-folder path or an empty name.
 */
#include "core/GroupFiles.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

struct NameCase
{
    const char *name;
    int maxLength;
    bool valid;
};

class GroupName : public ::testing::TestWithParam<NameCase>
{ };

TEST_P(GroupName, OnlyLettersMakeAGroupName)
{
    const NameCase &c = GetParam();
    EXPECT_EQ(qmk::GroupFiles::isValidName(QString::fromUtf8(c.name), c.maxLength), c.valid) << c.name;
}

// Forty A's pass at a limit of 40 and forty-one fail, so the limit is inclusive. "Caf\xc3\xa9"
// fails on its accented letter.
INSTANTIATE_TEST_SUITE_P(Cases, GroupName,
                         ::testing::Values(NameCase{"Working", 40, true}, NameCase{"abcXYZ", 40, true},
                                           NameCase{"", 40, false}, NameCase{"Two Words", 40, false},
                                           NameCase{"../etc", 80, false}, NameCase{"Group1", 40, false},
                                           NameCase{"a/b", 80, false}, NameCase{"Caf\xc3\xa9", 40, false},
                                           NameCase{"ACCOUNTGROUPS", 80, false},
                                           NameCase{"accountgroups", 80, false},
                                           NameCase{"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 40, true},
                                           NameCase{"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 40, false}),
                         [](const auto &info) {
                             // The name as typed, cut short where it is long, with its length limit and the verdict.
                             const QString name = QString::fromUtf8(info.param.name);
                             // For "Working" the name is "Valid_…_Len7_Max40", with the middle
                             // part coming from qmktest::caseName. Only the first 12 characters go
                             // through caseName, but the length is of the whole name. That keeps
                             // the 40- and 41-letter cases apart.
                             return std::string(info.param.valid ? "Valid" : "Refused") + "_"
                                 + qmktest::caseName(name.left(12)) + "_Len" + std::to_string(name.size()) + "_Max"
                                 + std::to_string(info.param.maxLength);
                         });

TEST(GroupPath, RefusesNamesThatAreNotGroupNames)
{
    // Bad names throw rather than give back a path.
    EXPECT_THROW(qmk::GroupFiles::path(QStringLiteral("../../etc/passwd"), QStringLiteral("_Accounts.dbf")),
                 std::invalid_argument);
    EXPECT_THROW(qmk::GroupFiles::path(QString(), QStringLiteral("_Accounts.dbf")), std::invalid_argument);
}

} // namespace
