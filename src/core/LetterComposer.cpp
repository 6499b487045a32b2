/*
 * Reads a letter layout from the current row of config.dbf or of a group, choosing between them by
 * the group's DEFLETTER flag. It then assembles header, letter and footer into one QTextDocument
 * and sets its margins. The letter is loaded first and the header and footer are inserted around
 * it. A letter's policy is stored as a document property and read back from stored RTF.
 */
#include "core/LetterComposer.h"

#include "core/AppState.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/DocumentProperties.h"
#include "platform/richtext/Memo.h"
#include "platform/richtext/PageSetup.h"
#include "platform/richtext/RtfError.h"
#include "platform/richtext/RtfReader.h"

#include <QTextCursor>
#include <QTextDocument>

namespace qmk {

namespace {

double marginOr(const dbf::Table &row, const QString &field, double fallback)
{
    // A table lacking the field, or a null value in it, keeps the fallback, which is one inch from
    // LetterLayout.
    return row.hasField(field) && !row.isNull(field) ? row.number(field) : fallback;
}

} // namespace

LetterLayout LetterComposer::layoutOf(const dbf::Table &row)
{
    LetterLayout layout;
    // A closed table or record number 0 gives the default layout, with an empty header and footer.
    if (!row.isOpen() || row.recNo() == 0)
        return layout;
    layout.header = row.memoBytes(QStringLiteral("HEADER"));
    layout.footer = row.memoBytes(QStringLiteral("FOOTER"));
    const char *fields[] = {"MARGINL", "MARGINR", "MARGINT", "MARGINB"};
    for (int i = 0; i < 4; ++i)
        layout.margins[i] = marginOr(row, QLatin1String(fields[i]), layout.margins[i]);
    return layout;
}

LetterLayout LetterComposer::groupLayout(const dbf::Table &config, dbf::Table &groups, const QString &group)
{
    AppState &state = appState();
    // Both flags are set to true first, so a group that is not found, or a closed groups table,
    // leaves the practice's settings in force.
    state.UseDefaultLetter = true;
    state.UseDefaultProvider = true;
    bool found = false;
    if (groups.isOpen()) {
        groups.setCurrentTag(QStringLiteral("ACTGRPNAME"));
        found = groups.findKey({group});
        // The row is remembered under the name tag and returned to after switching to ACTGRPORD,
        // so the cursor ends on the group's row in that order.
        const dbf::Bookmark row = found ? groups.bookmark() : 0;
        if (found) {
            state.UseDefaultProvider = groups.boolean(QStringLiteral("DEFPROVIDE"));
            state.UseDefaultLetter = groups.boolean(QStringLiteral("DEFLETTER"));
        }
        groups.setCurrentTag(QStringLiteral("ACTGRPORD"));
        if (found)
            groups.gotoBookmark(row);
    }
    // Without the group's row the practice's settings apply.
    return layoutOf(state.UseDefaultLetter || !found ? config : groups);
}

void LetterComposer::composeKeepingPage(QTextDocument *document, const QByteArray &header,
                                        const QByteArray &letter, const QByteArray &footer)
{
    // The letter is read first so that the document keeps its paper and default font; an empty
    // paragraph on either side of it then takes the header's last and the footer's first line.
    richtext::Memo::load(letter, document);
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::Start);
    // Inserting a block at the start and another at the end gives one empty paragraph before the
    // letter's text and one after it.
    cursor.insertBlock();
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    if (!header.isEmpty()) {
        cursor.movePosition(QTextCursor::Start);
        richtext::Memo::insert(cursor, header);
    }
    if (!footer.isEmpty()) {
        cursor.movePosition(QTextCursor::End);
        richtext::Memo::insert(cursor, footer);
    }
}

void LetterComposer::compose(QTextDocument *document, const LetterLayout &layout, const QByteArray &letter)
{
    composeKeepingPage(document, layout.header, letter, layout.footer);
    // The page is read back from the document the letter was loaded into, so only the margins
    // change.
    richtext::PageSetup page = richtext::PageSetup::of(document);
    page.setMarginsInches(layout.margins[0], layout.margins[1], layout.margins[2], layout.margins[3]);
    page.applyTo(document);
}

QByteArray LetterComposer::composeRtf(const LetterLayout &layout, const QByteArray &letter)
{
    QTextDocument document;
    compose(&document, layout, letter);
    return richtext::Memo::save(&document);
}

namespace {
const QString kPolicyProperty = QStringLiteral("LetterPolicy");
} // namespace

void LetterComposer::recordPolicy(QTextDocument *letter, int policy)
{
    // Any value other than 2 is stored as 1, so the property holds 1 or 2.
    richtext::DocumentProperties::set(letter, kPolicyProperty, QString::number(policy == 2 ? 2 : 1));
}

int LetterComposer::recordedPolicy(const QByteArray &letter)
{
    try {
        const QString value = richtext::RtfReader::properties(letter).value(kPolicyProperty);
        // A missing property gives an empty value and so 0, as does any text other than "1" or
        // "2".
        return value == QLatin1String("1") || value == QLatin1String("2") ? value.toInt() : 0;
    } catch (const richtext::RtfError &) {
        // An RTF read error counts as no recorded policy instead of reaching the caller.
        return 0;
    }
}

} // namespace qmk
