#include "exchange/ImportRecordWriter.h"

#include "core/DateFormat.h"
#include "exchange/ExchangeText.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/Table.h"

#include <cmath>
#include <functional>

namespace exchange {

namespace {

const QString CrLf = QStringLiteral("\r\n");

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Lines trimmed, blank ones left out, a line break between two lines and none after the last:
// an address read back from an export is the address that was exported.
QString joinTrimmed(const QString (&lines)[3])
{
    QStringList kept;
    for (const QString &line : lines)
        if (!isBlank(line))
            kept << line.trimmed();
    return kept.join(CrLf);
}

// The keys of the carriers whose NAME is name, in key order. An export file names a policy's
// carrier by its name: read back, it is the same carrier, not a new one keyed by the name.
QStringList carrierKeysByName(dbf::Table &carriers, const QString &name, CarrierNames *names)
{
    const auto readAll = [&carriers](const std::function<void(const QString &, const QString &)> &take) {
        for (carriers.first(); !carriers.eof(); carriers.next())
            take(carriers.text(QStringLiteral("NAME")), carriers.text(QStringLiteral("CARRIER")));
    };
    if (!names) {
        QStringList keys;
        readAll([&](const QString &carrierName, const QString &key) {
            if (carrierName == name)
                keys << key;
        });
        return keys;
    }
    if (!names->loaded) {
        readAll(
            [names](const QString &carrierName, const QString &key) { names->keysByName[carrierName] << key; });
        names->loaded = true;
    }
    return names->keysByName.value(name);
}

// Lines as they are, only empty ones left out.
QString joinAsIs(const QString (&lines)[3])
{
    QString out;
    for (int i = 0; i < 3; ++i) {
        if (lines[i].isEmpty())
            continue;
        out += lines[i];
        if (i < 2)
            out += CrLf;
    }
    return out;
}

bool emptyOrZero(const dbf::Table &t, const QString &field)
{
    return t.isNull(field) || t.integer(field) == 0;
}

} // namespace

bool ImportRecordWriter::findExact(dbf::Table &table, const QString &field, const QString &key)
{
    // The tag's search also finds longer keys that begin with this one: compare each whole.
    QString wanted = key;
    while (!wanted.isEmpty() && wanted.back().isSpace())
        wanted.chop(1);
    table.findNearest({wanted});
    for (; !table.eof(); table.next()) {
        const QString found = table.text(field);
        if (found == wanted)
            return true;
        if (wanted.isEmpty() || !found.startsWith(wanted))
            return false;
    }
    return false;
}

void ImportRecordWriter::ReadRecordFields(const QString &line, int pass, const ImportRows &rows)
{
    if (pass == 1)
        mHolders.accountNumber.clear();
    else
        mProblems.clear();
    const ImportLabels::Database db = mParser.layout().database;
    for (const ImportLineParser::Value &v : mParser.values(line)) {
        ImportLabels::Target target;
        const bool direct = ImportLineParser::MapFieldLabel(v.label, db, target, v.text, mHolders);
        if (pass == 2 && target.kind != ImportLabels::Kind::Blank) {
            const QString unheld = ExchangeText::firstUnheld(v.text);
            if (!unheld.isEmpty())
                mProblems << QStringLiteral("%1 holds the character %2, which the tables cannot keep.")
                                 .arg(v.label, ExchangeText::describe(unheld));
        }
        if (!direct)
            continue;
        if (pass == 1) {
            if ((target.kind == ImportLabels::Kind::Account || target.kind == ImportLabels::Kind::Note)
                && target.field.compare(QLatin1String("ACTNUMBER"), Qt::CaseInsensitive) == 0)
                mHolders.accountNumber = v.text.left(80);
            continue;
        }
        dbf::Table *row = target.kind == ImportLabels::Kind::Account ? rows.account
            : target.kind == ImportLabels::Kind::UserField           ? rows.fields
                                                                     : rows.note;
        if (!row)
            continue;
        QString text = v.text;
        // Blanks that fill a fixed column out are not part of its value (a memo would keep them).
        if (mParser.layout().fixedLength) {
            qsizetype n = text.size();
            while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
                --n;
            text.truncate(n);
        }
        if (target.kind == ImportLabels::Kind::Note && target.field == QLatin1String("NOTE"))
            text += CrLf;
        if (assign(*row, target.field, text) == Assigned::BadValue)
            mProblems << QStringLiteral("'%1' is not a valid value for %2.").arg(v.text.trimmed(), v.label);
    }
    if (pass == 2 && mProblems.isEmpty() && db == ImportLabels::Database::Accounts && rows.account) {
        try {
            completeAccount(*rows.account, mHolders, rows.carriers, rows.currentUserNo, rows.carrierNames);
        } catch (const ConversionError &e) {
            mProblems << e.message();
        }
    }
}

bool ImportRecordWriter::assignText(dbf::Table &table, const QString &field, const QString &value)
{
    return assign(table, field, value) == Assigned::Done;
}

ImportRecordWriter::Assigned ImportRecordWriter::assign(dbf::Table &table, const QString &field,
                                                        const QString &value)
{
    constexpr Assigned Done = Assigned::Done;
    constexpr Assigned BadValue = Assigned::BadValue;
    const int index = table.fieldIndex(field);
    if (index < 0)
        return Assigned::NoField;
    const dbf::FieldDef def = table.fields().at(index);
    const QString name = def.name;
    const QString trimmed = value.trimmed();
    try {
        switch (def.type) {
        case dbf::FieldType::Character: table.setText(name, value.left(def.length)); return Done;
        case dbf::FieldType::Memo: table.setMemo(name, value); return Done;
        case dbf::FieldType::Numeric: {
            if (trimmed.isEmpty()) {
                table.setNull(name);
                return Done;
            }
            bool ok = false;
            // A value wider than the field does not convert.
            const auto fits = [&def](double d) {
                return QString::number(d, 'f', def.decimals).size() <= def.length;
            };
            if (def.decimals == 0) {
                const qlonglong n = trimmed.toLongLong(&ok);
                if (!ok || !fits(double(n)))
                    return BadValue;
                table.setNumber(name, double(n));
            } else {
                const double d = trimmed.toDouble(&ok);
                if (!ok || !std::isfinite(d) || !fits(d))
                    return BadValue;
                table.setNumber(name, d);
            }
            return Done;
        }
        case dbf::FieldType::Date: {
            if (trimmed.isEmpty()) {
                table.setNull(name);
                return Done;
            }
            const QDate d = qmk::DateFormat::parseDate(trimmed);
            if (!d.isValid())
                return BadValue;
            table.setDate(name, d);
            return Done;
        }
        case dbf::FieldType::Logical:
            if (trimmed.isEmpty()) {
                table.setNull(name);
                return Done;
            }
            if (QStringLiteral("True").startsWith(trimmed, Qt::CaseInsensitive)) {
                table.setBoolean(name, true);
                return Done;
            }
            if (QStringLiteral("False").startsWith(trimmed, Qt::CaseInsensitive)) {
                table.setBoolean(name, false);
                return Done;
            }
            return BadValue;
        }
    } catch (const dbf::DbfError &) {
        // A number too wide for its field does not convert either; the field keeps its value.
        return BadValue;
    }
    return BadValue;
}

void ImportRecordWriter::completeAccount(dbf::Table &account, const ImportHolders &h, dbf::Table *carriers,
                                         const QString &currentUserNo, CarrierNames *carrierNames)
{
    // 1. Total charges, also emptied when the set has no such value.
    if (h.totalCharges.isEmpty()) {
        account.setNull(QStringLiteral("TOTALCHGS"));
    } else {
        if (!assignText(account, QStringLiteral("TOTALCHGS"), h.totalCharges))
            throw ConversionError(
                QStringLiteral("Total Charges: '%1' is not a valid amount.").arg(h.totalCharges));
    }

    // 2. Names from first and last name.
    if (!h.firstName.isEmpty() && !h.lastName.isEmpty() && account.text(QStringLiteral("ACTNAME")).isEmpty()) {
        const QString name = h.firstName + QLatin1Char(' ') + h.lastName;
        assignText(account, QStringLiteral("ACTNAME"), name);
        if (account.text(QStringLiteral("PATNAME")).isEmpty())
            assignText(account, QStringLiteral("PATNAME"), name);
    }

    // 3. City, state and zip as the third address line.
    QString address[3] = {h.patientAddress[0], h.patientAddress[1], h.patientAddress[2]};
    if (!h.city.isEmpty() && !h.state.isEmpty() && !h.zip.isEmpty() && isBlank(address[2]))
        address[2] = h.city + QStringLiteral(", ") + h.state + QLatin1Char(' ') + h.zip;

    // 4. Default codes and user.
    for (const char *code : {"STATTYPE", "DENIALTYPE", "PRIORITY"}) {
        if (emptyOrZero(account, QLatin1String(code)))
            account.setInteger(QLatin1String(code), 1);
    }
    if (account.text(QStringLiteral("USER")).isEmpty())
        assignText(account, QStringLiteral("USER"), currentUserNo);

    // 5. The patient address.
    if (!address[0].isEmpty() || !address[1].isEmpty() || !address[2].isEmpty())
        account.setMemo(QStringLiteral("PATADDRESS"), joinTrimmed(address).left(255));

    // 6. Carriers of the three policies: every key is settled before any carrier is added, so a
    // line refused for one policy adds no carrier for another.
    QString keys[3];
    bool added[3] = {false, false, false};
    const bool carriersOpen = carriers && carriers->isOpen();
    for (int p = 0; p < 3; ++p) {
        keys[p] = h.carrierKey[p];
        if (keys[p].isEmpty() || !carriersOpen)
            continue;
        if (carriers->currentTag().compare(QLatin1String("CARRIER"), Qt::CaseInsensitive) != 0)
            carriers->setCurrentTag(QStringLiteral("CARRIER"));
        // A carrier is found by its key first, then by its name; only a value that is neither
        // adds a carrier.
        if (findExact(*carriers, QStringLiteral("CARRIER"), keys[p]))
            continue;
        const QStringList byName = carrierKeysByName(*carriers, keys[p], carrierNames);
        if (byName.size() > 1)
            throw ConversionError(
                QStringLiteral("Insurance Policy %1 Carrier: '%2' is the name of %3 carriers (%4); "
                               "the line does not say which one, so give the carrier's key.")
                    .arg(p + 1)
                    .arg(keys[p])
                    .arg(byName.size())
                    .arg(byName.join(QStringLiteral(", "))));
        if (byName.size() == 1)
            keys[p] = byName.first();
        else
            added[p] = true;
    }
    for (int p = 0; p < 3; ++p) {
        if (keys[p].isEmpty())
            continue;
        // Two policies naming one new carrier add it once.
        if (added[p] && !findExact(*carriers, QStringLiteral("CARRIER"), keys[p])) {
            const QString policyAddress = p == 0 ? joinTrimmed(h.policyAddress[p]) : joinAsIs(h.policyAddress[p]);
            carriers->append();
            assignText(*carriers, QStringLiteral("CARRIER"), keys[p]);
            assignText(*carriers, QStringLiteral("NAME"), h.carrierName[p]);
            carriers->setMemo(QStringLiteral("ADDRESS"), policyAddress);
            assignText(*carriers, QStringLiteral("PHONE"), h.phone[p]);
            assignText(*carriers, QStringLiteral("FAX"), h.fax[p]);
            carriers->post();
            if (carrierNames && carrierNames->loaded)
                carrierNames->keysByName[h.carrierName[p]] << keys[p];
        }
        assignText(account, QStringLiteral("POLICY%1CAR").arg(p + 1), keys[p]);
    }
}

} // namespace exchange
