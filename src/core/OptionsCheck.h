#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QLineEdit;

namespace qmk {

// Rules of the practice's status type and priority level names: the named names come
// first, so that the lists the accounts choose from have no holes.
class OptionsCheck
{
public:
    // The names (1-based) holding a name after an empty slot; a list whose names all
    // come first, or an empty list, gives none. A name of blanks counts as empty.
    static QList<int> namesAfterBlank(const QStringList &names);

    // Letter margins, in inches, as typed in their boxes, in the order top, left, right, bottom
    // (captions: the boxes' labels). A margin is a number from 0 to 99.99 (an empty box leaves the
    // margin to the letter's own); the left and right margins together, and the top and bottom
    // ones, leave at least an inch of a Letter page (8.5 by 11 inches) for text.
    struct MarginRefusal
    {
        int box = -1; // the box refused (0 top ... 3 bottom); -1: all are fine
        QString message;
    };
    static MarginRefusal checkMargins(const QStringList &texts, const QStringList &captions);
    // checkMargins over the boxes top, left, right, bottom (captioned so): false when one is
    // refused; the user was told and the box has the focus.
    static bool acceptMargins(const QList<QLineEdit *> &boxes);
    static constexpr double PageWidth = 8.5;
    static constexpr double PageHeight = 11.0;
    static constexpr double LeastText = 1.0;
};

} // namespace qmk
