// Replays the saved fuzzing corpus through the fuzz target, so that every build (gcc too)
// keeps the inputs that once found faults.
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

TEST(PracticeFuzzCorpus, EveryInputIsReadOrRefused)
{
    const QDir corpus(QStringLiteral(PRACTICE_FUZZ_CORPUS));
    QStringList files;
    for (const QString &name : corpus.entryList(QDir::Files, QDir::Name))
        files << corpus.filePath(name);
    ASSERT_FALSE(files.isEmpty()) << "no corpus in " << corpus.path().toStdString();
    files << qmktest::sourcePath(
        "tests/platform/practice/fixtures/AbrGru.ADT"); // the real table the corpus grew from
    for (const QString &path : files) {
        SCOPED_TRACE(path.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())), 0);
    }
}
