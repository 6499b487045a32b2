#include <QCoreApplication>
#include <QTextStream>

// qmkdata: makes an installation data folder and dumps tables for support.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        err << "usage: qmkdata init FOLDER | dump TABLE [--tags]\n";
        return 2;
    }
    err << "qmkdata: unknown command " << args.at(1) << "\n";
    return 2;
}
