#pragma once

#include <QString>

namespace richtext {

// The single-byte character mappings the RTF reader and writer share: Windows-1252
// (the code page of nearly every letter) and the symbol fonts lists draw bullets with.
class RtfCharset
{
public:
    static char16_t fromCp1252(unsigned char byte);
    // The Windows-1252 byte of a character, or -1 when it has none.
    static int toCp1252(char16_t c);

    static bool isSymbolFont(const QString &family);
    // A symbol font's byte as the Unicode character a Linux font shows (bullets,
    // boxes, check marks), and back (-1 when the character has no byte there).
    static char16_t fromSymbol(const QString &family, unsigned char byte);
    static int toSymbol(const QString &family, char16_t c);
};

} // namespace richtext
