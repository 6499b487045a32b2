/*
 * Feeds arbitrary bytes to the dbf key-expression parser, the filter parser and table opening, and
 * swallows DbfError, so only crashes, sanitizer findings and the explicit trap count as failures.
 * The first two entries split the input at its first newline into expression text and a record.
 * They then evaluate what they parsed against values taken from that record, using the fixed field
 * list that fields() returns. tableOpen instead slices the input into three sibling files in one
 * temporary folder, opens the .dbf, and walks it in plain order, under each tag and under a
 * filter.
 */
#include "FuzzEntries.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/Filter.h"
#include "platform/dbf/KeyExpression.h"
#include "platform/dbf/Table.h"

#include <QFile>
#include <QTemporaryDir>

#include <QDate>

namespace dbffuzz {

namespace {

// Builds the field list once, on first call, as a function-local static. rawField relies on its
// order and lengths, so in a record ACTNUMBER takes bytes 0–9, ACTNAME bytes 10–39, TOTALCHGS
// bytes 40–51, and so on.
const QList<dbf::FieldDef> &fields()
{
    using dbf::FieldType;
    static const QList<dbf::FieldDef> defs = {
        {"ACTNUMBER", FieldType::Character, 10, 0}, {"ACTNAME", FieldType::Character, 30, 0},
        {"TOTALCHGS", FieldType::Numeric, 12, 2},   {"STATTYPE", FieldType::Numeric, 3, 0},
        {"FUDATE", FieldType::Date, 8, 0},          {"MISCBOOL", FieldType::Logical, 1, 0},
        {"NOTE", FieldType::Memo, 10, 0},           {"A", FieldType::Character, 1, 0},
        {"USER", FieldType::Character, 3, 0},
    };
    return defs;
}

// Splits the input at its first line break: the text before, the bytes after.
void split(const uint8_t *data, size_t size, QString *text, QByteArray *rest)
{
    const QByteArray all(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // With no newline the whole input becomes the text and the record is left empty.
    const qsizetype nl = all.indexOf('\n');
    *text = QString::fromUtf8(nl < 0 ? all : all.left(nl));
    *rest = nl < 0 ? QByteArray() : all.mid(nl + 1);
}

// The record's raw field bytes, cut from the input one field after the other.
QByteArray rawField(const QByteArray &record, int index)
{
    // The offset is the sum of the lengths of all earlier fields: for index 2 it is 10 + 30 = 40,
    // so the slice is bytes 40–51. A record shorter than that gives a short or empty slice from
    // mid rather than failing.
    int offset = 0;
    for (int i = 0; i < index; ++i)
        offset += fields().at(i).length;
    return record.mid(offset, fields().at(index).length);
}

} // namespace

int keyExpression(const uint8_t *data, size_t size)
{
    QString text;
    QByteArray record;
    split(data, size, &text, &record);
    try {
        const dbf::KeyExpression e = dbf::KeyExpression::parse(text, fields(), QStringLiteral("fuzz.dbf"));
        const QByteArray key = e.evaluate([&](int i) { return rawField(record, i); });
        if (key.size() != e.keyLength())
            __builtin_trap(); // every key of an expression has its length
        // Each part gets a three-byte slice of the record as Latin-1 text, part i taking bytes 3i
        // to 3i+2. The keyFor calls after it pass values of other types and counts (a date, a
        // negative number, a bool with a null string) to reach the conversion paths.
        QVariantList values;
        for (int i = 0; i < e.partCount(); ++i)
            values.append(QString::fromLatin1(record.mid(i * 3, 3)));
        e.keyFor(values);
        e.keyFor({QDate(2003, 3, 15)});
        e.keyFor({-12.5});
        e.keyFor({true, QString()});
    } catch (const dbf::DbfError &) {
    }
    return 0;
}

int filter(const uint8_t *data, size_t size)
{
    QString text;
    QByteArray record;
    split(data, size, &text, &record);
    try {
        const dbf::Filter f = dbf::Filter::parse(text, fields(), QStringLiteral("fuzz.dbf"));
        const QString recordText = QString::fromLatin1(record);
        // Every field read converts the whole record text by the field's type instead of cutting a
        // slice, so the same bytes reach each field as a number, a date, a bool or trimmed text.
        f.matches([&](int i) -> QVariant {
            switch (fields().at(i).type) {
            case dbf::FieldType::Numeric: return recordText.toDouble();
            case dbf::FieldType::Date: return dbf::Filter::parseShortDate(recordText);
            case dbf::FieldType::Logical: return recordText.startsWith('T');
            default: return recordText.trimmed();
            }
        });
        // A second pass gives every field a null QVariant, so the filter also compares against
        // values that are absent.
        f.matches([](int) { return QVariant(); });
    } catch (const dbf::DbfError &) {
    }
    // This call sits outside the try block, so any exception it throws ends the run as a failure.
    dbf::Filter::parseShortDate(text);
    return 0;
}

namespace {

void writePart(const QString &path, const QByteArray &bytes)
{
    // Removing first keeps a file left by an earlier input from being paired with this one; an
    // empty part then leaves that file absent.
    QFile::remove(path);
    if (bytes.isEmpty())
        return;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

void readEveryRow(dbf::Table &t)
{
    const QList<dbf::FieldDef> fields = t.fields();
    int rows = 0;
    // The forward and backward passes share one counter, so there are at most 2000 forward steps
    // and 4000 steps in all; the cap bounds the time one input can take.
    for (t.first(); !t.eof() && rows < 2000; t.next(), ++rows) {
        for (int i = 0; i < fields.size(); ++i) {
            t.value(i);
            if (fields.at(i).type == dbf::FieldType::Memo)
                t.memoBytes(fields.at(i).name);
        }
    }
    for (t.last(); !t.bof() && rows < 4000; t.prior(), ++rows)
        t.recNo();
}

} // namespace

int tableOpen(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    // Fewer than four bytes cannot hold the two length fields. The folder is static, so every run
    // reuses one directory.
    if (size < 4 || !folder.isValid())
        return 0;
    const QByteArray all(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // Each length is little-endian and clamped to what remains. For bytes 0x10 0x00 0x05 0x00 and
    // 20 bytes in all, the .dbf part is min(16, 16) = 16 bytes, the .dbt part is min(5, 0) = 0
    // bytes, and the .mdx part is empty.
    const int dbfLength = qMin<int>(static_cast<uchar>(all[0]) | static_cast<uchar>(all[1]) << 8, all.size() - 4);
    const int dbtLength =
        qMin<int>(static_cast<uchar>(all[2]) | static_cast<uchar>(all[3]) << 8, all.size() - 4 - dbfLength);
    const QString base = folder.filePath(QStringLiteral("FUZZ"));
    writePart(base + ".dbf", all.mid(4, dbfLength));
    writePart(base + ".dbt", all.mid(4 + dbfLength, dbtLength));
    writePart(base + ".mdx", all.mid(4 + dbfLength + dbtLength));
    try {
        dbf::Table t;
        t.open(base + ".dbf");
        readEveryRow(t);
        const QList<dbf::TagDef> tags = t.tags();
        for (const dbf::TagDef &tag : tags) {
            // Each tag has its own try block, so a tag that is refused does not stop the remaining
            // tags from being tried.
            try {
                t.setCurrentTag(tag.name);
                readEveryRow(t);
                t.findKey({QStringLiteral("A")});
                t.findNearest({QDate(2003, 3, 15)});
            } catch (const dbf::DbfError &) {
            }
        }
        // The filter pass runs with the tag set to an empty name rather than the last tag tried.
        t.setCurrentTag(QString());
        if (t.fieldCount() > 0) {
            const QString first = t.fields().first().name;
            try {
                // The filter is built from the first field's name whatever its type, so it may be
                // refused by a DbfError, which the inner try block absorbs.
                t.setFilter(first + QStringLiteral(" >= '1'"));
                t.setFiltered(true);
                readEveryRow(t);
            } catch (const dbf::DbfError &) {
            }
        }
    } catch (const dbf::DbfError &) {
    }
    return 0;
}

} // namespace dbffuzz
