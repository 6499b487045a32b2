// list_writer <table> <key field> <key> <field> <value>
// Another workstation changing a list's table: sets the field of the row with that key (appends
// the row when there is none), says "written" on its standard output and ends.
#include "../ListWriter.h"

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: list_writer <table> <key field> <key> <field> <value>\n");
        return 2;
    }
    try {
        qmktest::writeListRow(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                              QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                              QString::fromLocal8Bit(argv[5]));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("written\n");
    return 0;
}
