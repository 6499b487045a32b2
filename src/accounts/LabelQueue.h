#pragma once

#include <QString>

namespace dbf {
class Table;
}

namespace accounts {

// One row of the label print queue (labels.dbf).
struct LabelEntry
{
    QString contact; // the attention line
    QString name;
    QString address; // lines joined by LF
};

// The label print queue: a printed letter whose text holds an "Attn:" line
// queues its addressee, so the envelope or label can be printed later.
class LabelQueue
{
public:
    // Reads the addressee from a letter's text: the text after the first "Attn:"
    // (any letter case) on its paragraph is the contact, the next paragraph the
    // name, the three after it the address lines (empty lines left out), up to the letter's
    // subject ("RE:"), its salutation ("Dear ") or a second empty line in a row. False when
    // the text has no "Attn:" line, or when the addressee still holds an unmerged
    // "[~...~]" keyword: a label must carry the account's values, never a keyword.
    static bool fromLetterText(const QString &text, LabelEntry &entry);
    // Appends the entry to labels.dbf in the data folder (INCLUDE true), each value
    // cut to its field. False when the table could not be opened or written (the
    // user has been told).
    static bool add(const LabelEntry &entry);
    // The same on a cursor of labels.dbf that the caller keeps open.
    static bool add(dbf::Table &labels, const LabelEntry &entry);
    // Both: queues the addressee of a printed letter; false when nothing was queued.
    static bool queueFromLetter(const QString &text);

    static constexpr int MaxContactLength = 240;
    static constexpr int MaxAddressLength = 255;
};

} // namespace accounts
