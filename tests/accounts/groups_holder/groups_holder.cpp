// Stands in for another workstation that has a group open: keeps a shared open
// of one table until its input closes or it is killed.
#include "platform/dbf/Table.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    dbf::Table table;
    try {
        table.open(QString::fromLocal8Bit(argv[1]));
    } catch (const dbf::DbfError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char buf[16];
    while (std::fread(buf, 1, sizeof buf, stdin) > 0) { }
    return 0;
}
