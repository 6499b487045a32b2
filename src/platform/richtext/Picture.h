#pragma once

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QString>

#include <optional>

class QTextDocument;

namespace richtext {

// A picture of a letter (a practice's logo, a signature) as it came in the RTF: the
// original bytes and sizes are kept so that the writer writes them back unchanged.
// Metafiles (WMF, EMF) cannot be drawn here and are shown as a grey placeholder of
// their size. Sizes in twips; picw/pich as the file gave them (pixels for bitmaps,
// 0.01 mm for metafiles).
struct Picture
{
    enum Kind { Png, Jpeg, Dib, Wmf, Emf };

    Kind kind = Png;
    QByteArray data;
    int picw = 0;
    int pich = 0;
    int picwGoal = 0;
    int pichGoal = 0;
    int wmfMapMode = 8; // the N of \wmetafileN

    // Size shown, in twips (the goal size, else derived from picw/pich).
    int widthTwips() const;
    int heightTwips() const;
    // What the layout draws: the decoded bitmap or a placeholder of the right size.
    QImage displayImage() const;

    // Puts the picture into the document's resources; returns the image name to use
    // in a QTextImageFormat. The same bytes give the same name.
    QString addTo(QTextDocument *document) const;
    // The picture behind an image name, when the document got it from addTo.
    static std::optional<Picture> find(const QTextDocument *document, const QString &name);
    // Copies the picture behind an image name (shown image and original) to another document.
    static void copy(const QTextDocument *from, QTextDocument *to, const QString &name);
};

} // namespace richtext

Q_DECLARE_METATYPE(richtext::Picture)
