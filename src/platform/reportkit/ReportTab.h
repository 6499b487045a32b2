#pragma once

namespace reportkit {

enum class Justify { Left, Center, Right };

// Box lines of a tab cell, combined with |.
enum BoxLine : int {
    BoxLineNone = 0,
    BoxLineTop = 1,
    BoxLineBottom = 2,
    BoxLineLeft = 4,
    BoxLineRight = 8,
    BoxLineAll = 15,
};

// A tab stop: the cell from position to position + width (inches from the
// left edge of the paper). Text is justified inside the cell shrunk by the
// inner margin on both sides; the box lines are drawn on the cell's edges and
// the shade (percent of black, 0 = none) fills it whenever the print position
// moves onto the cell.
struct ReportTab
{
    double position = 0;
    Justify justify = Justify::Left;
    double width = 0;
    double margin = 0;
    int lines = BoxLineNone;
    int shade = 0;
    bool operator==(const ReportTab &) const = default;
};

} // namespace reportkit
