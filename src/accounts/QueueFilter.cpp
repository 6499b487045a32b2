/*
 * Loads and saves the follow-up queue's choices in the workstation INI file, resolves the texts
 * shown in the Filters tab to the key values stored in account rows, and turns them into the
 * accounts cursor's record filter. The usual path is load, then resolve against the users,
 * carriers and denial-type tables and the status and priority name lists, then apply, which builds
 * the text with filterText. A choice that resolves to nothing stays empty and adds no clause, so
 * the queue widens instead of emptying. The lookups put each table's tag and position back, so the
 * caller's cursors stay where they were.
 */
#include "accounts/QueueFilter.h"

#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/TextRoutines.h"
#include "core/WorkstationSettings.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"

#include <QRegularExpression>

namespace accounts {

namespace {

// Finds a row by a field's text, on the tag named after the field when there is one, else by
// reading the table through; the cursor's tag and place are put back either way.
std::optional<QString> lookUp(dbf::Table &t, const QString &field, const QString &value, const QString &result)
{
    // A closed table finds nothing, so that part of the filter is left out.
    if (!t.isOpen())
        return std::nullopt;
    // The tag and position are saved first because both branches below move the cursor and change
    // its tag.
    const QString previousTag = t.currentTag();
    const dbf::Bookmark previous = t.bookmark();
    std::optional<QString> found;
    bool hasTag = false;
    // The tag is matched without regard to letter case; setCurrentTag below is given the field
    // name as the caller wrote it.
    for (const dbf::TagDef &tag : t.tags())
        hasTag = hasTag || tag.name.compare(field, Qt::CaseInsensitive) == 0;
    if (hasTag) {
        t.setCurrentTag(field);
        // The found row's text is compared again, so only a row holding exactly the value counts,
        // not merely the key the search landed on.
        if (t.findKey({value}) && t.text(field) == value)
            found = t.text(result);
    } else {
        // With no tag the table is read in natural order, and the first matching row wins.
        t.setCurrentTag(QString());
        for (t.first(); !t.eof() && !found; t.next())
            if (t.text(field) == value)
                found = t.text(result);
    }
    t.setCurrentTag(previousTag);
    // An empty bookmark (no current row before the call) is not returned to.
    if (previous)
        t.gotoBookmark(previous);
    return found;
}

std::optional<int> positionOf(const QStringList &names, const QString &name)
{
    const int i = names.indexOf(name);
    if (i < 0)
        return std::nullopt;
    // 1-based to match STATTYPE and PRIORITY: names {"Open", "Closed"} with "Closed" give 2.
    return i + 1;
}

} // namespace

QueueSettings QueueSettings::load(const QString &iniPath, const QStringList &statusNames,
                                  const QStringList &priorityNames)
{
    const ini::IniFile f(iniPath);
    QueueSettings s;
    const QDate today = qmk::CurrentDate();
    // A missing key defaults to today written in the short date format, so the parse below
    // succeeds for it.
    const QString date = Ws::QueueFUDate.read(f, qmk::DateFormat::formatDate(today));
    s.fuDate = qmk::DateFormat::parseDate(date);
    // A stored date that no longer parses gives today rather than an invalid date in the filter.
    if (!s.fuDate.isValid())
        s.fuDate = today;
    s.balance = Ws::QueueBalance.read(f);
    s.allUsers = Ws::QueueAllUsers.read(f);
    s.usersFilter = Ws::QueueUsersFilter.read(f);
    s.allCarriers = Ws::QueueAllCarriers.read(f);
    s.carriersFilter = Ws::QueueCarriersFilter.read(f);
    s.allStatus = Ws::QueueAllStatus.read(f);
    // An empty name list gives an empty default text instead of failing.
    s.statusFilter = Ws::QueueStatusFilter.read(f, statusNames.value(0));
    s.allPriority = Ws::QueueAllPriority.read(f);
    s.pLevelFilter = Ws::QueuePLevelFilter.read(f, priorityNames.value(0));
    s.allDenial = Ws::QueueAllDenial.read(f);
    s.denialFilter = Ws::QueueDenialFilter.read(f);
    s.displayQueue = Ws::QueueDisplay.read(f);
    return s;
}

void QueueSettings::save(const QString &iniPath) const
{
    ini::IniFile::update(iniPath, [this](ini::IniFile &f) {
        Ws::QueueFUDate.write(f, qmk::DateFormat::formatDate(fuDate));
        Ws::QueueBalance.write(f, balance);
        Ws::QueueAllUsers.write(f, allUsers);
        Ws::QueueUsersFilter.write(f, usersFilter);
        Ws::QueueAllCarriers.write(f, allCarriers);
        Ws::QueueCarriersFilter.write(f, carriersFilter);
        Ws::QueueAllStatus.write(f, allStatus);
        Ws::QueueStatusFilter.write(f, statusFilter);
        Ws::QueueAllPriority.write(f, allPriority);
        Ws::QueuePLevelFilter.write(f, pLevelFilter);
        Ws::QueueAllDenial.write(f, allDenial);
        Ws::QueueDenialFilter.write(f, denialFilter);
        Ws::QueueDisplay.write(f, displayQueue);
    });
}

QString QueueFilter::quote(const QString &text)
{
    QString q = text;
    // "O'Brien" becomes 'O''Brien', so a typed quote cannot end the literal early.
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString QueueFilter::amount(const QString &balance)
{
    // What is left of a text such as "1.2.3" or "-." is no amount: it counts as no balance at
    // all rather than stopping the queue.
    static const QRegularExpression plain(QStringLiteral("^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString a = qmk::ParseAmount(balance);
    // Only a plain signed decimal passes: "1250.00" or "-.5" stay, while "1.2.3" gives "0", which
    // matches every balance.
    return plain.match(a).hasMatch() ? a : QStringLiteral("0");
}

QString QueueFilter::filterText(const QueueChoices &c)
{
    // No follow-up date means accounts due before today.
    const QDate before = c.before.isValid() ? c.before : qmk::CurrentDate();
    QString f = QStringLiteral("FUDATE < ") + quote(qmk::DateFormat::formatDate(before))
        + QStringLiteral(" AND TOTALCHGS >= ") + quote(amount(c.balance));
    // Each optional part adds its clause only when it resolved; the numbers are quoted like the
    // texts.
    if (c.userNo)
        f += QStringLiteral(" AND USER = ") + quote(*c.userNo);
    if (c.carrier)
        f += QStringLiteral(" AND POLICY1CAR = ") + quote(*c.carrier);
    if (c.status)
        f += QStringLiteral(" AND STATTYPE = ") + quote(QString::number(*c.status));
    if (c.priority)
        f += QStringLiteral(" AND PRIORITY = ") + quote(QString::number(*c.priority));
    if (c.denialNo)
        f += QStringLiteral(" AND DENIALTYPE = ") + quote(QString::number(*c.denialNo));
    return f;
}

QueueChoices QueueFilter::resolve(const QueueSettings &s, dbf::Table &users, dbf::Table &carriers,
                                  const QStringList &statusNames, const QStringList &priorityNames,
                                  dbf::Table &denialTypes)
{
    QueueChoices c;
    c.before = s.fuDate;
    c.balance = s.balance;
    if (!s.allUsers)
        c.userNo = lookUp(users, QStringLiteral("EMPNAME"), s.usersFilter, QStringLiteral("EMPMSNUM"));
    if (!s.allCarriers)
        c.carrier = lookUp(carriers, QStringLiteral("NAME"), s.carriersFilter, QStringLiteral("CARRIER"));
    if (!s.allStatus)
        c.status = positionOf(statusNames, s.statusFilter);
    if (!s.allPriority)
        c.priority = positionOf(priorityNames, s.pLevelFilter);
    if (!s.allDenial) {
        const auto no =
            lookUp(denialTypes, QStringLiteral("DENIALDESC"), s.denialFilter, QStringLiteral("DENIALNO"));
        if (no)
            c.denialNo = no->trimmed().toInt();
    }
    return c;
}

void QueueFilter::apply(dbf::Table &accounts, const QueueChoices &choices)
{
    // The filter is switched off while its text is replaced and switched on again afterwards; the
    // parser passed in reads the quoted dates in the workstation's short date format.
    accounts.setFiltered(false);
    accounts.setFilter(filterText(choices), [](const QString &text) { return qmk::DateFormat::parseDate(text); });
    accounts.setFiltered(true);
}

} // namespace accounts
