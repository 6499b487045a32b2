/*
 * Builds the names of a report run's files from the data folder and the signed-in user's number:
 * the per-user report file, and the names offered for PDF copies of it. An invalid user number
 * gives an empty report file name, and checkReportFile turns that into a warning.
 */
#include "reports/ReportFileNames.h"

#include "core/AppState.h"
#include "core/TextRoutines.h"
#include "core/UserList.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>

namespace reports {

QString ReportFileNames::reportFile()
{
    const QString &user = qmk::appState().CurrentUserNo;
    if (!qmk::UserList::isValidNumber(user))
        return QString();
    return qmk::appState().DataFolder + user + QStringLiteral("RP.RPT");
}

bool ReportFileNames::checkReportFile()
{
    if (!reportFile().isEmpty())
        return true;
    ui::dialogs().warning(
        QStringLiteral("The report cannot be previewed: your user number \"%1\" is not made of up "
                       "to three letters or digits, so it cannot name your report file. Ask the "
                       "administrator to correct your user number with Maintain Users, then sign in "
                       "again. Print... still prints the report.")
            .arg(qmk::appState().CurrentUserNo));
    return false;
}

QString ReportFileNames::suggestedPdfName(const QString &reportFile)
{
    return qmk::ReplaceAllText(QStringLiteral(".RPT"), QStringLiteral(".PDF"), reportFile);
}

QString ReportFileNames::reportPdfName(const QString &reportFile, const QString &reportTitle)
{
    QString title = reportTitle.trimmed();
    // A title is a file's name, never a path.
    title.replace(QLatin1Char('/'), QLatin1Char('-'));
    // Example: a title of spaces trims to empty and falls back to the report file's name, while
    // "A/B" becomes "A-B.pdf" in the report file's folder.
    if (title.isEmpty() || title.startsWith(QLatin1Char('.')))
        return suggestedPdfName(reportFile);
    return QFileInfo(reportFile).path() + QLatin1Char('/') + title + QStringLiteral(".pdf");
}

QString ReportFileNames::completePdfName(const QString &chosen)
{
    if (chosen.isEmpty())
        return chosen;
    QString name = chosen;
    // A name ending in a bare dot skips this step, so "x." fails the check below and becomes
    // "x..pdf".
    if (QFileInfo(name).suffix().isEmpty() && !name.endsWith(QLatin1Char('.')))
        name += QStringLiteral(".PDF");
    // Example: "notes.txt" has a suffix, so it skips the step above and becomes "notes.txt.pdf";
    // "a.pdf" is kept as it is.
    if (name.right(4).toUpper() != QStringLiteral(".PDF"))
        name += QStringLiteral(".pdf");
    return name;
}

} // namespace reports
