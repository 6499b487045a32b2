#pragma once

#include "platform/richtext/PageSetup.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;
class QPrinter;
class QTextDocument;

namespace richtext {

// Lays a letter out on its paper (PageSetup: size, margins, orientation) at a fixed
// resolution of 1440 dots per inch, whatever device it goes to, and paints its pages.
// Preview, print and PDF all paint from this one layout, so they break pages at the
// same places and pageCount() is the number of pages printed.
//
// The layout works on a copy of the document taken at construction; build a new
// Paginator after the document changes.
class Paginator
{
public:
    explicit Paginator(const QTextDocument *document);
    Paginator(const QTextDocument *document, const PageSetup &setup);
    ~Paginator();
    Paginator(const Paginator &) = delete;
    Paginator &operator=(const Paginator &) = delete;

    // Top margin of the first page, in twips, for letters whose header starts at the
    // paper's top edge. Page 1 then holds the text that fits between that margin and
    // its bottom margin; later pages keep the letter's top margin. A negative value
    // (the default), or one above the page's top margin, changes nothing.
    void setFirstPageTopMargin(int twips);

    int pageCount() const;
    PageSetup pageSetup() const { return mSetup; }
    // Paper size in twips, as laid out (landscape already applied).
    QSizeF pageSizeTwips() const { return mSetup.pageSizeTwips(); }

    // Paints page `page` (0-based) with the paper's corner at the painter's origin,
    // scaled to the painter's device resolution.
    void paintPage(int page, QPainter *painter) const;
    // The page as a white image at the given resolution.
    QImage renderPage(int page, int dpi = 96) const;
    // The text of a page, lines joined by '\n' (for checks of where pages break).
    QString pageText(int page) const;

    // Prints pages from..to (1-based, inclusive; to 0 = the last page) on the printer,
    // after giving it the letter's paper and no margins of its own. Copies and
    // collation are the printer's. False when the printer could not be started.
    bool print(QPrinter *printer, int fromPage = 1, int toPage = 0) const;
    // Writes every page to a PDF file; false with a message when it cannot.
    bool writePdf(const QString &path, QString *error = nullptr) const;

    static constexpr int kLayoutDpi = 1440;

private:
    // One page's share of the text laid out as one long column: document y from
    // `start` to `end` (twips). `clipTop`..`clipBottom` also takes in the space
    // between pages (cell padding, borders), which holds no text.
    struct Slice
    {
        double start = 0;
        double end = 0;
        double clipTop = 0;
        double clipBottom = 0;
    };

    PageSetup mSetup;
    std::unique_ptr<QTextDocument> mDoc;
    std::unique_ptr<QImage> mDevice;
    int mFirstTop = -1;
    QList<Slice> mSlices;

    void layOut();
    void paginate();
    double pageTop(int page) const;
};

} // namespace richtext
