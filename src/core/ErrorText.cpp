/*
 * Turns a caught exception into the text the user sees. A dbf::DbfError supplies the lock-conflict
 * test and its own per-file cause. Any other std::exception gives its what() text, and an empty
 * text or a non-standard exception falls back to one general message.
 */
#include "core/ErrorText.h"

#include "platform/dbf/DbfError.h"

#include <QDir>
#include <QFileInfo>

namespace qmk {

namespace {

QString generalMessage()
{
    return QStringLiteral("An unexpected error occurred.");
}

QString messageOf(const std::exception &e)
{
    const QString text = QString::fromLocal8Bit(e.what());
    return text.isEmpty() ? generalMessage() : text;
}

} // namespace

bool ErrorText::isLockConflict(const std::exception &e)
{
    const auto *engine = dynamic_cast<const dbf::DbfError *>(&e);
    return engine && engine->isLockConflict();
}

QString ErrorText::forUser(const std::exception &e, const QString &lockMessage)
{
    return isLockConflict(e) ? lockMessage : messageOf(e);
}

QString ErrorText::causeFor(const std::exception &e, const QString &file)
{
    const auto *engine = dynamic_cast<const dbf::DbfError *>(&e);
    // The same file however the path was spelled; names in the data folder match in any case.
    const auto path = [](const QString &p) { return QDir::cleanPath(QFileInfo(p).absoluteFilePath()); };
    // The engine failed on "data/Accounts.dbf" and the caller names "./DATA/accounts.DBF": both
    // clean to the same absolute path apart from case, so only the cause is returned.
    if (engine && !engine->cause().isEmpty() && path(engine->file()).compare(path(file), Qt::CaseInsensitive) == 0)
        return engine->cause();
    return messageOf(e);
}

QString ErrorText::current()
{
    try {
        // Rethrowing lets the catch clauses sort the exception in flight; called outside a catch
        // block, with none in flight, this calls std::terminate.
        throw;
    } catch (const std::exception &e) {
        return messageOf(e);
    } catch (...) {
        return generalMessage();
    }
}

QString ErrorText::sentence(const QString &cause)
{
    const QString text = cause.trimmed();
    // "Disk full" becomes "Disk full."; an empty or blank cause stays empty.
    if (text.isEmpty() || text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('!'))
        || text.endsWith(QLatin1Char('?')))
        return text;
    return text + QLatin1Char('.');
}

} // namespace qmk
