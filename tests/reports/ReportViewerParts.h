#pragma once

#include "support/WindowChild.h"
#include "platform/reportkit/ReportPreview.h"
#include "reports/TPreviewForm.h"

#include <QAction>
#include <QLabel>
#include <QString>

// The report viewer as the user sees it, its parts found by their object names.
namespace reporttest {

using qmktest::child;

// The page view.
inline reportkit::ReportPreview *pagesOf(const reports::TPreviewForm &viewer)
{
    return child<reportkit::ReportPreview>(viewer, "FilePreview1");
}

// What the status bar says of the zoom ("Scale 100%") and of the page shown ("Page 1 of 4").
inline QString zoomShown(const reports::TPreviewForm &viewer)
{
    return child<QLabel>(viewer, "StatusPanel0")->text();
}

inline QString pageShown(const reports::TPreviewForm &viewer)
{
    return child<QLabel>(viewer, "StatusPanel2")->text();
}

// Chooses a menu command ("FullSize1", "SaveAs1", "EmailDocument1", ...).
inline void runCommand(const reports::TPreviewForm &viewer, const char *command)
{
    child<QAction>(viewer, command)->trigger();
}

} // namespace reporttest
