#pragma once

#include "platform/ini/IniFile.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace qmktest {

// An INI file's sections and "key=value" lines, each sorted, as one text: two files give the same
// text when they hold the same keys, spelled alike, with the same values, in whatever order.
inline QString iniContents(const QString &path)
{
    const ini::IniFile f(path);
    QStringList sections = f.readSections();
    sections.sort();
    QString out;
    for (const QString &section : sections) {
        QStringList lines = f.readSectionValues(section);
        lines.sort();
        out +=
            QLatin1Char('[') + section + QStringLiteral("]\n") + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return out;
}

// Writes a settings file as a workstation has it.
inline void writeText(const QString &path, const QString &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}

} // namespace qmktest
