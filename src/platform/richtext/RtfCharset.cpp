/*
 * Maps single bytes to Unicode and back for Windows-1252 and for symbol fonts. Windows-1252 bytes
 * outside 0x80..0x9F equal their Latin-1 code points, so only that range goes through a 32-entry
 * table. Symbol fonts use small pair tables: one for Wingdings-named families and one for every
 * other family. Any byte that is not listed passes through unchanged.
 */
#include "platform/richtext/RtfCharset.h"

#include <iterator>

namespace richtext {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9f.
const char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

struct SymbolPair
{
    unsigned char byte;
    char16_t unicode;
};

const SymbolPair kWingdings[] = {{0xA7, 0x25AA}, {0x6C, 0x25CF}, {0x6E, 0x25A0}, {0x71, 0x2751},
                                 {0x76, 0x2756}, {0xD8, 0x27A2}, {0xFC, 0x2713}};
const SymbolPair kSymbol[] = {{0xB7, 0x2022}};

bool isWingdings(const QString &family)
{
    return family.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive);
}

} // namespace

char16_t RtfCharset::fromCp1252(unsigned char byte)
{
    // Example: byte 0x41 returns U+0041; byte 0x85 returns the table's entry at index 5.
    return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : char16_t(byte);
}

int RtfCharset::toCp1252(char16_t c)
{
    // ASCII and 0xA0..0xFF are the same in both encodings, so they return unchanged. Any other
    // character must be found in the table, which gives 0x80 plus its index.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // U+FFFD is refused before the table search, so no byte is ever returned for it.
    if (c == 0xFFFD)
        return -1;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c)
            return 0x80 + i;
    return -1;
}

bool RtfCharset::isSymbolFont(const QString &family)
{
    return family.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0 || isWingdings(family)
        || family.startsWith(QLatin1String("Webdings"), Qt::CaseInsensitive);
}

char16_t RtfCharset::fromSymbol(const QString &family, unsigned char byte)
{
    // Families starting with "Wingdings" use the Wingdings pairs. Symbol, Webdings and any other
    // family use the Symbol pairs.
    const SymbolPair *begin = isWingdings(family) ? std::begin(kWingdings) : std::begin(kSymbol);
    const SymbolPair *end = isWingdings(family) ? std::end(kWingdings) : std::end(kSymbol);
    for (const SymbolPair *p = begin; p != end; ++p)
        if (p->byte == byte)
            return p->unicode;
    return byte;
}

int RtfCharset::toSymbol(const QString &family, char16_t c)
{
    const SymbolPair *begin = isWingdings(family) ? std::begin(kWingdings) : std::begin(kSymbol);
    const SymbolPair *end = isWingdings(family) ? std::end(kWingdings) : std::end(kSymbol);
    for (const SymbolPair *p = begin; p != end; ++p)
        if (p->unicode == c)
            return p->byte;
    // A character without a pair keeps its own code when it fits in one byte, so an unlisted byte
    // survives a round trip through fromSymbol and back.
    return c < 0x100 ? int(c) : -1;
}

} // namespace richtext
