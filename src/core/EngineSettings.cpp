#include "core/EngineSettings.h"

#include "core/QmkPaths.h"
#include "core/SettingKey.h"
#include "core/TextRoutines.h"
#include "platform/ini/IniFile.h"

#include <QFileInfo>

namespace qmk {

namespace {
// engine.ini's keys; a missing key reads as empty.
constexpr SettingKey<const char *> LocalShare{"SYSTEM\\INIT", "LOCAL SHARE", nullptr};
constexpr SettingKey<const char *> MaxFileHandles{"SYSTEM\\INIT", "MAXFILEHANDLES", nullptr};
}

QString EngineSettings::path()
{
    return QFileInfo(QmkPaths::iniFile()).absolutePath() + QStringLiteral("/engine.ini");
}

void EngineSettings::apply()
{
    try {
        ini::IniFile ini(path());
        if (LocalShare.read(ini) != QLatin1String("TRUE"))
            LocalShare.write(ini, QStringLiteral("TRUE"));
        if (TextToInt(MaxFileHandles.read(ini).trimmed()) < 100)
            MaxFileHandles.write(ini, QStringLiteral("200"));
    } catch (...) {
        // The settings are advisory; a workstation that cannot write them still starts.
    }
}

} // namespace qmk
