#pragma once

#include <QString>

namespace qmk {

// Where a workstation keeps its settings and, until QMK.INI names another, its data.
class QmkPaths
{
public:
    // The workstation's QMK.INI: the environment variable QMK_INI when set, otherwise
    // $XDG_CONFIG_HOME/Quillmark/QMK.INI (~/.config/Quillmark/QMK.INI).
    static QString iniFile();
    // $XDG_DATA_HOME/Quillmark/Data/ (~/.local/share/Quillmark/Data/).
    static QString defaultDataFolder();
    // The folder with exactly one "/" at its end, as DataFolder is always kept; an
    // empty text stays empty (it must never turn into the root folder).
    static QString withTrailingSlash(const QString &folder);
};

} // namespace qmk
