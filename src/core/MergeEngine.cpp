/*
 * Keeps one account's merge values in 68 numbered slots and puts them into letters. The caption
 * table is built once and maps captions to slots. LoadKeywordValues clears every slot and then
 * fills it from the account, carrier, provider, user and user-field cursors, and SetKeywordValue
 * cuts each value it stores. LookupKeyword, KeywordValueFor and MergeDocument read a slot through
 * PolicySlot, so the letter policy decides which policy the "#1" keywords show. ReplaceKeyword and
 * MergeDocument leave the token search to KeywordReplacer and only decide, for each caption it
 * finds, whether that token is replaced.
 */
#include "core/MergeEngine.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/KeywordFormat.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/KeywordReplacer.h"

#include <optional>

namespace qmk {

namespace {

const QLatin1String kOpen("[~");
const QLatin1String kClose("~]");

// Slots 44, 45 and 52 get no caption here and stay empty, so no token can name them.
std::array<QString, MergeEngine::KeywordCount> buildCaptions()
{
    std::array<QString, MergeEngine::KeywordCount> c;
    // Slots are 1-based, so slot n goes into entry n-1.
    const auto set = [&c](int slot, const QString &caption) { c[size_t(slot - 1)] = caption; };
    const char *const account[] = {
        "Account Number",          "Account Name",    "Patient Name",
        "Patient Address",         "Patient Phone",   "Responsible Party Name",
        "Responsible Party Phone", "Total Charges",   "Admission Date",
        "Discharge Date",          "Procedure Codes", "Discharge Diagnosis",
        "Attending Physician",
    };
    for (int i = 0; i < 13; ++i)
        set(1 + i, QString::fromLatin1(account[i]));
    const char *const policy[] = {"Number", "Carrier", "Address", "Phone", "Fax", "File Date"};
    // Each policy p takes six consecutive slots from 14 + (p-1)*6, plus one effective date, one
    // employer and one contact slot. For p = 2 these are slots 20 to 25, then 47, 50 and 67.
    for (int p = 1; p <= 3; ++p) {
        for (int i = 0; i < 6; ++i)
            set(14 + (p - 1) * 6 + i,
                QStringLiteral("Insurance Policy #%1 %2").arg(p).arg(QLatin1String(policy[i])));
        set(45 + p, QStringLiteral("Insurance Policy #%1 Effective Date").arg(p));
        set(48 + p, QStringLiteral("Insurance Policy #%1 Employer").arg(p));
        set(65 + p, QStringLiteral("Insurance Policy #%1 Contact").arg(p));
    }
    const char *const provider[] = {"Number", "Name", "Address", "City", "State", "Zip", "Phone", "Fax"};
    // The provider captions fill slots 32 to 39, in the same order in which LoadKeywordValues
    // reads NUMBER through FAX.
    for (int i = 0; i < 8; ++i)
        set(32 + i, QStringLiteral("Provider %1").arg(QLatin1String(provider[i])));
    set(40, QStringLiteral("Current Date"));
    set(41, QStringLiteral("Current Time"));
    set(42, QStringLiteral("User Name"));
    set(43, QStringLiteral("User Title"));
    // The string fields take slots 53 to 57, the long string fields 58 to 60 and the numeric
    // fields 61 to 65.
    for (int n = 1; n <= 5; ++n)
        set(52 + n, QStringLiteral("String Field %1").arg(n));
    for (int n = 1; n <= 3; ++n)
        set(57 + n, QStringLiteral("Long String Field %1").arg(n));
    for (int n = 1; n <= 5; ++n)
        set(60 + n, QStringLiteral("Numeric Field %1").arg(n));
    return c;
}

// A value cut to the slot's size, never between the halves of a surrogate pair.
QString cutValue(const QString &value)
{
    // With a 255 limit, a 300-character value whose 255th character is a high surrogate is cut to
    // 254 characters, so no lone half of a pair is kept.
    if (value.size() <= MergeEngine::MaxValueLength)
        return value;
    int n = MergeEngine::MaxValueLength;
    if (value[n - 1].isHighSurrogate())
        --n;
    return value.left(n);
}

// "[~Patient Name~]" gives "Patient Name", and "[~Patient Name" also gives it. Text that does not
// start with "[~" is returned as it stands, so a bare caption can be passed in too.
QString unwrapToken(const QString &keyword)
{
    if (!keyword.startsWith(kOpen))
        return keyword;
    QString caption = keyword.mid(2);
    if (caption.endsWith(kClose))
        caption.chop(2);
    return caption;
}

// ---- reading the tables ----

QString longDate(const dbf::Table &t, const QString &field)
{
    return KeywordFormat::formatLongDate(t.date(field));
}

QString generalNumber(const dbf::Table &t, const QString &field)
{
    // A null numeric field gives an empty value, not a formatted zero.
    return t.isNull(field) ? QString() : KeywordFormat::formatNumber(t.number(field));
}

// Puts the groups cursor back on the tree order however the provider lookup ends.
struct GroupOrderGuard
{
    dbf::Table &groups;
    // Runs when the provider block is left, whether it ends normally or by an exception from
    // setCurrentTag or findKey.
    ~GroupOrderGuard()
    {
        try {
            groups.setCurrentTag(QStringLiteral("ACTGRPORD"));
        } catch (...) {
            // The error that got us here is the one to report.
        }
    }
};

} // namespace

const std::array<QString, MergeEngine::KeywordCount> &MergeEngine::KeywordCaptions()
{
    // Built on first use and shared by every engine.
    static const std::array<QString, KeywordCount> captions = buildCaptions();
    return captions;
}

QString MergeEngine::KeywordCaption(int slot)
{
    return slot >= 1 && slot <= KeywordCount ? KeywordCaptions()[size_t(slot - 1)] : QString();
}

int MergeEngine::KeywordSlot(const QString &caption)
{
    // An empty caption finds no slot, even though several slots have an empty caption.
    if (caption.isEmpty())
        return 0;
    const auto &captions = KeywordCaptions();
    for (int i = 0; i < KeywordCount; ++i)
        if (captions[size_t(i)] == caption)
            return i + 1;
    return 0;
}

// Under policy 2, slot 14 ("Insurance Policy #1 Number") reads slot 20, slot 46 reads 47, and slot
// 6 ("Responsible Party Name") reads the secondary insured in slot 52. Under any other policy
// every slot reads itself.
int MergeEngine::PolicySlot(int slot, int letterPolicy)
{
    if (letterPolicy != 2)
        return slot;
    if (slot == 6)
        return SecondaryInsuredSlot;
    if (slot >= 14 && slot <= 19)
        return slot + 6; // the "#1" number, carrier, address, phone, fax and file date
    if (slot == 46 || slot == 49)
        return slot + 1; // the "#1" effective date and employer
    return slot;
}

QString MergeEngine::KeywordToken(const QString &caption)
{
    return richtext::KeywordReplacer::token(caption);
}

QString MergeEngine::KeywordValue(int slot) const
{
    return slot >= 1 && slot <= KeywordCount ? mValues[size_t(slot - 1)] : QString();
}

void MergeEngine::SetKeywordValue(int slot, const QString &value)
{
    // Slot numbers outside 1..68 are ignored without an error.
    if (slot >= 1 && slot <= KeywordCount)
        mValues[size_t(slot - 1)] = cutValue(value);
}

void MergeEngine::ClearKeywordValues()
{
    for (QString &v : mValues)
        v.clear();
}

void MergeEngine::SetLetterPolicy(int policy)
{
    // The policy is reset neither by ClearKeywordValues nor by a load.
    mLetterPolicy = policy == 2 ? 2 : 1;
}

void MergeEngine::LoadKeywordValues(dbf::Table &accounts, dbf::Table &carriers, dbf::Table &config,
                                    dbf::Table &accountGroups, dbf::Table &fields, const QString &groupName,
                                    const MergeContext &context)
{
    // Clearing first keeps values of the account loaded before from surviving in slots that this
    // account leaves unfilled.
    ClearKeywordValues();

    // The account's own fields.
    const char *const accountText[] = {"ACTNUMBER", "ACTNAME",   "PATNAME",  "PATADDRESS",
                                       "PATPHONE",  "RESPPARTY", "RESPPHONE"};
    // ACTNUMBER through RESPPHONE go into slots 1 to 7 in array order.
    for (int i = 0; i < 7; ++i)
        SetKeywordValue(1 + i, accounts.text(QLatin1String(accountText[i])));
    SetKeywordValue(8, DateFormat::formatMoney(accounts.number(QStringLiteral("TOTALCHGS"))));
    SetKeywordValue(9, DateFormat::formatDate(accounts.date(QStringLiteral("ADMITDATE"))));
    SetKeywordValue(10, DateFormat::formatDate(accounts.date(QStringLiteral("DISCGDATE"))));
    SetKeywordValue(11, accounts.text(QStringLiteral("PROCCODE")));
    SetKeywordValue(12, accounts.text(QStringLiteral("DISCGDIAG")));
    SetKeywordValue(13, accounts.text(QStringLiteral("ATTENDPHY")));

    // The policies and their carriers. A carrier key that no carrier has any more
    // reads as no carrier: its slots stay empty rather than showing whatever row the
    // cursor was left on.
    carriers.setCurrentTag(QStringLiteral("CARRIER"));
    for (int p = 1; p <= 3; ++p) {
        const int base = 14 + (p - 1) * 6;
        const QString prefix = QStringLiteral("POLICY%1").arg(p);
        SetKeywordValue(base, accounts.text(prefix));
        const QString key = accounts.text(prefix + QLatin1String("CAR"));
        // An empty carrier key skips the lookup, so the name, address, phone, fax and contact
        // slots of that policy stay empty.
        if (!key.isEmpty() && carriers.findKey({key})) {
            SetKeywordValue(base + 1, carriers.text(QStringLiteral("NAME")));
            SetKeywordValue(base + 2, carriers.text(QStringLiteral("ADDRESS")));
            SetKeywordValue(base + 3, carriers.text(QStringLiteral("PHONE")));
            SetKeywordValue(base + 4, carriers.text(QStringLiteral("FAX")));
            SetKeywordValue(65 + p, carriers.text(QStringLiteral("MISC5")));
        }
        // The file date comes from the account row, so it is filled even when no carrier was
        // found.
        SetKeywordValue(base + 5, longDate(accounts, prefix + QLatin1String("DAT")));
    }

    // The provider: the practice's (config.dbf) or the group's own.
    {
        // The guard is declared before the tag changes, so ACTGRPORD is restored on every way out
        // of this block.
        GroupOrderGuard guard{accountGroups};
        accountGroups.setCurrentTag(QStringLiteral("ACTGRPNAME"));
        const bool groupFound = accountGroups.findKey({groupName});
        const dbf::Table *provider = nullptr;
        if (context.useDefaultProvider) {
            // A cursor off the table's ends is moved to the first row. If it is still at eof,
            // config holds no row and the provider slots stay empty.
            if (config.eof() || config.bof())
                config.first();
            if (!config.eof())
                provider = &config;
        } else if (groupFound) {
            // Another group's row would put a different practice's provider on the letter.
            provider = &accountGroups;
        }
        if (provider) {
            SetKeywordValue(32, provider->text(QStringLiteral("NUMBER")));
            SetKeywordValue(33, provider->text(QStringLiteral("NAME")));
            // Only the address lines that are not empty are joined by newlines: "1 Main", "" and
            // "Suite 2" give "1 Main\nSuite 2".
            QString address = provider->text(QStringLiteral("ADDRESS1"));
            for (const char *line : {"ADDRESS2", "ADDRESS3"}) {
                const QString text = provider->text(QLatin1String(line));
                if (!text.isEmpty())
                    address += QLatin1Char('\n') + text;
            }
            SetKeywordValue(34, address);
            SetKeywordValue(35, provider->text(QStringLiteral("CITY")));
            SetKeywordValue(36, provider->text(QStringLiteral("STATE")));
            SetKeywordValue(37, provider->text(QStringLiteral("ZIP")));
            SetKeywordValue(38, provider->text(QStringLiteral("PHONE")));
            SetKeywordValue(39, provider->text(QStringLiteral("FAX")));
        }
    }

    // Date, time and the signed-in user.
    const QDateTime now = context.now.isValid() ? context.now : QDateTime(CurrentDate(), CurrentTime());
    SetKeywordValue(40, KeywordFormat::formatLongDate(now.date()));
    SetKeywordValue(41, KeywordFormat::formatLongTime(now.time()));
    SetKeywordValue(42, context.userName);
    SetKeywordValue(43, context.userTitle);

    for (int p = 1; p <= 3; ++p) {
        SetKeywordValue(45 + p, longDate(accounts, QStringLiteral("POLICY%1EFF").arg(p)));
        SetKeywordValue(48 + p, accounts.text(QStringLiteral("POLICY%1EMP").arg(p)));
    }
    SetKeywordValue(SecondaryInsuredSlot, accounts.text(QStringLiteral("MISC3")));

    // The group's user fields of the account; an account without its row has none.
    // Asking eof() first also brings a detail cursor onto the account just chosen.
    if (fields.eof())
        return;
    for (int n = 1; n <= 5; ++n)
        SetKeywordValue(52 + n, fields.text(QStringLiteral("STRING%1").arg(n)));
    for (int n = 1; n <= 3; ++n)
        SetKeywordValue(57 + n, fields.text(QStringLiteral("LONG%1").arg(n)));
    for (int n = 1; n <= 5; ++n)
        SetKeywordValue(60 + n, generalNumber(fields, QStringLiteral("NUM%1").arg(n)));
}

void MergeEngine::LoadKeywordValues(dbf::Table &accounts, dbf::Table &carriers, dbf::Table &config,
                                    dbf::Table &accountGroups, dbf::Table &fields, const QString &groupName)
{
    const AppState &state = appState();
    MergeContext context;
    context.useDefaultProvider = state.UseDefaultProvider;
    context.userName = state.CurrentUserName;
    context.userTitle = state.CurrentUserTitle;
    LoadKeywordValues(accounts, carriers, config, accountGroups, fields, groupName, context);
}

// An index of 0 matches by caption only, because slots start at 1. LookupKeyword(3, caption,
// value) gives "Patient Name" whatever caption was passed in, since slot 3 comes before any later
// slot whose caption matches.
bool MergeEngine::LookupKeyword(int index, QString &caption, QString &value) const
{
    const QString wanted = unwrapToken(caption);
    const auto &captions = KeywordCaptions();
    for (int slot = 1; slot <= KeywordCount; ++slot) {
        const QString &own = captions[size_t(slot - 1)];
        // An uncaptioned slot is named by no token; matching it by number would hand the
        // merge an empty caption, and an empty caption would match every such slot.
        if (own.isEmpty())
            continue;
        if (slot == index || (!wanted.isEmpty() && own == wanted)) {
            caption = own;
            // The value is read through the letter policy, while the caption returned stays the
            // slot's own.
            value = KeywordValue(PolicySlot(slot, mLetterPolicy));
            return true;
        }
    }
    return false;
}

bool MergeEngine::KeywordValueFor(const QString &caption, QString &value) const
{
    // The caption is matched as given and is not unwrapped, so a whole token finds no slot here.
    const int slot = KeywordSlot(caption);
    if (slot == 0)
        return false;
    value = KeywordValue(PolicySlot(slot, mLetterPolicy));
    return true;
}

int MergeEngine::ReplaceKeyword(QTextDocument *document, const QString &keyword, const QString &value) const
{
    const QString caption = unwrapToken(keyword);
    if (caption.isEmpty())
        return 0; // "[~~]" names no keyword
    // Returning nullopt for every other caption leaves those tokens in the document.
    return richtext::KeywordReplacer::replace(document, [&](const QString &found) -> std::optional<QString> {
        if (found == caption)
            return value;
        return std::nullopt;
    });
}

int MergeEngine::MergeDocument(QTextDocument *document) const
{
    // Captions that no slot carries give nullopt, and their tokens stay in the document.
    return richtext::KeywordReplacer::replace(document, [this](const QString &caption) -> std::optional<QString> {
        QString value;
        if (KeywordValueFor(caption, value))
            return value;
        return std::nullopt;
    });
}

} // namespace qmk
