// accwin_holder <accounts table> <account number>
// Puts the account's row into edit state, so that it holds the row's record lock, says "locked"
// on its standard output and keeps the lock until its standard input closes (or 60 seconds pass).
#include "platform/dbf/Table.h"

#include <cstdio>
#include <poll.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: accwin_holder <accounts table> <account number>\n");
        return 2;
    }
    try {
        dbf::Table accounts;
        accounts.open(QString::fromLocal8Bit(argv[1]));
        accounts.setCurrentTag(QStringLiteral("ACTNUMBER"));
        if (!accounts.findKey({QString::fromLocal8Bit(argv[2])})) {
            std::fprintf(stderr, "no such account\n");
            return 1;
        }
        accounts.edit();
        std::printf("locked\n");
        std::fflush(stdout);
        pollfd in{STDIN_FILENO, POLLIN, 0};
        poll(&in, 1, 60000);
        accounts.cancel();
        accounts.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
