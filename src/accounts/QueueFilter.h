#pragma once

#include "core/WorkstationSettings.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace dbf {
class Table;
}

namespace accounts {

// The follow-up queue's choices as the workstation keeps them in QMK.INI [Queue]: the texts
// shown in the Filters tab, each "all" choice, and whether the queue opens with a group. Each
// starts as its key's default.
struct QueueSettings
{
    using Ws = qmk::WorkstationSettings;

    QDate fuDate;
    QString balance = Ws::QueueBalance.missingValue(); // as typed
    bool allUsers = Ws::QueueAllUsers.missingValue();
    QString usersFilter = Ws::QueueUsersFilter.missingValue();
    bool allCarriers = Ws::QueueAllCarriers.missingValue();
    QString carriersFilter;
    bool allStatus = Ws::QueueAllStatus.missingValue();
    QString statusFilter;
    bool allPriority = Ws::QueueAllPriority.missingValue();
    QString pLevelFilter;
    bool allDenial = Ws::QueueAllDenial.missingValue();
    QString denialFilter;
    bool displayQueue = Ws::QueueDisplay.missingValue();

    // Missing keys take their defaults: today, the first status and priority names. A stored
    // follow-up date that no longer reads as a date also gives today, so the queue still opens.
    static QueueSettings load(const QString &iniPath, const QStringList &statusNames,
                              const QStringList &priorityNames);
    void save(const QString &iniPath) const;
};

// What the queue filters on, resolved to the values stored in an account row.
struct QueueChoices
{
    QDate before = {};                             // FUDATE before this day
    QString balance = {};                          // TOTALCHGS at least this amount, as typed ("$1,250.00")
    std::optional<QString> userNo = std::nullopt;  // USER (EMPMSNUM)
    std::optional<QString> carrier = std::nullopt; // POLICY1CAR (CARRIER key)
    std::optional<int> status = std::nullopt;      // STATTYPE, 1-based
    std::optional<int> priority = std::nullopt;    // PRIORITY, 1-based
    std::optional<int> denialNo = std::nullopt;    // DENIALTYPE (DENIALNO)
};

// The queue's record filter: the accounts of the open group that are due, built so that no
// text a user typed or stored can change what the filter does.
class QueueFilter
{
public:
    // x in single quotes with every single quote inside doubled.
    static QString quote(const QString &text);
    // The amount of a balance text as plain decimal text ("$1,250.00" gives "1250.00", "(500)"
    // gives "-500"); "0" for a text that holds no amount.
    static QString amount(const QString &balance);
    // "FUDATE < '3/15/2003' AND TOTALCHGS >= '1250.00' AND USER = '001'" and so on; the date in
    // the workstation's short date format.
    static QString filterText(const QueueChoices &choices);

    // The settings' shown texts resolved against the lists they were chosen from: the user by
    // EMPNAME, the carrier by NAME (the first carrier of that name in name order), the status and
    // priority by name, the denial type by DENIALDESC. A "Show only" text that is no longer in
    // its list leaves that part out rather than emptying the queue.
    static QueueChoices resolve(const QueueSettings &settings, dbf::Table &users, dbf::Table &carriers,
                                const QStringList &statusNames, const QStringList &priorityNames,
                                dbf::Table &denialTypes);

    // Switches the accounts cursor's filter to the choices (dates read in the short format).
    static void apply(dbf::Table &accounts, const QueueChoices &choices);
};

} // namespace accounts
