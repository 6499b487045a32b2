/*
 * Stores a PageSetup on a QTextDocument as a dynamic property and reports the paper size as it is
 * laid out. of() returns the defaults when the document is null or carries no setup, and applyTo()
 * overwrites whatever setup the document held before.
 */
#include "platform/richtext/PageSetup.h"

#include <QTextDocument>
#include <QVariant>

#include <cmath>

namespace richtext {

namespace {
const char *const kProperty = "qmkPageSetup";
}

QSizeF PageSetup::pageSizeTwips() const
{
    const int w = paperWidth > 0 ? paperWidth : 12240;
    const int h = paperHeight > 0 ? paperHeight : 15840;
    // Landscape swaps only a paper that is given taller than wide, so 12240x15840 becomes
    // 15840x12240; a paper that is already wide is kept as it is.
    if (landscape && w < h)
        return QSizeF(h, w);
    return QSizeF(w, h);
}

PageSetup PageSetup::of(const QTextDocument *document)
{
    if (!document)
        return {};
    const QVariant v = document->property(kProperty);
    if (v.canConvert<PageSetup>())
        return v.value<PageSetup>();
    return {};
}

void PageSetup::applyTo(QTextDocument *document) const
{
    if (document)
        document->setProperty(kProperty, QVariant::fromValue(*this));
}

void PageSetup::setMarginsInches(double left, double right, double top, double bottom)
{
    // Example: 1.3 inches gives lround(1872.0), which is 1872 twips.
    marginLeft = int(std::lround(left * 1440));
    marginRight = int(std::lround(right * 1440));
    marginTop = int(std::lround(top * 1440));
    marginBottom = int(std::lround(bottom * 1440));
}

} // namespace richtext
