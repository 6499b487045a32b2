/*
 * Judges zip entry names by splitting them into steps on either separator, leaving out empty and
 * "." steps.
 */
#include "platform/archive/EntryName.h"

#include <QRegularExpression>
#include <QStringList>

namespace archive {

namespace {

// E.g. "a\./b//c" gives a, b, c; ".." steps are kept so that isUnsafe can find them.
QStringList steps(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts = n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return parts;
}

} // namespace

bool EntryName::isUnsafe(const QString &name)
{
    if (name.isEmpty() || name.contains(QChar(0)))
        return true;
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return true;
    // A drive prefix such as "C:" counts as absolute even with no separator after it.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(name).hasMatch())
        return true;
    return steps(name).contains(QStringLiteral(".."));
}

bool EntryName::isFolder(const QString &name)
{
    // A name of only separators and dots, like "./", has no steps and counts as a folder.
    return name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')) || steps(name).isEmpty();
}

bool EntryName::isTopLevel(const QString &name)
{
    return !isFolder(name) && steps(name).size() == 1;
}

QString EntryName::fileName(const QString &name)
{
    if (isFolder(name))
        return QString();
    // E.g. "sub\data.dbf" gives "data.dbf".
    return steps(name).constLast();
}

} // namespace archive
