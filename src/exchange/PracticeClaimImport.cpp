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
#include <climits>

namespace exchange {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Dates of service are compared as day numbers, an empty date being day 0 (30 December 1899),
// as the practice system hands them over.
const QDate DayZero(1899, 12, 30);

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

void setDateOrEmpty(dbf::Table &table, const QString &field, const QDate &date)
{
    if (date.isValid())
        table.setDate(field, date);
    else
        table.setNull(field);
}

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

QString trimmedFolder(const QString &folder)
{
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

} // namespace

QStringList PracticeClaimImport::requiredFiles()
{
    return {QStringLiteral("MWPAT.ADT"), QStringLiteral("MWCLA.ADT"), QStringLiteral("MWINS.ADT"),
            QStringLiteral("MWPHY.ADT"), QStringLiteral("MWTRN.ADT"), QStringLiteral("MWCAS.ADT")};
}

QString PracticeClaimImport::checkFolder(const QString &folder)
{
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
    practice::Table &trn = *mTransactions;
    practice::Table &patients = *mPatients;
    practice::Table &carriers = *mCarriers;
    practice::Table &providers = *mProviders;
    practice::Table &cases = *mCases;
    dbf::Table &accounts = tables.TblAccount;

    if (hooks.status)
        hooks.status(QStringLiteral("Importing Records..."));
    claims.last();
    const qint64 highest = claims.eof() ? 0 : claims.asInteger("Claim Number");
    claims.first();

    const int start = qmk::TextToInt(qmk::ParseAmount(startText));
    lastClaimNumber = start >= 1 ? start - 1 : start;
    if (hooks.progressMaximum)
        hooks.progressMaximum(int(std::clamp<qint64>(highest - lastClaimNumber, 0, INT_MAX)));

    claims.findNearest({qint64(lastClaimNumber) + 1});
    for (; !claims.eof(); claims.next()) {
        if (hooks.cancelled && hooks.cancelled())
            break;
        if (hooks.progressStep)
            hooks.progressStep();
        run(hooks.processEvents);
        const qint64 claimNo = claims.asInteger("Claim Number");
        lastClaimNumber = int(std::clamp<qint64>(claimNo, INT_MIN, INT_MAX));

        const QString status = claims.asText("Claim Status 1");
        if (status != QLatin1String("3") && status != QLatin1String("4"))
            continue;
        const QString chart = claims.asText("Chart Number");

        // The charges, dates of service and procedures of the claim's transactions.
        qint64 total = 0; // ten-thousandths
        qint64 firstDay = 0, lastDay = 0;
        QString procedures;
        if (trn.findNearest({claimNo})) {
            for (; !trn.eof() && trn.asInteger("Claim Number") == claimNo && trn.asText("Chart Number") == chart;
                 trn.next()) {
                total += trn.asMoney("Amount");
                const QString code = trn.asText("Procedure Code");
                if (code.trimmed() != QLatin1String("COMMENT"))
                    procedures += code + QLatin1Char(',');
                const qint64 from = dayNumber(trn.asDate("Date From"));
                const qint64 to = dayNumber(trn.asDate("Date To"));
                if (firstDay == 0 || from < firstDay)
                    firstDay = from;
                if (lastDay == 0 || to > lastDay)
                    lastDay = to;
            }
        }
        if (procedures.endsWith(QLatin1Char(',')))
            procedures.chop(1);

        // The case: the insured party and the policy numbers.
        QString responsible;
        QString policies[3];
        if (cases.findKey({chart, claims.asInteger("Case Number")})) {
            responsible = cases.asText("Insured #1");
            for (int p = 0; p < 3; ++p)
                policies[p] = cases.asText(QStringLiteral("Policy Number #%1").arg(p + 1));
            if (!responsible.isEmpty() && patients.findKey({responsible}))
                responsible = patients.asText("First Name") + QLatin1Char(' ') + patients.asText("Middle Initial")
                    + QLatin1Char(' ') + patients.asText("Last Name");
        }

        if (!patients.findKey({chart}))
            continue;
        const QString accountNumber =
            patients.asText("Chart Number") + QLatin1Char(':') + QString::number(claimNo);
        {
            const QString previousTag = accounts.currentTag();
            accounts.setCurrentTag(QStringLiteral("ACTNUMBER"));
            const bool exists =
                ImportRecordWriter::findExact(accounts, QStringLiteral("ACTNUMBER"), accountNumber);
            accounts.setCurrentTag(previousTag);
            if (exists)
                continue;
        }

        QString physician = patients.asText("Assigned Provider");
        if (!physician.isEmpty() && providers.findKey({physician}))
            physician = providers.asText("Last Name") + QStringLiteral(", ") + providers.asText("First Name")
                + QLatin1Char(' ') + providers.asText("Middle Initial");

        QString carrierCodes[3];
        for (int c = 0; c < 3; ++c) {
            const QString code = claims.asText(QStringLiteral("Insurance Carrier %1").arg(c + 1));
            carrierCodes[c] = code;
            if (code.isEmpty() || !tables.TblCarriers.isOpen())
                continue;
            if (ImportRecordWriter::findExact(tables.TblCarriers, QStringLiteral("CARRIER"), code))
                continue;
            if (!carriers.findKey({code}))
                continue;
            dbf::Table &tc = tables.TblCarriers;
            tc.append();
            ImportRecordWriter::assignText(tc, QStringLiteral("CARRIER"), code);
            ImportRecordWriter::assignText(tc, QStringLiteral("NAME"), carriers.asText("Name"));
            tc.setMemo(QStringLiteral("ADDRESS"), joinedAddress(carriers));
            ImportRecordWriter::assignText(tc, QStringLiteral("PHONE"), carriers.asText("Phone"));
            ImportRecordWriter::assignText(tc, QStringLiteral("FAX"), carriers.asText("Fax"));
            ImportRecordWriter::assignText(tc, QStringLiteral("MISC5"), carriers.asText("Contact"));
            tc.post();
        }

        const QString name = patients.asText("Last Name") + QStringLiteral(", ") + patients.asText("First Name")
            + QLatin1Char(' ') + patients.asText("Middle Initial");
        accounts.append();
        try {
            const auto set = [&accounts](const char *field, const QString &value) {
                ImportRecordWriter::assignText(accounts, QLatin1String(field), value);
            };
            set("ACTNUMBER", accountNumber);
            set("ACTNAME", name);
            set("PATNAME", name);
            accounts.setMemo(QStringLiteral("PATADDRESS"), joinedAddress(patients));
            set("PATPHONE", patients.asText("Phone 1"));
            accounts.setNumber(QStringLiteral("TOTALCHGS"), double(total) / 10000.0);
            setDateOrEmpty(accounts, QStringLiteral("ADMITDATE"), fromDayNumber(firstDay));
            setDateOrEmpty(accounts, QStringLiteral("DISCGDATE"), fromDayNumber(lastDay));
            set("PROCCODE", procedures);
            set("RESPPARTY", responsible);
            set("DISCGDIAG", claims.asText("Diagnosis Code 1"));
            set("ATTENDPHY", physician);
            for (int p = 0; p < 3; ++p) {
                set(QStringLiteral("POLICY%1").arg(p + 1).toLatin1().constData(), policies[p]);
                set(QStringLiteral("POLICY%1CAR").arg(p + 1).toLatin1().constData(), carrierCodes[p]);
                const QDate billed = claims.asDate(QStringLiteral("Initial Billing Date %1").arg(p + 1));
                setDateOrEmpty(accounts, QStringLiteral("POLICY%1DAT").arg(p + 1),
                               fromDayNumber(dayNumber(billed)));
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
}

} // namespace exchange
