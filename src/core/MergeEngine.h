#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>

class QTextDocument;

namespace dbf {
class Table;
}

namespace qmk {

// What a keyword load needs beyond the tables: the workstation's choices and the
// signed-in user. An invalid `now` means the program clock (Clock).
struct MergeContext
{
    bool useDefaultProvider = true; // provider keywords from config.dbf, else from the group's row
    QString userName;
    QString userTitle;
    QDateTime now;
};

// Merge keywords: letters hold "[~" + caption + "~]" tokens, which are replaced by the
// values of the account last loaded before a letter is shown or printed.
//
// The keyword table has 68 slots; 65 carry a caption, slots 44, 45 and 52 none, so no
// token names them (slot 52 holds the secondary insured, which "Responsible Party Name"
// shows when the secondary policy was chosen). An engine holds one account's values and
// the letter policy chosen for its letter; whoever loads them owns the engine and hands
// it on (the editor gets it with its request), so no letter sees another's values.
//
//   MergeEngine engine;
//   engine.SetLetterPolicy(policy);
//   engine.LoadKeywordValues(accounts, carriers, config, groups, fields, group, context);
//   engine.MergeDocument(&document);     // every known token, in one pass
//   engine.LookupKeyword(0, caption, value); engine.ReplaceKeyword(&document, caption, value);
class MergeEngine
{
public:
    static constexpr int KeywordCount = 68;
    static constexpr int MaxValueLength = 255;
    // Slots whose values come from the secondary policy's when LetterPolicy is 2.
    static constexpr int SecondaryInsuredSlot = 52;

    // The caption of slot 1..68; empty for the uncaptioned slots and any other number.
    static QString KeywordCaption(int slot);
    // The 68 captions in slot order (entry n-1 is slot n).
    static const std::array<QString, KeywordCount> &KeywordCaptions();
    // The slot of a caption (exact, case counts); 0 when no slot carries it.
    static int KeywordSlot(const QString &caption);
    // The slot whose value a slot shows under the letter policy (itself under policy 1).
    static int PolicySlot(int slot, int letterPolicy);
    // "[~" + caption + "~]".
    static QString KeywordToken(const QString &caption);

    // The values of the account last loaded, slot n at entry n-1, each at most 255 characters.
    const std::array<QString, KeywordCount> &KeywordValues() const { return mValues; }
    QString KeywordValue(int slot) const;
    void SetKeywordValue(int slot, const QString &value); // cut to 255 characters
    void ClearKeywordValues();

    // 1: the "#1" policy keywords show the primary policy; 2: they show the secondary one.
    int LetterPolicy() const { return mLetterPolicy; }
    void SetLetterPolicy(int policy); // anything but 2 means 1

    // Fills every slot from the account's row (accounts), its row of the group's user
    // fields (fields; none gives empty values), the carriers of its policies, and the
    // provider of config.dbf or of the group's row. The carriers cursor is left on the
    // tag CARRIER, the groups cursor on ACTGRPORD. A missing field raises dbf::DbfError;
    // the slots filled before it keep their values.
    void LoadKeywordValues(dbf::Table &accounts, dbf::Table &carriers, dbf::Table &config,
                           dbf::Table &accountGroups, dbf::Table &fields, const QString &groupName,
                           const MergeContext &context);
    // The same for the running program: its provider choice and the signed-in user (AppState).
    void LoadKeywordValues(dbf::Table &accounts, dbf::Table &carriers, dbf::Table &config,
                           dbf::Table &accountGroups, dbf::Table &fields, const QString &groupName);

    // Finds the first captioned slot, in slot order, whose caption equals the given one or
    // whose number equals index. An empty caption never matches by caption; a caption
    // written as a token ("[~...~]") is unwrapped first. On a match caption becomes the
    // slot's caption and value the slot's value under the letter policy.
    bool LookupKeyword(int index, QString &caption, QString &value) const;
    // The value a token with this caption takes; false when no slot carries the caption.
    bool KeywordValueFor(const QString &caption, QString &value) const;

    // Replaces every token of one keyword (a caption or a whole token) by the value.
    // Returns the number of tokens replaced.
    int ReplaceKeyword(QTextDocument *document, const QString &keyword, const QString &value) const;
    // Replaces every token of the 65 keywords by the loaded values, in one pass over
    // the document's text: values go in as plain text in the token's format and are
    // never searched again; an empty value removes its token; tokens of unknown
    // captions stay. The document's modified flag stays as it was, and undo cannot
    // bring the tokens back. Returns the number of tokens replaced.
    int MergeDocument(QTextDocument *document) const;

private:
    std::array<QString, KeywordCount> mValues;
    int mLetterPolicy = 1;
};

} // namespace qmk
