#include "exchange/ImportLineParser.h"

#include "core/TextRoutines.h"
#include "exchange/ConfigSetFile.h"

#include <algorithm>

namespace exchange {

namespace {

QString rightTrimmed(const QString &text)
{
    int n = int(text.size());
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}

// Where the blanks after a closing delimiter end: a closing delimiter may be followed by blanks
// before the separator or the line's end ("Spaced" ,400). A blank that is the separator itself
// is not skipped.
qsizetype afterBlanks(const QString &text, qsizetype from, const QString &separator)
{
    qsizetype i = from;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t'))
           && !(!separator.isEmpty() && text.mid(i, separator.size()) == separator))
        ++i;
    return i;
}

// Whether a delimiter ending just before `after` closes its value.
bool closesAt(const QString &text, qsizetype after, const QString &separator)
{
    const qsizetype i = afterBlanks(text, after, separator);
    return i == text.size() || (!separator.isEmpty() && text.mid(i, separator.size()) == separator);
}

} // namespace

QList<ImportLineParser::Value> ImportLineParser::values(const QString &line) const
{
    QList<Value> out;
    QString rest = line;
    for (int n = 1; n <= mLayout.fields.size(); ++n) {
        QString value;
        if (mLayout.fixedLength) {
            const int start = FieldStartColumn(n);
            const int end = FieldEndColumn(n);
            value = end < start ? QString() : qmk::TextMid(line, start, end - start + 1);
        } else {
            bool enclosed = false;
            // A delimiter inside or at the end of a plain value is data, as a standard reader
            // reads it ('12"' is twelve inches): nothing typed is dropped.
            if (!NextDelimitedValue(rest, value, mLayout.separator, mLayout.delimiter, &enclosed))
                break;
        }
        out << Value{ConfigSetFile::itemLabel(mLayout.fields[n - 1]), value};
    }
    return out;
}

qsizetype ImportLineParser::closingDelimiter(const QString &text, qsizetype open, const QString &separator,
                                             const QString &delimiter)
{
    const qsizetype d = delimiter.size();
    if (d == 0)
        return -1;
    qsizetype i = open + d;
    for (;;) {
        const qsizetype close = text.indexOf(delimiter, i);
        if (close < 0)
            return -1;
        const qsizetype after = close + d;
        if (text.mid(after, d) == delimiter) {
            // Doubled: one delimiter inside the value.
            i = after + d;
            continue;
        }
        if (closesAt(text, after, separator))
            return close;
        // A delimiter followed by anything else is part of the value: closing there would let a
        // stray quote shift the rest of the record into the wrong fields.
        i = after;
    }
}

bool ImportLineParser::endsInsideValue(const QString &text) const
{
    if (mLayout.fixedLength || mLayout.delimiter.isEmpty())
        return false;
    const QString &d = mLayout.delimiter;
    const QString &s = mLayout.separator;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        if (text.mid(pos, d.size()) == d) {
            const qsizetype close = closingDelimiter(text, pos, s, d);
            if (close < 0)
                return true;
            pos = afterBlanks(text, close + d.size(), s) + s.size();
            continue;
        }
        if (s.isEmpty())
            return false;
        const qsizetype sep = text.indexOf(s, pos);
        if (sep < 0)
            return false;
        pos = sep + s.size();
    }
    return false;
}

ImportLineParser::Continued ImportLineParser::continuedValue(const QString &line) const
{
    const QString &d = mLayout.delimiter;
    const QString &s = mLayout.separator;
    if (mLayout.fixedLength || d.isEmpty())
        return Continued::Closed;
    qsizetype i = 0;
    for (;;) {
        const qsizetype at = line.indexOf(d, i);
        if (at < 0)
            return Continued::StillOpen;
        const qsizetype after = at + d.size();
        if (line.mid(after, d.size()) == d) {
            // Doubled: one delimiter inside the value.
            i = after + d.size();
            continue;
        }
        if (closesAt(line, after, s)) {
            const QString rest = line.mid(afterBlanks(line, after, s) + s.size());
            return endsInsideValue(rest) ? Continued::StillOpen : Continued::Closed;
        }
        if (at == 0 || (!s.isEmpty() && at >= s.size() && line.mid(at - s.size(), s.size()) == s))
            return Continued::OpensAnother;
        i = after;
    }
}

ImportLineParser::CsvReading ImportLineParser::readAsCsv(const QString &text, bool startsEnclosed) const
{
    enum class State { StartField, InField, Enclosed, DelimiterInEnclosed };
    const QString &d = mLayout.delimiter;
    const QString &s = mLayout.separator;
    const auto at = [&text](qsizetype i, const QString &what) {
        return !what.isEmpty() && QStringView(text).mid(i, what.size()) == what;
    };
    CsvReading r;
    QString value;
    State state = startsEnclosed ? State::Enclosed : State::StartField;
    bool any = startsEnclosed;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (state != State::Enclosed) {
            // Outside an enclosed value a line break ends the record and a separator the value.
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                break;
            if (at(i, s)) {
                r.values << value;
                value.clear();
                any = true;
                state = State::StartField;
                i += s.size();
                continue;
            }
        }
        switch (state) {
        case State::StartField:
            if (at(i, d)) {
                state = State::Enclosed;
                any = true;
                i += d.size();
                continue;
            }
            break;
        case State::InField: break;
        case State::Enclosed:
            if (at(i, d)) {
                state = State::DelimiterInEnclosed;
                i += d.size();
                continue;
            }
            value += c;
            ++i;
            continue;
        case State::DelimiterInEnclosed:
            if (at(i, d)) { // doubled: one delimiter in the value
                value += d;
                state = State::Enclosed;
                i += d.size();
                continue;
            }
            break;
        }
        value += c;
        any = true;
        state = State::InField;
        ++i;
    }
    r.endsEnclosed = state == State::Enclosed;
    if (any || !value.isEmpty())
        r.values << value;
    return r;
}

bool ImportLineParser::readsAsCsv(const QString &record) const
{
    if (mLayout.fixedLength)
        return true;
    QStringList here;
    for (const Value &v : values(record))
        here << rightTrimmed(v.text);
    QStringList csv = readAsCsv(record).values;
    const qsizetype n = mLayout.fields.size();
    if (csv.size() > n)
        csv.resize(n);
    // A separator at the end of the line gives no value here, an empty one there: no value and an
    // empty one store the same.
    while (here.size() < csv.size())
        here << QString();
    while (csv.size() < here.size())
        csv << QString();
    for (QString &v : csv)
        v = rightTrimmed(v);
    return here == csv;
}

int ImportLineParser::FieldStartColumn(int n) const
{
    return n >= 1 && n <= mLayout.fields.size() ? ConfigSetFile::itemStart(mLayout.fields[n - 1]) : 0;
}

int ImportLineParser::FieldEndColumn(int n) const
{
    return n >= 1 && n <= mLayout.fields.size() ? ConfigSetFile::itemEnd(mLayout.fields[n - 1]) : 0;
}

bool ImportLineParser::NextDelimitedValue(QString &rest, QString &value, const QString &separator,
                                          const QString &delimiter, bool *enclosed)
{
    if (enclosed)
        *enclosed = false;
    if (rest.isEmpty())
        return false;
    if (!delimiter.isEmpty() && rest.startsWith(delimiter)) {
        if (enclosed)
            *enclosed = true;
        const qsizetype d = delimiter.size();
        const qsizetype close = closingDelimiter(rest, 0, separator, delimiter);
        if (close < 0) {
            // An unclosed delimiter: the value is the rest of the line rather than losing
            // characters and shifting every later value into the wrong field. (The import refuses
            // such a record before it gets here.)
            value = rest.mid(d);
            value.replace(delimiter + delimiter, delimiter);
            rest.clear();
            return true;
        }
        value = rest.mid(d, close - d);
        value.replace(delimiter + delimiter, delimiter);
        rest = rest.mid(afterBlanks(rest, close + d, separator) + separator.size());
        return true;
    }
    const int p = separator.isEmpty() ? -1 : int(rest.indexOf(separator));
    if (p < 0) {
        value = rest;
        rest.clear();
    } else {
        value = rest.left(p);
        rest = rest.mid(p + separator.size());
    }
    return true;
}

bool ImportLineParser::MapFieldLabel(const QString &label, ImportLabels::Database database,
                                     ImportLabels::Target &target, const QString &value, ImportHolders &h)
{
    using Holder = ImportLabels::Holder;
    target = ImportLabels::target(label, database);
    switch (target.kind) {
    case ImportLabels::Kind::Account:
    case ImportLabels::Kind::UserField:
    case ImportLabels::Kind::Note: return true;
    case ImportLabels::Kind::Blank: return false;
    case ImportLabels::Kind::Holder: break;
    }
    const int p = target.policy - 1;
    const int l = target.line - 1;
    switch (target.holder) {
    case Holder::PatientAddress: h.patientAddress[l] = value.left(255); break;
    case Holder::PolicyAddress: h.policyAddress[p][l] = value.left(255); break;
    case Holder::PolicyCarrier:
        // Blanks after the key are not part of it (a table key is stored without them).
        h.carrierKey[p] = rightTrimmed(value.left(80));
        h.carrierName[p] = h.carrierKey[p];
        break;
    case Holder::PolicyPhone: h.phone[p] = value.left(20); break;
    case Holder::PolicyFax: h.fax[p] = value.left(20); break;
    case Holder::TotalCharges: {
        // An empty value leaves the charges empty; one without a single digit ("N/A") is kept as
        // it stands so that the completion refuses it, rather than storing 0.
        const QString t = value.trimmed();
        const bool digits = std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); });
        h.totalCharges = t.isEmpty() ? QString() : digits ? qmk::ParseAmount(value) : t;
        break;
    }
    // Name and place parts are joined into longer texts: blanks padding a fixed column are
    // not part of them.
    case Holder::FirstName: h.firstName = value.trimmed(); break;
    case Holder::LastName: h.lastName = value.trimmed(); break;
    case Holder::City: h.city = value.trimmed(); break;
    case Holder::State: h.state = value.trimmed(); break;
    case Holder::Zip: h.zip = value.trimmed(); break;
    case Holder::None: break;
    }
    return false;
}

} // namespace exchange
