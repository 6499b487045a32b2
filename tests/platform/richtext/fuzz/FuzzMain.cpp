// libFuzzer entry for the RTF reader (built only with QMK_FUZZ=ON and clang).
#include "FuzzOne.h"

#include <QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    richtexttest::fuzzOne(data, size);
    return 0;
}
