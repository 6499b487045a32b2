#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace qmktest {

// A test name made from a case's label, as gtest allows them (letters, digits and underscores):
// "session table deleted" gives "SessionTableDeleted", "../etc" gives "Etc"; every run of other
// characters starts a new word. An empty label gives "Empty".
inline std::string caseName(const QString &label)
{
    std::string name;
    bool wordStart = true;
    for (const QChar ch : label) {
        const char c = ch.toLatin1();
        const bool kept =
            ch.unicode() < 128 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
        if (!kept) {
            wordStart = true;
            continue;
        }
        name += wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        wordStart = false;
    }
    return name.empty() ? std::string("Empty") : name;
}

// Names the cases of a parameterised suite after their label: the case's `name`, else its `what`,
// else its `action` field. Pass as the name generator of INSTANTIATE_TEST_SUITE_P.
struct NamedCases
{
    template <typename Case> std::string operator()(const ::testing::TestParamInfo<Case> &info) const
    {
        const Case &c = info.param;
        if constexpr (requires { c.name; })
            return caseName(QString(c.name));
        else if constexpr (requires { c.what; })
            return caseName(QString(c.what));
        else
            return caseName(QString(c.action));
    }
};

} // namespace qmktest
