#pragma once

#include "support/TestSupport.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace qmktest {

// Per group and table, the rows of account A1 and the rows of no account, as an independent dBASE
// reader finds them: "Working Notes A1 1", "orphan Resolved Letters X9".
inline QStringList groupsAsReadElsewhere(const QString &folder)
{
    int exitCode = -1;
    QByteArray err;
    const QByteArray out = qmktest::runPython(QStringLiteral(R"(
import sys, os, dbfread
folder = sys.argv[1]
names = {n.lower(): n for n in os.listdir(folder)}
def rows(group, table):
    return list(dbfread.DBF(os.path.join(folder, names[(group + '_' + table + '.dbf').lower()]), encoding='latin-1'))
for group in ('Working', 'Resolved'):
    accounts = [r['ACTNUMBER'] for r in rows(group, 'Accounts')]
    print(group, 'Accounts', 'A1', accounts.count('A1'))
    for table in ('Notes', 'Letters', 'Fields'):
        found = rows(group, table)
        print(group, table, 'A1', sum(1 for r in found if r['ACTNUMBER'] == 'A1'))
        for r in found:
            if r['ACTNUMBER'] not in accounts:
                print('orphan', group, table, r['ACTNUMBER'])
)"),
                                              {folder}, &exitCode, &err);
    EXPECT_EQ(exitCode, 0) << err.toStdString();
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &l : lines)
        l = l.trimmed();
    return lines;
}

} // namespace qmktest
