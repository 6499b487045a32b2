#pragma once

#include <QByteArray>
#include <QString>

#include <array>

class QTextDocument;

namespace dbf {
class Table;
}

namespace qmk {

// Header, footer and page margins a letter is sent with: the practice's (config.dbf) or a
// group's own (its row of AccountGroups.dbf).
struct LetterLayout
{
    QByteArray header;
    QByteArray footer;
    std::array<double, 4> margins{1.0, 1.0, 1.0, 1.0}; // inches: left, right, top, bottom
};

// Every letter the office sends is put together the same way: the header, a paragraph break,
// the letter, a paragraph break and the footer, each keeping its own formatting, on the
// letter's paper with the layout's margins. Account letters, batch letters and the library
// maintainers' letter files all come from here.
class LetterComposer
{
public:
    // The layout of the row the cursor stands on (config.dbf or a group's row). A blank margin
    // is an inch; no row gives the layout's defaults.
    static LetterLayout layoutOf(const dbf::Table &row);

    // The layout of a group's letters: the practice's when the group's row says so
    // (DEFLETTER) or is missing, else the group's own. Sets appState().UseDefaultLetter and
    // UseDefaultProvider from the group's row (true, true without one). The groups cursor is
    // left on ACTGRPORD on the group's row; config stays on its current row.
    static LetterLayout groupLayout(const dbf::Table &config, dbf::Table &groups, const QString &group);

    // Replaces the document's content with the composed letter, its page margins those of the layout.
    static void compose(QTextDocument *document, const LetterLayout &layout, const QByteArray &letter);
    // The same, without touching the page margins the letter came with.
    static void composeKeepingPage(QTextDocument *document, const QByteArray &header, const QByteArray &letter,
                                   const QByteArray &footer);
    // The composed letter as RTF, ready to store.
    static QByteArray composeRtf(const LetterLayout &layout, const QByteArray &letter);

    // An account letter records the policy it was made for (1 primary, 2 secondary) among its
    // document's properties, so that it is merged with that policy whenever it is opened or
    // printed again, whatever was chosen for other letters since.
    static void recordPolicy(QTextDocument *letter, int policy);
    // The policy a stored letter was made for; 0 when it records none (a letter made before
    // letters recorded it, or a text that cannot be read).
    static int recordedPolicy(const QByteArray &letter);
};

} // namespace qmk
