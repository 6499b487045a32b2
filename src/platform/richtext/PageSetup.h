#pragma once

#include <QMetaType>
#include <QSizeF>

class QTextDocument;

namespace richtext {

// Paper size, margins and orientation of a letter, in twips (1/1440 inch), as RTF
// keeps them. They travel with the document (a property of the QTextDocument) so
// that the writer writes back what the reader found and the paginator lays pages
// out on that paper. Defaults are the letter editor's: US Letter portrait, left and
// right margins 1880, top and bottom 1440.
struct PageSetup
{
    int paperWidth = 12240;
    int paperHeight = 15840;
    int marginLeft = 1880;
    int marginRight = 1880;
    int marginTop = 1440;
    int marginBottom = 1440;
    bool landscape = false;

    // Paper as laid out: landscape swaps a portrait-given paper.
    QSizeF pageSizeTwips() const;
    bool operator==(const PageSetup &other) const = default;

    // The page set-up kept on the document; the defaults when it has none.
    static PageSetup of(const QTextDocument *document);
    void applyTo(QTextDocument *document) const;
    // Sets the margins from inches (left, right, top, bottom), rounded to whole twips.
    void setMarginsInches(double left, double right, double top, double bottom);
};

} // namespace richtext

Q_DECLARE_METATYPE(richtext::PageSetup)
