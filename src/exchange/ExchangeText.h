#pragma once

#include <QByteArray>
#include <QString>

namespace exchange {

// The character encoding of import and export files: Windows-1252, the code page the tables
// themselves are kept in, so that every value a table holds can be written, and a fixed-width
// column is as many bytes as it is characters. An import file that starts with the UTF-8
// byte-order mark is read as UTF-8 instead.
class ExchangeText
{
public:
    // The bytes of the text. A character Windows-1252 cannot hold is not replaced: the result is
    // false and *unheld names the first such character.
    static bool encode(const QString &text, QByteArray &bytes, QString *unheld = nullptr);
    // The first character of text that Windows-1252 cannot hold; empty when there is none.
    static QString firstUnheld(const QString &text);
    // Every byte has its Windows-1252 character (the five unassigned ones keep their code).
    static QString decode(const QByteArray &bytes);
    // Windows-1252 text, or UTF-8 when utf8 says the file began with the byte-order mark.
    static QString decodeLine(const QByteArray &bytes, bool utf8);
    // A character as a message shows it: itself and its code, e.g. "'Ł' (U+0141)".
    static QString describe(const QString &character);
};

} // namespace exchange
