#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

// Writes small practice-system tables for tests and benchmarks. Values by column type:
// bool for logical, QDate for date, QTime for time, QDateTime for timestamp, numbers for
// the numeric types, QString (Windows-1252 for 8-bit text) or raw QByteArray for text and
// for types the reader does not support. A null QVariant writes the type's empty value.
class AdtWriter
{
public:
    struct ColumnSpec
    {
        QString name;
        int typeCode;
        int length;
    };

    explicit AdtWriter(const QList<ColumnSpec> &columns);

    void addRow(const QVariantList &values, bool deleted = false);
    QByteArray bytes() const;
    void save(const QString &path) const;

    int recordLength() const { return mRecordLength; }
    static int firstRecordOffset(int columnCount) { return 400 + 200 * columnCount; }

private:
    QList<ColumnSpec> mColumns;
    int mRecordLength = 5;
    QByteArray mRecords;
    int mCount = 0;
};
