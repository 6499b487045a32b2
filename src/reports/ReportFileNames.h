#pragma once

#include <QString>

namespace reports {

// Names of the files a report run leaves behind: the user's report file in the data folder
// and the PDF copies made of it.
class ReportFileNames
{
public:
    // DataFolder + CurrentUserNo + "RP.RPT": one report file per user, written by every
    // preview run and read by the report viewer. Empty when the user number is not up to three
    // letters or digits (an edited users table): such a number could name a file outside the
    // data folder, or another user's file.
    static QString reportFile();
    // Whether the signed-in user has a report file name; when not, says so and what to do.
    static bool checkReportFile();
    // The name offered when the report is saved as PDF: every ".RPT" replaced by ".PDF".
    static QString suggestedPdfName(const QString &reportFile);
    // The name offered for a report saved as PDF: the report's own title in the report file's
    // folder ("Account Status Report.pdf"), so copies of different reports are told apart; the
    // report file's name with ".PDF" when the report has no title.
    static QString reportPdfName(const QString &reportFile, const QString &reportTitle);
    // A name as the save dialog gives it: without an extension it gets ".PDF" (the dialog's
    // default extension); any name not ending in ".PDF" (in any case) then gets ".pdf".
    static QString completePdfName(const QString &chosen);
    // The attachment's name in the e-mail.
    static QString mailAttachmentName() { return QStringLiteral("Report.pdf"); }
};

} // namespace reports
