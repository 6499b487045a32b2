#pragma once

#include <QString>

namespace practice {

// How a column's bytes are stored in the table file.
enum class FieldType {
    Logical,          // one character: T, t, Y, y, 1 true; blank, NUL or ? empty
    Date,             // 32-bit Julian day number, 0 empty
    Character,        // 8-bit text (Windows-1252), blank or NUL padded
    CiCharacter,      // the same storage, compared without regard to case
    UnicodeCharacter, // UTF-16LE text
    Double,           // IEEE 64-bit
    Integer,          // 32-bit signed, the lowest value empty
    ShortInteger,     // 16-bit signed
    Time,             // 32-bit milliseconds since midnight
    Timestamp,        // 32-bit Julian day, then 32-bit milliseconds of the day
    AutoIncrement,    // 32-bit unsigned
    Unsupported       // memo, binary and other types: listed, but reading them fails
};

struct Column
{
    QString name;
    FieldType type = FieldType::Unsupported;
    int typeCode = 0; // the code stored in the column descriptor
    int offset = 0;   // from the start of the record, its 5-byte record header included
    int length = 0;
};

} // namespace practice
