#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QFont;

namespace exchange {

// The lines of a note's text as the notes box shows them: the text split at its line breaks, and
// each line too wide for the box wrapped at the last blank that keeps it within the width. A
// single word wider than the box is broken where the width ends. A final empty line (the text
// ending in a line break) is no line; an empty text has none.
class ExportNoteLines
{
public:
    using Measure = std::function<int(const QString &)>;

    ExportNoteLines(int width, Measure measure);
    // A box of the given pixel width showing the text in the font.
    static ExportNoteLines forFont(const QFont &font, int boxWidth);

    QStringList lines(const QString &text) const;

private:
    void wrap(const QString &line, QStringList &out) const;

    int mWidth;
    Measure mMeasure;
};

} // namespace exchange
