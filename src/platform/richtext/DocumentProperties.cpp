/*
 * Keeps named strings as Qt dynamic properties of the document itself, so they stay with that
 * document object and need no other storage.
 */
#include "platform/richtext/DocumentProperties.h"

#include <QTextDocument>
#include <QVariant>

namespace richtext {

namespace {
// Kept as the document's dynamic properties, under a prefix no Qt property has.
const QByteArray kPrefix = QByteArrayLiteral("richtext.property.");
} // namespace

void DocumentProperties::set(QTextDocument *document, const QString &name, const QString &value)
{
    // The name is stored as UTF-8 after the prefix; setting the same name again replaces its
    // value.
    document->setProperty((kPrefix + name.toUtf8()).constData(), value);
}

QString DocumentProperties::value(const QTextDocument *document, const QString &name)
{
    // An unset name gives an invalid QVariant, whose toString() is empty.
    return document->property((kPrefix + name.toUtf8()).constData()).toString();
}

QStringList DocumentProperties::names(const QTextDocument *document)
{
    QStringList out;
    for (const QByteArray &name : document->dynamicPropertyNames())
        if (name.startsWith(kPrefix))
            out.append(QString::fromUtf8(name.mid(kPrefix.size())));
    out.sort();
    return out;
}

void DocumentProperties::clear(QTextDocument *document)
{
    // Setting an invalid QVariant removes a dynamic property in Qt, so after clear() names()
    // returns an empty list.
    for (const QByteArray &name : document->dynamicPropertyNames())
        if (name.startsWith(kPrefix))
            document->setProperty(name.constData(), QVariant());
}

} // namespace richtext
