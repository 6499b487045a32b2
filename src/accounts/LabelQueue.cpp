/*
 * Builds a mailing-label entry from a letter's text and appends it to the Labels table.
 * fromLetterText finds the first paragraph holding "Attn:" and reads the contact after it, the
 * name from the next paragraph and up to three address lines after that. queueFromLetter hands
 * that entry to add, which opens Labels.dbf and writes one row marked INCLUDE.
 */
#include "accounts/LabelQueue.h"

#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpression>
#include <QStringList>

namespace accounts {

namespace {

const QString AttnMark = QStringLiteral("Attn:");

// Blanks and control characters at either end go; inner ones stay.
QString trimmed(const QString &s)
{
    int from = 0;
    int to = s.size();
    auto junk = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control || c.unicode() < 32; };
    while (from < to && junk(s.at(from)))
        ++from;
    while (to > from && junk(s.at(to - 1)))
        --to;
    return s.mid(from, to - from);
}

QStringList paragraphs(const QString &text)
{
    QString t = text;
    // "\r\n" is turned into one break before lone carriage returns are, so a Windows line end
    // gives one paragraph and not an empty one as well.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    t.replace(QChar::ParagraphSeparator, QChar('\n'));
    t.replace(QChar::LineSeparator, QChar('\n'));
    return t.split(QChar('\n'));
}

bool startsLetterBody(const QString &line)
{
    return line.startsWith(QStringLiteral("RE:"), Qt::CaseInsensitive)
        || line.startsWith(QStringLiteral("Dear "), Qt::CaseInsensitive);
}

bool holdsKeyword(const QString &s)
{
    // Greedy match: any "[~" followed anywhere later by "~]" counts, so text still holding such a
    // token is not queued.
    static const QRegularExpression token(QStringLiteral("\\[~.*~\\]"));
    return token.match(s).hasMatch();
}

QString cutToField(const dbf::Table &table, const QString &field, const QString &value)
{
    // Only a character field of that name (case ignored) cuts the value to its declared length;
    // any other field keeps the whole value.
    for (const dbf::FieldDef &f : table.fields())
        if (f.name.compare(field, Qt::CaseInsensitive) == 0 && f.type == dbf::FieldType::Character)
            return value.left(f.length);
    return value;
}

} // namespace

bool LabelQueue::fromLetterText(const QString &text, LabelEntry &entry)
{
    const QStringList paras = paragraphs(text);
    int at = -1;
    int pos = -1;
    for (int i = 0; i < paras.size(); ++i) {
        pos = paras.at(i).indexOf(AttnMark, 0, Qt::CaseInsensitive);
        if (pos >= 0) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return false;
    auto para = [&](int i) { return i < paras.size() ? paras.at(i) : QString(); };
    // What follows the mark, also when the mark is not at the paragraph's start
    // (taking fixed character positions would then cut into the text before it).
    LabelEntry e;
    // The cut to MaxContactLength comes before trimming, so leading blanks count against it.
    // Example: "To: Attn: Billing" has the mark at 4, giving "Billing".
    e.contact = trimmed(paras.at(at).mid(pos + AttnMark.size()).left(MaxContactLength));
    // The name is not trimmed; past the last paragraph it is empty.
    e.name = para(at + 1);
    QStringList lines;
    for (int i = 2; i <= 4; ++i) {
        const QString line = trimmed(para(at + i));
        // The letter goes on after the address: its subject or salutation, or two empty lines
        // where a carrier without an address left its block empty, are no address lines.
        if (startsLetterBody(line) || (line.isEmpty() && !lines.isEmpty() && lines.last().isEmpty())) {
            while (lines.size() < 3)
                lines << QString();
            break;
        }
        lines << line;
    }
    e.address = lines.at(0);
    // The first line is always kept, even when empty; the later ones are joined by a line feed
    // only when they hold text, so "1 Main St", "", "Springfield" becomes "1 Main
    // St\nSpringfield".
    for (int i = 1; i < 3; ++i)
        if (!lines.at(i).isEmpty())
            e.address += QChar(10) + lines.at(i);
    e.address = e.address.left(MaxAddressLength);
    if (holdsKeyword(e.contact) || holdsKeyword(e.name) || holdsKeyword(e.address))
        return false;
    entry = e;
    return true;
}

bool LabelQueue::add(const LabelEntry &entry)
{
    dbf::Table labels;
    if (!qmk::OpenDataTable(labels, QStringLiteral("Labels.dbf")))
        return false;
    return add(labels, entry);
}

bool LabelQueue::add(dbf::Table &labels, const LabelEntry &entry)
{
    try {
        labels.append();
        labels.setText(QStringLiteral("CONTACT"), cutToField(labels, QStringLiteral("CONTACT"), entry.contact));
        labels.setText(QStringLiteral("NAME"), cutToField(labels, QStringLiteral("NAME"), entry.name));
        labels.setMemo(QStringLiteral("ADDRESS"), entry.address);
        labels.setBoolean(QStringLiteral("INCLUDE"), true);
        labels.post();
        labels.flush();
    } catch (const dbf::DbfError &e) {
        // A failure before post leaves the cursor appending, so the half-filled row is dropped;
        // the error is shown and false returned.
        if (labels.state() == dbf::Table::State::Append)
            labels.cancel();
        ui::dialogs().error(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool LabelQueue::queueFromLetter(const QString &text)
{
    LabelEntry entry;
    // Nothing is opened when the letter gives no entry.
    return fromLetterText(text, entry) && add(entry);
}

} // namespace accounts
