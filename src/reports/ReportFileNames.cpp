#include "reports/ReportFileNames.h"

#include "core/AppState.h"
#include "core/TextRoutines.h"

#include <QFileInfo>

namespace reports {

QString ReportFileNames::reportFile()
{
    return qmk::appState().DataFolder + qmk::appState().CurrentUserNo + QStringLiteral("RP.RPT");
}

QString ReportFileNames::suggestedPdfName(const QString &reportFile)
{
    return qmk::ReplaceAllText(QStringLiteral(".RPT"), QStringLiteral(".PDF"), reportFile);
}

QString ReportFileNames::completePdfName(const QString &chosen)
{
    if (chosen.isEmpty())
        return chosen;
    QString name = chosen;
    if (QFileInfo(name).suffix().isEmpty() && !name.endsWith(QLatin1Char('.')))
        name += QStringLiteral(".PDF");
    if (name.right(4).toUpper() != QStringLiteral(".PDF"))
        name += QStringLiteral(".pdf");
    return name;
}

} // namespace reports
