#include "core/EngineSettings.h"

#include "core/QmkPaths.h"
#include "core/TextRoutines.h"
#include "platform/ini/IniFile.h"

#include <QFileInfo>

namespace qmk {

namespace {
const QString kSection = QStringLiteral("SYSTEM\\INIT");
}

QString EngineSettings::path()
{
    return QFileInfo(QmkPaths::iniFile()).absolutePath() + QStringLiteral("/engine.ini");
}

QString EngineSettings::localShare()
{
    return ini::IniFile(path()).readString(kSection, QStringLiteral("LOCAL SHARE"));
}

QString EngineSettings::maxFileHandles()
{
    return ini::IniFile(path()).readString(kSection, QStringLiteral("MAXFILEHANDLES"));
}

void EngineSettings::apply()
{
    try {
        ini::IniFile ini(path());
        if (ini.readString(kSection, QStringLiteral("LOCAL SHARE")) != QLatin1String("TRUE"))
            ini.writeString(kSection, QStringLiteral("LOCAL SHARE"), QStringLiteral("TRUE"));
        if (TextToInt(ini.readString(kSection, QStringLiteral("MAXFILEHANDLES")).trimmed()) < 100)
            ini.writeString(kSection, QStringLiteral("MAXFILEHANDLES"), QStringLiteral("200"));
    } catch (...) {
        // The settings are advisory; a workstation that cannot write them still starts.
    }
}

} // namespace qmk
