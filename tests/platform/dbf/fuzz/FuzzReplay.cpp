// Runs every saved fuzz input through the entry point its corpus folder is named
// after, so every build (gcc, sanitizers) replays what the fuzzers found.
#include "FuzzEntries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <map>
#include <string>

// Exits with 2 on wrong usage, with 1 if any entry's folder is empty or a file cannot be read, and
// with 0 otherwise; return values of the entries are ignored, so an input fails the run only by
// crashing it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // table_open is listed only when QMK_FUZZ_TABLE_OPEN is defined. std::map runs the entries in
    // name order.
    const std::map<QString, int (*)(const uint8_t *, size_t)> entries = {
        {"key_expression", dbffuzz::keyExpression},
        {"filter", dbffuzz::filter},
#ifdef QMK_FUZZ_TABLE_OPEN
        {"table_open", dbffuzz::tableOpen},
#endif
    };
    const QDir root(QString::fromLocal8Bit(argv[1]));
    int failures = 0;
    for (const auto &[name, entry] : entries) {
        const QDir folder(root.filePath(name));
        const QStringList files = folder.entryList(QDir::Files, QDir::Name);
        // An empty or missing folder counts as a failure, so a wrong corpus path cannot pass with
        // nothing replayed.
        if (files.isEmpty()) {
            std::fprintf(stderr, "no saved inputs in %s\n", qPrintable(folder.path()));
            ++failures;
        }
        for (const QString &file : files) {
            QFile f(folder.filePath(file));
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(f.fileName()));
                ++failures;
                continue;
            }
            const QByteArray bytes = f.readAll();
            entry(reinterpret_cast<const uint8_t *>(bytes.constData()), static_cast<size_t>(bytes.size()));
        }
        std::printf("%s: %lld inputs\n", qPrintable(name), static_cast<long long>(files.size()));
    }
    return failures == 0 ? 0 : 1;
}
