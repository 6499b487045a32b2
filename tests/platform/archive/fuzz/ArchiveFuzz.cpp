// Feeds arbitrary bytes as an archive to the staged extraction, flat and top-level: it must bring
// in plain files directly in its folder or raise ArchiveError, never crash, never write anywhere
// else and never leave its work folder behind.
#include "platform/archive/ArchiveError.h"
#include "platform/archive/StagedExtraction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryDir root;
    if (!root.isValid())
        return 0;
    const QString zip = root.filePath(QStringLiteral("input.zip"));
    {
        QFile f(zip);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    for (auto layout :
         {archive::StagedExtraction::Layout::Flat, archive::StagedExtraction::Layout::TopLevelOnly}) {
        const QString target = root.filePath(
            layout == archive::StagedExtraction::Layout::Flat ? QStringLiteral("flat") : QStringLiteral("top"));
        try {
            archive::StagedExtraction stage(target);
            stage.stage(zip, QStringLiteral("pw"), layout, {});
            stage.commit();
        } catch (const archive::ArchiveError &) {
        }
        // Only plain files directly in the target, and nothing beside it but the input.
        const QFileInfoList inside =
            QDir(target).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &i : inside)
            if (!i.isFile() || i.isSymLink())
                __builtin_trap();
    }
    const QStringList beside =
        QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : beside)
        if (name != QLatin1String("input.zip") && name != QLatin1String("flat") && name != QLatin1String("top"))
            __builtin_trap();
    return 0;
}
