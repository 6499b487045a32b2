// Stands in for another workstation: signs a user in by holding a locked
// session row in InUse.dbf until it is killed or its input closes.
#include "platform/dbf/Table.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    dbf::Table t;
    t.open(QString::fromLocal8Bit(argv[1]) + QStringLiteral("InUse.dbf"));
    t.setCurrentTag(QStringLiteral("USERNO"));
    t.append();
    t.setText(QStringLiteral("USERNO"), QString::fromLocal8Bit(argv[2]));
    t.setBoolean(QStringLiteral("LOGGEDIN"), true);
    t.post();
    t.flush();
    t.edit();
    std::printf("ready\n");
    std::fflush(stdout);
    char buf[16];
    while (std::fread(buf, 1, sizeof buf, stdin) > 0) { }
    return 0;
}
