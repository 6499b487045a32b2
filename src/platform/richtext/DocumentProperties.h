#pragma once

#include <QString>
#include <QStringList>

class QTextDocument;

namespace richtext {

// Named texts a document carries besides its text (what a letter was made for, say). The RTF
// writer stores them as the document's own properties ({\*\userprops}), which other word
// processors keep and do not show; the reader gives them back.
class DocumentProperties
{
public:
    static void set(QTextDocument *document, const QString &name, const QString &value);
    // Empty when the document has no such property.
    static QString value(const QTextDocument *document, const QString &name);
    static QStringList names(const QTextDocument *document);
    static void clear(QTextDocument *document);
};

} // namespace richtext
