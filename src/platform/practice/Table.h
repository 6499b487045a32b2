#pragma once

#include "platform/practice/Column.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <memory>

namespace practice {

// One practice-system table (.ADT), read once into memory and never written.
//
// Rows are visited in record order, or in an index order built in memory by a stable sort
// on the index's key fields (the .ADI files are not read). The current row is read field by
// field; fields are named without regard to case. Deleted records are never visited.
// Every failure throws PracticeError naming the file and the cause. Use a table from one
// thread at a time.
class Table
{
public:
    // The path of the table called `name` in `folder`, matched without regard to case; a
    // name without extension stands for name + ".ADT". Empty when there is none.
    static QString locate(const QString &folder, const QString &name);
    static Table open(const QString &folder, const QString &name);
    static Table openFile(const QString &path);
    // A table from bytes already in memory; `fileName` is used in messages.
    static Table fromBytes(const QByteArray &bytes, const QString &fileName);

    Table(Table &&other) noexcept;
    Table &operator=(Table &&other) noexcept;
    ~Table();

    QString fileName() const;
    int columnCount() const;
    const Column &column(int column) const;
    int columnIndex(const QString &name) const;   // -1 when the table has no such field
    int requireColumn(const QString &name) const; // throws when the table has no such field
    int recordCount() const;                      // records not deleted

    // Index orders. The practice system's own indexes (for example PRIMARY of MWCLA.ADT) are
    // known by name; defineIndex adds or replaces one. An empty name means record order.
    // Setting an index puts the table on its first row.
    void defineIndex(const QString &name, const QStringList &keyFields);
    void setIndex(const QString &name);
    QString index() const;

    void first();
    void last();
    void next();
    bool eof() const;
    int recordNumber() const; // 1-based position in the file of the current row

    // Exact match on the leading key fields of the index: true and on the first matching
    // row, or false with the current row unchanged.
    bool findKey(const QVariantList &values);
    // On the first row whose leading key fields are not less than the values (eof when none);
    // true when a row was found.
    bool findNearest(const QVariantList &values);

    // Reads of the current row. Text is right-trimmed; empty dates read as a null QDate and
    // empty integers as 0; money is in ten-thousandths; a timestamp reads as its stored
    // wall-clock value, marked as UTC so that no daylight-saving shift applies.
    bool isEmpty(int column) const;
    qint64 asInteger(int column) const;
    double asFloat(int column) const;
    qint64 asMoney(int column) const;
    QString asText(int column) const;
    QDate asDate(int column) const;
    QTime asTime(int column) const;
    QDateTime asDateTime(int column) const;
    bool asBool(int column) const;
    QVariant value(int column) const; // null QVariant when empty

    bool isEmpty(const QString &field) const { return isEmpty(requireColumn(field)); }
    qint64 asInteger(const QString &field) const { return asInteger(requireColumn(field)); }
    double asFloat(const QString &field) const { return asFloat(requireColumn(field)); }
    qint64 asMoney(const QString &field) const { return asMoney(requireColumn(field)); }
    QString asText(const QString &field) const { return asText(requireColumn(field)); }
    QDate asDate(const QString &field) const { return asDate(requireColumn(field)); }
    QTime asTime(const QString &field) const { return asTime(requireColumn(field)); }
    QDateTime asDateTime(const QString &field) const { return asDateTime(requireColumn(field)); }
    bool asBool(const QString &field) const { return asBool(requireColumn(field)); }
    QVariant value(const QString &field) const { return value(requireColumn(field)); }

private:
    struct Data;
    explicit Table(std::unique_ptr<Data> data);
    std::unique_ptr<Data> d;
};

} // namespace practice
