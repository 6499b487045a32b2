#pragma once

// INI settings files with the rules the office's settings have always followed:
// section and key names ignore letter case, booleans are written 1/0 and any
// non-zero integer reads true, a missing key gives the caller's default, and an
// integer is read from a value's leading digits.
//
// ini::IniFile reads and writes one file. Every change is a locked
// read-change-write of the whole file (lock file beside it, atomic replace), so
// several workstations sharing a settings file in the data folder never lose each
// other's keys; IniFile::update() groups many changes under one lock and one write.

#include "platform/ini/IniError.h"
#include "platform/ini/IniFile.h"
