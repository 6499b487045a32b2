/*
 * Derives facts from a recording: the page size as drawn, a font table without duplicates, and a
 * page's text joined for search.
 */
#include "platform/reportkit/ReportRecording.h"

namespace reportkit {

QSizeF ReportRecording::pageSize() const
{
    if (orientation == Orientation::Landscape)
        return paperSize.transposed();
    return paperSize;
}

quint32 ReportRecording::fontIndex(const ReportFont &font)
{
    // Equal fonts share one index, and a repeat returns the first match; a font that differs in
    // any field, such as 10 pt against 11 pt, gets a new entry.
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == font)
            return quint32(i);
    fonts.push_back(font);
    return quint32(fonts.size() - 1);
}

QString ReportRecording::pageText(int page) const
{
    QStringList parts;
    if (page < 0 || page >= pageCount())
        return {};
    for (const ReportTextRun &run : pages[size_t(page)].texts)
        parts << run.text;
    return parts.join(QLatin1Char(' '));
}

} // namespace reportkit
