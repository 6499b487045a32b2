#pragma once

#include "platform/reportkit/ReportRecording.h"

#include <QByteArray>

#include <optional>

namespace reportkit {

// Writes a recording straight to PDF: each page is one content stream of its
// rectangles, lines and text runs, each run one string of glyphs placed at
// its recorded base line and advanced by the font's design widths, which are
// the widths the layout measured. The faces are embedded as TrueType subsets
// holding only the glyphs drawn (glyph numbers kept), with a map back to the
// characters so the text can be searched and copied.
//
// A general painter would shape every run, lay every glyph out on its own and
// copy each page through large scratch buffers; a report needs none of that,
// so this costs about what writing its text does.
class ReportPdf
{
public:
    // The whole PDF file, or nothing when the recording needs what only the
    // painter can draw: a character its face lacks (the painter falls back to
    // another installed face), a translucent colour, or a face without
    // TrueType outlines.
    static std::optional<QByteArray> toBytes(const ReportRecording &recording);
};

} // namespace reportkit
