/*
 * Reads claims from the practice system's tables, starting at a given claim number, and appends
 * one group account for each claim that qualifies. openTables must succeed before
 * ImportPracticeClaims, which dereferences the six optionals. For each claim, helpers gather
 * charges, dates and procedures from the transactions, the insured party and policies from cases
 * and patients, the physician from providers, and carrier codes from the claim. They fill a
 * ClaimAccount that appendAccount writes and posts. Money stays in integer ten-thousandths and
 * dates stay day numbers until written.
 */
#include "exchange/PracticeClaimImport.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/TextRoutines.h"
#include "exchange/ImportGroupTables.h"
#include "exchange/ImportRecordWriter.h"
#include "platform/practice/PracticeError.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <climits>

namespace exchange {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Dates of service are compared as day numbers, an empty date being day 0 (30 December 1899),
// as the practice system hands them over.
const QDate DayZero(1899, 12, 30);

// An invalid date maps to 0, the same value servicesOf uses to mean a bound that is not yet set.
qint64 dayNumber(const QDate &date)
{
    return date.isValid() ? DayZero.daysTo(date) : 0;
}

// Day 0 is no date at all: a claim without services or billing dates keeps those dates empty
// rather than showing 12/30/1899.
QDate fromDayNumber(qint64 day)
{
    return day == 0 ? QDate() : DayZero.addDays(day);
}

// A missing date is stored as a null field rather than as a date value.
void setDateOrEmpty(dbf::Table &table, const QString &field, const QDate &date)
{
    if (date.isValid())
        table.setDate(field, date);
    else
        table.setNull(field);
}

// Lines are joined with CR LF, and Street 2 is included only when it is not blank, for example "1
// Main St\r\nTown, ST  12345".
QString joinedAddress(const practice::Table &t)
{
    QString address = t.asText("Street 1") + CrLf;
    const QString street2 = t.asText("Street 2");
    if (!street2.trimmed().isEmpty())
        address += street2 + CrLf;
    return address + t.asText("City") + QStringLiteral(", ") + t.asText("State") + QStringLiteral("  ")
        + t.asText("Zip Code");
}

void run(const std::function<void()> &f)
{
    if (f)
        f();
}

// Removes trailing slashes but keeps a lone "/"; "/data//" becomes "/data".
QString trimmedFolder(const QString &folder)
{
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

// The charges, dates of service and procedures of a claim's transactions.
struct ClaimServices
{
    qint64 total = 0; // ten-thousandths
    qint64 firstDay = 0, lastDay = 0;
    QString procedures;
};

// Needs trn on its claim index: findNearest goes to the first transaction at or after claimNo. The
// loop stops at the first one for another claim or another chart. Amounts add up in
// ten-thousandths, and COMMENT lines add no procedure code.
ClaimServices servicesOf(practice::Table &trn, qint64 claimNo, const QString &chart)
{
    ClaimServices s;
    if (trn.findNearest({claimNo})) {
        for (; !trn.eof() && trn.asInteger("Claim Number") == claimNo && trn.asText("Chart Number") == chart;
             trn.next()) {
            s.total += trn.asMoney("Amount");
            const QString code = trn.asText("Procedure Code");
            if (code.trimmed() != QLatin1String("COMMENT"))
                s.procedures += code + QLatin1Char(',');
            const qint64 from = dayNumber(trn.asDate("Date From"));
            const qint64 to = dayNumber(trn.asDate("Date To"));
            // 0 means unset, so the first transaction's dates seed both bounds.
            if (s.firstDay == 0 || from < s.firstDay)
                s.firstDay = from;
            if (s.lastDay == 0 || to > s.lastDay)
                s.lastDay = to;
        }
    }
    // Drops the comma after the last code, so "A1,B2," becomes "A1,B2".
    if (s.procedures.endsWith(QLatin1Char(',')))
        s.procedures.chop(1);
    return s;
}

// The claim's case: the insured party, by name where the patients table holds them, and the
// policy numbers.
struct ClaimCase
{
    QString responsible;
    std::array<QString, 3> policies;
};

// The case is found by chart and case number. The insured code is replaced by the person's name
// only when the patients table finds it; otherwise the raw code stays. A hit moves the patients
// table's cursor.
ClaimCase caseOf(practice::Table &cases, practice::Table &patients, const QString &chart, qint64 caseNumber)
{
    ClaimCase c;
    if (cases.findKey({chart, caseNumber})) {
        c.responsible = cases.asText("Insured #1");
        for (int p = 0; p < 3; ++p)
            c.policies[size_t(p)] = cases.asText(QStringLiteral("Policy Number #%1").arg(p + 1));
        if (!c.responsible.isEmpty() && patients.findKey({c.responsible}))
            c.responsible = patients.asText("First Name") + QLatin1Char(' ') + patients.asText("Middle Initial")
                + QLatin1Char(' ') + patients.asText("Last Name");
    }
    return c;
}

// Restores the caller's tag after the lookup but does not return to the found row.
bool accountExists(dbf::Table &accounts, const QString &accountNumber)
{
    const QString previousTag = accounts.currentTag();
    accounts.setCurrentTag(QStringLiteral("ACTNUMBER"));
    const bool exists = ImportRecordWriter::findExact(accounts, QStringLiteral("ACTNUMBER"), accountNumber);
    accounts.setCurrentTag(previousTag);
    return exists;
}

// The patient's assigned provider, by name where the providers table holds them.
QString physicianOf(practice::Table &patients, practice::Table &providers)
{
    QString physician = patients.asText("Assigned Provider");
    if (!physician.isEmpty() && providers.findKey({physician}))
        physician = providers.asText("Last Name") + QStringLiteral(", ") + providers.asText("First Name")
            + QLatin1Char(' ') + providers.asText("Middle Initial");
    return physician;
}

// The claim's three carrier codes; a carrier the group's carriers table lacks is added from the
// practice system's carriers.
std::array<QString, 3> addCarriersOf(const practice::Table &claims, practice::Table &carriers, dbf::Table &tc)
{
    std::array<QString, 3> codes;
    for (int c = 0; c < 3; ++c) {
        const QString code = claims.asText(QStringLiteral("Insurance Carrier %1").arg(c + 1));
        codes[size_t(c)] = code;
        if (code.isEmpty() || !tc.isOpen())
            continue;
        if (ImportRecordWriter::findExact(tc, QStringLiteral("CARRIER"), code))
            continue;
        if (!carriers.findKey({code}))
            continue;
        tc.append();
        ImportRecordWriter::assignText(tc, QStringLiteral("CARRIER"), code);
        ImportRecordWriter::assignText(tc, QStringLiteral("NAME"), carriers.asText("Name"));
        tc.setMemo(QStringLiteral("ADDRESS"), joinedAddress(carriers));
        ImportRecordWriter::assignText(tc, QStringLiteral("PHONE"), carriers.asText("Phone"));
        ImportRecordWriter::assignText(tc, QStringLiteral("FAX"), carriers.asText("Fax"));
        ImportRecordWriter::assignText(tc, QStringLiteral("MISC5"), carriers.asText("Contact"));
        tc.post();
    }
    return codes;
}

// What one claim brings to its new account.
struct ClaimAccount
{
    QString number;
    ClaimServices services;
    ClaimCase insured;
    QString physician;
    std::array<QString, 3> carrierCodes;
};

// Builds the account name as "Last, First M", sets the account's fields and posts them. Any
// exception cancels the appended row and is rethrown, so no half-filled row stays pending.
void appendAccount(ImportGroupTables &tables, const ClaimAccount &claim, const practice::Table &claims,
                   const practice::Table &patients)
{
    dbf::Table &accounts = tables.TblAccount;
    const QString name = patients.asText("Last Name") + QStringLiteral(", ") + patients.asText("First Name")
        + QLatin1Char(' ') + patients.asText("Middle Initial");
    accounts.append();
    try {
        const auto set = [&accounts](const char *field, const QString &value) {
            ImportRecordWriter::assignText(accounts, QLatin1String(field), value);
        };
        set("ACTNUMBER", claim.number);
        set("ACTNAME", name);
        set("PATNAME", name);
        accounts.setMemo(QStringLiteral("PATADDRESS"), joinedAddress(patients));
        set("PATPHONE", patients.asText("Phone 1"));
        // Ten-thousandths become currency, so 1234500 is stored as 123.45.
        accounts.setNumber(QStringLiteral("TOTALCHGS"), double(claim.services.total) / 10000.0);
        setDateOrEmpty(accounts, QStringLiteral("ADMITDATE"), fromDayNumber(claim.services.firstDay));
        setDateOrEmpty(accounts, QStringLiteral("DISCGDATE"), fromDayNumber(claim.services.lastDay));
        set("PROCCODE", claim.services.procedures);
        set("RESPPARTY", claim.insured.responsible);
        set("DISCGDIAG", claims.asText("Diagnosis Code 1"));
        set("ATTENDPHY", claim.physician);
        for (int p = 0; p < 3; ++p) {
            set(QStringLiteral("POLICY%1").arg(p + 1).toLatin1().constData(), claim.insured.policies[size_t(p)]);
            set(QStringLiteral("POLICY%1CAR").arg(p + 1).toLatin1().constData(), claim.carrierCodes[size_t(p)]);
            const QDate billed = claims.asDate(QStringLiteral("Initial Billing Date %1").arg(p + 1));
            // The round trip through a day number turns an invalid date, or one equal to day zero,
            // into an empty field.
            setDateOrEmpty(accounts, QStringLiteral("POLICY%1DAT").arg(p + 1), fromDayNumber(dayNumber(billed)));
        }
        accounts.setNumber(QStringLiteral("MISCNUM1"), 0);
        accounts.setNumber(QStringLiteral("MISCNUM2"), 0);
        accounts.setBoolean(QStringLiteral("MISCBOOL"), false);
        accounts.setBoolean(QStringLiteral("EXPORTED"), false);
        accounts.setDate(QStringLiteral("FUDATE"), qmk::Clock::today());
        accounts.setDate(QStringLiteral("PLACEDATE"), qmk::Clock::today());
        set("USER", QStringLiteral("000"));
        accounts.setInteger(QStringLiteral("STATTYPE"), 1);
        accounts.setInteger(QStringLiteral("PRIORITY"), 1);
        accounts.setInteger(QStringLiteral("DENIALTYPE"), 1);
        tables.postAndFlush(accounts);
    } catch (...) {
        accounts.cancel();
        throw;
    }
}

} // namespace

QStringList PracticeClaimImport::requiredFiles()
{
    return {QStringLiteral("MWPAT.ADT"), QStringLiteral("MWCLA.ADT"), QStringLiteral("MWINS.ADT"),
            QStringLiteral("MWPHY.ADT"), QStringLiteral("MWTRN.ADT"), QStringLiteral("MWCAS.ADT")};
}

QString PracticeClaimImport::checkFolder(const QString &folder)
{
    // Only the last missing file in requiredFiles order is named.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QStringLiteral("Invalid folder - ") + folder;
    QString missing;
    for (const QString &file : requiredFiles()) {
        if (practice::Table::locate(folder, file).isEmpty())
            missing = file;
    }
    if (!missing.isEmpty())
        return QStringLiteral("A Medisoft data file is missing - ") + trimmedFolder(folder) + QLatin1Char('/')
            + missing;
    return QString();
}

// Opens each table and sets its index; transactions use IDXCLAIM, which servicesOf's findNearest
// by claim number relies on. On failure, tables opened earlier in the list stay open.
bool PracticeClaimImport::openTables(const QString &folder, QString *failedFile, QString *reason)
{
    const struct
    {
        std::optional<practice::Table> *table;
        const char *file;
        const char *index;
    } order[] = {
        {&mClaims, "MWCLA.ADT", "PRIMARY"},    {&mTransactions, "MWTRN.ADT", "IDXCLAIM"},
        {&mPatients, "MWPAT.ADT", "PRIMARY"},  {&mCarriers, "MWINS.ADT", "PRIMARY"},
        {&mProviders, "MWPHY.ADT", "PRIMARY"}, {&mCases, "MWCAS.ADT", "PRIMARY"},
    };
    for (const auto &o : order) {
        try {
            o.table->emplace(practice::Table::open(folder, QLatin1String(o.file)));
            (*o.table)->setIndex(QLatin1String(o.index));
        } catch (const practice::PracticeError &e) {
            if (failedFile)
                *failedFile = QLatin1String(o.file);
            if (reason)
                *reason = e.message();
            return false;
        }
    }
    return true;
}

void PracticeClaimImport::ImportPracticeClaims(ImportGroupTables &tables, const QString &startText,
                                               int &lastClaimNumber, const Hooks &hooks)
{
    practice::Table &claims = *mClaims;
    practice::Table &patients = *mPatients;

    if (hooks.status)
        hooks.status(QStringLiteral("Importing Records..."));
    claims.last();
    // The highest claim number comes from the last record in PRIMARY order; an empty table gives
    // 0.
    const qint64 highest = claims.eof() ? 0 : claims.asInteger("Claim Number");
    claims.first();

    // A start of 1 or more begins there, so "100" gives lastClaimNumber 99. A start of 0 or less
    // is kept as it is. The progress maximum is highest minus that, clamped at 0.
    const int start = qmk::TextToInt(qmk::ParseAmount(startText));
    lastClaimNumber = start >= 1 ? start - 1 : start;
    if (hooks.progressMaximum)
        hooks.progressMaximum(int(std::clamp<qint64>(highest - lastClaimNumber, 0, INT_MAX)));

    // Begins at the first claim numbered at or after the start.
    claims.findNearest({qint64(lastClaimNumber) + 1});
    for (; !claims.eof(); claims.next()) {
        if (hooks.cancelled && hooks.cancelled())
            break;
        if (hooks.progressStep)
            hooks.progressStep();
        run(hooks.processEvents);
        const qint64 claimNo = claims.asInteger("Claim Number");
        // Updated before any skip or failure, so the caller always sees the claim last visited.
        lastClaimNumber = int(std::clamp<qint64>(claimNo, INT_MIN, INT_MAX));

        const QString status = claims.asText("Claim Status 1");
        // Only claims whose status is "3" or "4" become accounts.
        if (status != QLatin1String("3") && status != QLatin1String("4"))
            continue;
        const QString chart = claims.asText("Chart Number");
        ClaimAccount claim;
        claim.services = servicesOf(*mTransactions, claimNo, chart);
        // caseOf can move the patients table to the insured party, so it runs before the lookup by
        // chart below, which puts the cursor back on the claim's patient.
        claim.insured = caseOf(*mCases, patients, chart, claims.asInteger("Case Number"));

        if (!patients.findKey({chart}))
            continue;
        claim.number = patients.asText("Chart Number") + QLatin1Char(':') + QString::number(claimNo);
        // A claim whose account already exists is skipped, not updated.
        if (accountExists(tables.TblAccount, claim.number))
            continue;
        claim.physician = physicianOf(patients, *mProviders);
        // Carrier rows are posted before the account, so they stay even if appendAccount then
        // fails.
        claim.carrierCodes = addCarriersOf(claims, *mCarriers, tables.TblCarriers);
        appendAccount(tables, claim, claims, patients);
    }
}

} // namespace exchange
