#include "reports/ReportCodes.h"

namespace reports {

QString ReportCodes::unnamed(int number)
{
    return invalidName() + QStringLiteral(" (%1)").arg(number);
}

QString ReportCodes::nameAt(const QStringList &names, int number)
{
    if (number < 1 || number > names.size())
        return unnamed(number);
    return names.at(number - 1);
}

bool ReportCodes::statusSelected(const QString &flags, int status, int namedCount)
{
    // A status of 0 or less has no name either: the reports print it as unnamed, so the unnamed
    // entry is what selects it.
    const int position = status >= 1 && status <= namedCount ? status : namedCount + 1;
    return position <= flags.size() && flags.at(position - 1) == QLatin1Char('1');
}

} // namespace reports
