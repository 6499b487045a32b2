#pragma once

#include <QString>

#include <functional>

namespace archive {

// Where a running archive operation stands: counts of files and bytes (uncompressed).
struct ZipProgress
{
    int filesTotal = 0;
    int filesDone = 0;
    qint64 bytesTotal = 0;
    qint64 bytesDone = 0;
    QString currentFile; // the entry being worked on
};

// Called often while an operation runs; returning false aborts it.
using ProgressCallback = std::function<bool(const ZipProgress &)>;

} // namespace archive
