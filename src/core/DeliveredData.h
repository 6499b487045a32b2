#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <stdexcept>

namespace qmk {

// A fault in the delivered data: the message names the file and line.
class DeliveredDataError : public std::runtime_error
{
public:
    explicit DeliveredDataError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// The rows an installation delivers, read from the text files of the data/ folder
// (tables/<table>.txt: blocks of "FIELD: value" lines; see data/README.md). Every field name is
// checked against the table catalogue; values stay text, memo files are read in.
class DeliveredData
{
public:
    using Row = QMap<QString, QString>; // upper-case field name -> value as text

    explicit DeliveredData(const QString &dataDir);

    QString dataDir() const { return mDir; }
    // The rows of one table of the catalogue, in file order. Throws DeliveredDataError when the
    // file is missing or malformed, names an unknown field, or refers to a missing file.
    QList<Row> rows(const QString &tableName) const;

    // Parses the text of a row file; fileName only labels the errors.
    static QList<Row> parse(const QString &text, const QString &fileName);

private:
    QString mDir;
};

} // namespace qmk
