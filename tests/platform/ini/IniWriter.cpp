// ini_writer <file> <prefix> <count> <each|update>
// Adds the keys <prefix>0 .. <prefix><count-1> to [Keys] of <file>, either one
// locked write per key or in batches of five through IniFile::update().
#include "platform/ini/Ini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 5)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    const bool batched = std::strcmp(argv[4], "update") == 0;
    try {
        ini::IniFile file(path);
        for (int i = 0; i < count; ++i) {
            if (batched) {
                if (i % 5 == 0)
                    ini::IniFile::update(path, [&](ini::IniFile &f) {
                        for (int j = i; j < i + 5 && j < count; ++j)
                            f.writeInteger("Keys", prefix + QString::number(j), j);
                    });
            } else {
                file.writeInteger("Keys", prefix + QString::number(i), i);
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
