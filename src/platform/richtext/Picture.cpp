/*
 * Turns a Picture's stored bytes and sizes into what a QTextDocument shows, and keeps the original
 * bytes beside the shown image. addTo() builds a name from the picture's kind, a hash of its bytes
 * and its size in twips. It stores the Picture itself as a user resource under a second address
 * derived from that name. It stores the drawable image under the name as an image resource: a
 * decoded PNG, JPEG or DIB, or a grey crossed placeholder. find() and copy() look up both
 * resources by the same name.
 */
#include "platform/richtext/Picture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <algorithm>

namespace richtext {

namespace {

// An enum value outside the listed kinds falls out of the switch and gets "pict".
const char *kindName(Picture::Kind kind)
{
    switch (kind) {
    case Picture::Png: return "png";
    case Picture::Jpeg: return "jpeg";
    case Picture::Dib: return "dib";
    case Picture::Wmf: return "wmf";
    case Picture::Emf: return "emf";
    }
    return "pict";
}

QUrl originalUrl(const QString &name)
{
    return QUrl(QStringLiteral("qmkorig-") + name);
}

bool isMetafile(Picture::Kind kind)
{
    return kind == Picture::Wmf || kind == Picture::Emf;
}

// A device-independent bitmap in RTF lacks the file header that image readers need.
QImage decodeDib(const QByteArray &dib)
{
    // Data shorter than 40 bytes is refused before any of the fixed offsets below are read.
    if (dib.size() < 40)
        return {};
    auto u32 = [&](int at) {
        return quint32(quint8(dib[at])) | quint32(quint8(dib[at + 1])) << 8 | quint32(quint8(dib[at + 2])) << 16
            | quint32(quint8(dib[at + 3])) << 24;
    };
    auto u16 = [&](int at) { return quint32(quint8(dib[at])) | quint32(quint8(dib[at + 1])) << 8; };
    const quint32 headerSize = u32(0);
    if (headerSize < 12 || headerSize > quint32(dib.size()))
        return {};
    // A 12-byte core header keeps its bit count at offset 10. Longer headers keep it at offset 14
    // and keep the used-colour count at offset 32. When no colour count is given and the depth is
    // 8 bits or less, the palette is full: 8 bits gives 256 entries.
    quint32 bitCount = headerSize == 12 ? u16(10) : u16(14);
    quint32 colours = headerSize >= 40 ? u32(32) : 0;
    if (colours == 0 && bitCount <= 8)
        colours = 1u << bitCount;
    if (colours > 256)
        return {};
    // Example: a 40-byte header with 256 four-byte palette entries puts the pixels 14 + 40 + 1024
    // = 1078 bytes into the built file.
    const quint32 paletteBytes = colours * (headerSize == 12 ? 3 : 4);
    const quint32 offset = 14 + headerSize + paletteBytes;
    QByteArray file;
    file.reserve(dib.size() + 14);
    // The 14-byte file header is "BM" followed by the total file size, a zero reserved word and
    // the pixel offset, each 32-bit value little-endian.
    file.append("BM", 2);
    const quint32 total = quint32(dib.size()) + 14;
    for (quint32 v : {total, 0u, offset})
        for (int i = 0; i < 4; ++i)
            file.append(char((v >> (8 * i)) & 0xff));
    file.append(dib);
    return QImage::fromData(file, "BMP");
}

} // namespace

int Picture::widthTwips() const
{
    if (picwGoal > 0)
        return picwGoal;
    // Metafile sizes are in 0.01 mm, 2540 to the inch, so picw 5080 gives 2880 twips. Bitmap
    // pixels are taken at 96 per inch, 15 twips each, so 100 pixels give 1500 twips.
    if (isMetafile(kind))
        return picw * 1440 / 2540;
    return picw * 15;
}

int Picture::heightTwips() const
{
    if (pichGoal > 0)
        return pichGoal;
    if (isMetafile(kind))
        return pich * 1440 / 2540;
    return pich * 15;
}

QImage Picture::displayImage() const
{
    QImage image;
    if (kind == Png || kind == Jpeg)
        image = QImage::fromData(data, kind == Png ? "PNG" : "JPEG");
    else if (kind == Dib)
        image = decodeDib(data);
    if (!image.isNull())
        return image;
    // Metafiles and undecodable bitmaps: a placeholder of the picture's size, small
    // enough to keep memory bounded whatever size the file claims.
    const int w = std::clamp(widthTwips() / 15, 8, 1200);
    // Example for both sides: 1500 twips gives 100 pixels; 60 twips is raised to 8 and 90000 twips
    // is lowered to 1200.
    const int h = std::clamp(heightTwips() / 15, 8, 1200);
    QImage placeholder(w, h, QImage::Format_RGB32);
    placeholder.fill(QColor(0xe8, 0xe8, 0xe8));
    QPainter p(&placeholder);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(0, 0, w - 1, h - 1);
    p.drawLine(0, 0, w - 1, h - 1);
    p.drawLine(0, h - 1, w - 1, 0);
    return placeholder;
}

QString Picture::addTo(QTextDocument *document) const
{
    // Only the first 20 hex digits of the SHA-1 go into the name. Because the size in twips is
    // also part of the name, the same bytes at two sizes get two names.
    const QByteArray hash = QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex().left(20);
    const QString name = QStringLiteral("qmkpict-%1:%2-%3x%4")
                             .arg(QLatin1String(kindName(kind)), QLatin1String(hash))
                             .arg(widthTwips())
                             .arg(heightTwips());
    // Both resources are added only when the original is not stored yet, so a second picture with
    // the same name reuses the first picture's entries.
    const QUrl url(name);
    // Resources are keyed by address alone, so the original bytes need an address
    // of their own beside the image shown.
    if (document->resource(QTextDocument::UserResource, originalUrl(name)).isNull()) {
        document->addResource(QTextDocument::UserResource, originalUrl(name), QVariant::fromValue(*this));
        document->addResource(QTextDocument::ImageResource, url, displayImage());
    }
    return name;
}

std::optional<Picture> Picture::find(const QTextDocument *document, const QString &name)
{
    const QVariant v = document->resource(QTextDocument::UserResource, originalUrl(name));
    if (v.canConvert<Picture>())
        return v.value<Picture>();
    return std::nullopt;
}

void Picture::copy(const QTextDocument *from, QTextDocument *to, const QString &name)
{
    const QVariant original = from->resource(QTextDocument::UserResource, originalUrl(name));
    if (!original.isNull())
        to->addResource(QTextDocument::UserResource, originalUrl(name), original);
    const QVariant shown = from->resource(QTextDocument::ImageResource, QUrl(name));
    if (!shown.isNull())
        to->addResource(QTextDocument::ImageResource, QUrl(name), shown);
}

} // namespace richtext
