/*
 * Command-line tool with two commands: init, which makes a data folder, and dump, which prints
 * tables. main drops the program name and dispatches on the first argument. Exit code 0 means
 * success, 1 a failure and 2 a usage error. init parses all its arguments before reading the
 * password, so a usage error is reported without reading standard input. dump resolves the table
 * path and hands .adt files to the practice reader, and everything else to TableDump.
 */
#include "TableDump.h"

#include "core/DataFolderMaker.h"
#include "core/ProgramFiles.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/FileResolver.h"

#include "platform/practice/TableDump.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

// qmkdata: makes an installation data folder and dumps tables for support.
namespace {

const char *Usage = "usage: qmkdata init [--data DIR] FOLDER\n"
                    "       qmkdata dump [--tags] TABLE.dbf\n"
                    "       qmkdata dump TABLE.ADT  (a practice-system table)\n"
                    "       qmkdata dump [--tags] --folder FOLDER TABLE\n"
                    "The administrator password of init is read from standard input (one line),\n"
                    "or asked at the terminal.\n";

// One line from standard input, without its line end.
bool readLine(std::string *line)
{
    // getline fails at end of input, so empty standard input gives false. A blank line gives true
    // with an empty string.
    if (!std::getline(std::cin, *line))
        return false;
    // Dropping a trailing carriage return makes a CRLF line yield the same password as an LF line.
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return true;
}

// Asks at the terminal without echo; a password is never taken from the command line.
bool askPassword(const char *prompt, std::string *password)
{
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios old{};
    // tcgetattr fails when standard input is not a terminal. Echo is then left alone.
    const bool terminal = tcgetattr(STDIN_FILENO, &old) == 0;
    if (terminal) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH discards input typed before the prompt, so it cannot become part of the
        // password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool ok = readLine(password);
    if (terminal) {
        // Echo is restored whether or not the read succeeded. The newline stands in for the Enter
        // key, which was not echoed.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        std::fputs("\n", stderr);
    }
    return ok;
}

bool readAdminPassword(QString *password, QTextStream &err)
{
    std::string first;
    // Piped input supplies one line, taken without confirmation. At a terminal the password is
    // asked twice and both entries must match.
    if (!isatty(STDIN_FILENO)) {
        if (!readLine(&first)) {
            err << "qmkdata: no administrator password on standard input\n";
            return false;
        }
    } else {
        std::string second;
        if (!askPassword("Administrator password: ", &first) || !askPassword("Repeat the password: ", &second))
            return false;
        if (first != second) {
            err << "qmkdata: the passwords differ\n";
            return false;
        }
    }
    *password = QString::fromStdString(first);
    return true;
}

// The delivered content, found from the executable as the program finds its own files: an
// installed copy reads share/quillmark/data of its installation. Only a qmkdata run from the build
// folder, whose share folder holds no data, reads the source tree's data/ it was built from.
QString defaultDataDir()
{
    const QString shared = qmk::ProgramFiles::folder();
    // The folder returned by ProgramFiles is used only when it holds data/tables. Otherwise the
    // compiled-in QMK_DATA_DIR is used.
    if (!shared.isEmpty() && QFileInfo::exists(shared + QStringLiteral("data/tables")))
        return QDir(shared + QStringLiteral("data")).absolutePath();
    return QStringLiteral(QMK_DATA_DIR);
}

int init(const QStringList &args, QTextStream &err)
{
    QString dataDir = defaultDataDir();
    QString folder;
    // --data needs a following value, and the first non-option argument becomes the folder.
    // Anything else is a usage error: a second folder, an unknown option, or --data given last.
    // For example, "init DIR secret" exits 2.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--data") && i + 1 < args.size())
            dataDir = args[++i];
        else if (folder.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            folder = args[i];
        else {
            err << Usage;
            return 2;
        }
    }
    if (folder.isEmpty()) {
        err << Usage;
        return 2;
    }
    QString password;
    if (!readAdminPassword(&password, err))
        return 1;
    try {
        // Any std::exception from making the folder is reported after "qmkdata: " and gives exit
        // code 1.
        qmk::DataFolderMaker(dataDir).make(folder, password);
    } catch (const std::exception &e) {
        err << "qmkdata: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}

int dump(const QStringList &args, QTextStream &out, QTextStream &err)
{
    bool tags = false;
    QString folder;
    QString table;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--tags"))
            tags = true;
        else if (args[i] == QLatin1String("--folder") && i + 1 < args.size())
            folder = args[++i];
        else if (table.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            table = args[i];
        else {
            err << Usage;
            return 2;
        }
    }
    if (table.isEmpty()) {
        err << Usage;
        return 2;
    }
    // With --folder, ".dbf" is added unless already present in any case: "denialtypes" becomes
    // FOLDER/denialtypes.dbf. The resolved path then decides which reader is used.
    if (!folder.isEmpty()) {
        if (!table.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
            table += QStringLiteral(".dbf");
        table = QDir(folder).filePath(table);
    }
    try {
        const QString path = dbf::FileResolver::resolve(table);
        // Tables of the practice-management system are dumped by their own reader.
        if (path.endsWith(QLatin1String(".adt"), Qt::CaseInsensitive)) {
            // Returns before the tags check, so --tags has no effect on .adt tables.
            practice::dumpTable(path, out);
            return 0;
        }
        if (tags)
            TableDump::tags(path, out);
        else
            TableDump::rows(path, out);
    } catch (const std::exception &e) {
        // Flushing first makes rows already written reach standard output before the error is
        // printed.
        out.flush();
        err << "qmkdata: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // mid(1) drops the program name, so args holds the command and its arguments.
    QStringList args = app.arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == QLatin1String("init"))
        return init(args, err);
    if (command == QLatin1String("dump"))
        return dump(args, out, err);
    err << Usage;
    return 2;
}
