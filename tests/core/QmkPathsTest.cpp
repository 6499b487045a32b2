/*
 * Checks how QmkPaths picks the ini file and the default data folder from environment variables,
 * and how it normalises trailing slashes. EnvValue sets or clears one variable for a scope and
 * puts back the earlier state when it is destroyed. Because of this, each inner block runs against
 * a known environment, and later blocks see the outer setting again.
 */
#include "core/QmkPaths.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

using qmk::QmkPaths;

namespace {

// Sets or clears an environment variable for one scope.
class EnvValue
{
public:
    EnvValue(const char *name, const char *value)
        : mName(name)
        , mHad(qEnvironmentVariableIsSet(name))
        , mOld(qgetenv(name))
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvValue()
    {
        if (mHad)
            qputenv(mName, mOld);
        else
            qunsetenv(mName);
    }

private:
    const char *mName;
    bool mHad;
    QByteArray mOld;
};

} // namespace

TEST(QmkPaths, IniFileFollowsQmkIniThenXdgConfigHome)
{
    {
        qmktest::TempIni ini;
        EXPECT_EQ(QmkPaths::iniFile(), ini.path());
    }
    // QMK_INI stays cleared for the rest of the test, so XDG_CONFIG_HOME alone decides the path
    // below.
    EnvValue noOverride("QMK_INI", nullptr);
    {
        EnvValue config("XDG_CONFIG_HOME", "/srv/cfg");
        EXPECT_EQ(QmkPaths::iniFile(), "/srv/cfg/Quillmark/QMK.INI");
    }
    // An empty or relative XDG_CONFIG_HOME is passed over, and the path falls back to the home
    // folder's .config.
    for (const char *ignored : {"", "relative/cfg"}) {
        EnvValue config("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(QmkPaths::iniFile(), QDir::homePath() + "/.config/Quillmark/QMK.INI") << ignored;
    }
}

TEST(QmkPaths, DefaultDataFolderEndsWithSlash)
{
    {
        EnvValue data("XDG_DATA_HOME", "/srv/share/");
        EXPECT_EQ(QmkPaths::defaultDataFolder(), "/srv/share/Quillmark/Data/");
    }
    EnvValue data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(QmkPaths::defaultDataFolder(), QDir::homePath() + "/.local/share/Quillmark/Data/");
}

TEST(QmkPaths, TrailingSlash)
{
    const struct
    {
        const char *in, *out;
    } cases[] = {
        {"/data", "/data/"}, {"/data/", "/data/"}, {"/data//", "/data/"}, {"/", "/"}, {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QmkPaths::withTrailingSlash(c.in), c.out) << c.in;
}
