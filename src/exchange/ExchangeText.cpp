/*
 * Maps text to Windows-1252 bytes and back, one byte per UTF-16 unit. byteOf finds a unit's byte
 * directly for the ranges that equal their code, and by searching the table for bytes 0x80 to
 * 0x9F. decode looks bytes up the other way. encode and firstUnheld share byteOf, and use
 * characterAt so that a failure names a whole character, not half of a surrogate pair.
 */
#include "exchange/ExchangeText.h"

#include <QList>

namespace exchange {

namespace {

// Characters of the bytes 0x80 to 0x9F; the five bytes Windows-1252 leaves unassigned keep
// their own code so that they survive a round trip.
const char16_t HighCharacters[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int byteOf(char16_t c)
{
    // Units below 0x80 and from 0xA0 to 0xFF are their own byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // Table index k stands for byte 0x80 + k.
    for (int k = 0; k < 32; ++k)
        if (HighCharacters[k] == c)
            return 0x80 + k;
    // -1 means Windows-1252 has no byte for this unit.
    return -1;
}

} // namespace

// The character at i, both halves of a surrogate pair included.
static QString characterAt(const QString &text, qsizetype i)
{
    // A high surrogate counts as a pair only when a low surrogate follows it.
    const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    return text.mid(i, pair ? 2 : 1);
}

bool ExchangeText::encode(const QString &text, QByteArray &bytes, QString *unheld)
{
    // The byte array is sized to one byte per unit. On false it is not trimmed back.
    bytes.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = byteOf(text.at(i).unicode());
        if (b < 0) {
            if (unheld)
                *unheld = characterAt(text, i);
            return false;
        }
        bytes[i] = char(b);
    }
    return true;
}

QString ExchangeText::firstUnheld(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (byteOf(text.at(i).unicode()) < 0)
            return characterAt(text, i);
    return QString();
}

QString ExchangeText::decode(const QByteArray &bytes)
{
    QString s(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes.at(i));
        // Every byte outside 0x80 to 0x9F decodes to the character with the same code.
        s[i] = b >= 0x80 && b < 0xA0 ? QChar(HighCharacters[b - 0x80]) : QChar(b);
    }
    return s;
}

QString ExchangeText::decodeLine(const QByteArray &bytes, bool utf8)
{
    return utf8 ? QString::fromUtf8(bytes) : decode(bytes);
}

QString ExchangeText::describe(const QString &character)
{
    const QList<uint> codes = character.toUcs4();
    // toUcs4 turns a surrogate pair into one code, and an empty string gives code 0. The code is
    // upper-case hexadecimal, padded to at least four digits, e.g. "A" gives "'A' (U+0041)".
    const uint code = codes.isEmpty() ? 0 : codes.first();
    return QStringLiteral("'%1' (U+%2)")
        .arg(character, QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

} // namespace exchange
