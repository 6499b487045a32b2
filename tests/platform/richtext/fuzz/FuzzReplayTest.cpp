// Replays the saved fuzz corpus through the reader in every build.
#include "FuzzOne.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(RtfFuzzReplay, SavedCorpusReadsWithoutFault)
{
    const QDir dir(qmktest::sourcePath(QStringLiteral("tests/platform/richtext/fuzz/corpus")));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    // A missing or empty corpus folder fails here, so the test cannot pass after replaying
    // nothing.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray data = f.readAll();
        // fuzzOne takes only raw bytes, so the trace puts the corpus file's name on any failure
        // reported while this scope lives.
        SCOPED_TRACE(name.toStdString());
        richtexttest::fuzzOne(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
    }
}
