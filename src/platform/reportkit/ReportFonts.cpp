/*
 * Supplies report layout metrics in inches from font design metrics. faceFor builds a Face once
 * per (name, bold, italic). The Face loads a QRawFont through drawingFont at kEm pixels and keeps
 * ascent, descent, leading and glyph advances per em. Each public metric function scales these by
 * font.size / 72. Faces live in a file-local map guarded by gFacesMutex, and this file never
 * removes them, so returned references stay valid. Substitutions are installed before the first
 * face or drawing font is made.
 */
#include "platform/reportkit/ReportFonts.h"

#include "platform/reportkit/ReportError.h"

#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QRawFont>

#include <array>
#include <map>
#include <memory>
#include <mutex>

namespace reportkit {

namespace {

// The raw font is loaded at this pixel size; its design metrics scale linearly.
constexpr int kEm = 2048;

const std::array<std::pair<const char *, const char *>, 6> kSubstitutes{{
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
}};

// Design metrics of one face (family, bold, italic), per em.
class Face
{
public:
    // When no raw font can be made, fixed fallback metrics and half an em per UTF-16 unit keep
    // layout running.
    explicit Face(const QFont &font)
    {
        mRaw = QRawFont::fromFont(font);
        if (mRaw.isValid()) {
            mRaw.setPixelSize(kEm);
            mAscent = mRaw.ascent() / kEm;
            mDescent = mRaw.descent() / kEm;
            mLeading = mRaw.leading() / kEm;
            mFamily = mRaw.familyName();
        } else {
            // No usable font at all: keep layout going with typical sans metrics.
            mAscent = 0.905;
            mDescent = 0.212;
            mLeading = 0.033;
        }
        // Precomputes advances for the 256 code units below 256, so common text needs neither the
        // lock nor the hash.
        for (char16_t c = 0; c < mLatin1.size(); ++c)
            mLatin1[c] = measure(QString(QChar(c)));
    }

    double advance(QStringView text) const
    {
        double sum = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            char16_t c = text[i].unicode();
            if (c < mLatin1.size()) {
                sum += mLatin1[c];
                continue;
            }
            // A high surrogate followed by another unit is measured together with it as one piece;
            // any other unit is measured alone.
            qsizetype n = (QChar::isHighSurrogate(c) && i + 1 < text.size()) ? 2 : 1;
            QString piece = text.mid(i, n).toString();
            i += n - 1;
            // Other characters are measured once and cached; the mutex lets concurrent callers
            // share one const Face and fill mOther.
            QMutexLocker lock(&mMutex);
            auto it = mOther.find(piece);
            if (it == mOther.end())
                it = mOther.insert(piece, measure(piece));
            sum += it.value();
        }
        return sum;
    }

    double mAscent = 0, mDescent = 0, mLeading = 0;
    QString mFamily;

private:
    double measure(const QString &text) const
    {
        if (!mRaw.isValid())
            return text.size() * 0.5;
        QList<quint32> glyphs = mRaw.glyphIndexesForString(text);
        QList<QPointF> advances = mRaw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        double sum = 0;
        for (const QPointF &a : advances)
            sum += a.x();
        // Advances come in pixels at kEm, so dividing by kEm gives ems.
        return sum / kEm;
    }

    QRawFont mRaw;
    std::array<double, 256> mLatin1{};
    mutable QMutex mMutex;
    mutable QHash<QString, double> mOther;
};

QMutex gFacesMutex;
std::map<std::tuple<QString, bool, bool>, std::unique_ptr<Face>> gFaces;

const Face &faceFor(const ReportFont &font)
{
    QMutexLocker lock(&gFacesMutex);
    // Size and underline are not in the key: size is applied by scaling afterwards, so one face
    // serves every size.
    auto key = std::make_tuple(font.name, font.bold, font.italic);
    auto it = gFaces.find(key);
    if (it == gFaces.end()) {
        // Fonts need the application's font database; without it Qt would abort.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            throw ReportError(QStringLiteral("Reports can only be laid out while the program runs."));
        ReportFonts::installSubstitutions();
        auto face = std::make_unique<Face>(ReportFonts::drawingFont(font, kEm));
        it = gFaces.emplace(key, std::move(face)).first;
    }
    return *it->second;
}

} // namespace

void ReportFonts::installSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto &[from, to] : kSubstitutes)
            QFont::insertSubstitution(QString::fromLatin1(from), QString::fromLatin1(to));
    });
}

// Case-insensitive match against the substitution table; an unlisted name is returned unchanged.
QString ReportFonts::family(const QString &name)
{
    for (const auto &[from, to] : kSubstitutes)
        if (name.compare(QLatin1String(from), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(to);
    return name;
}

QFont ReportFonts::drawingFont(const ReportFont &font, int pixelSize)
{
    installSubstitutions();
    QFont f(family(font.name));
    // Clamped to at least 1 pixel, so a zero or negative size still yields a font.
    f.setPixelSize(qMax(1, pixelSize));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    // Widths must be the design widths the layout measured.
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::NoSubpixelAntialias));
    return f;
}

double ReportFonts::ascent(const ReportFont &font)
{
    // A 12-point font with ascent 0.905 em gives 0.905 × 12 / 72 ≈ 0.151 inch.
    return faceFor(font).mAscent * font.size / 72.0;
}

double ReportFonts::descent(const ReportFont &font)
{
    return faceFor(font).mDescent * font.size / 72.0;
}

double ReportFonts::leading(const ReportFont &font)
{
    return faceFor(font).mLeading * font.size / 72.0;
}

double ReportFonts::lineHeight(const ReportFont &font)
{
    const Face &f = faceFor(font);
    return (f.mAscent + f.mDescent + f.mLeading) * font.size / 72.0;
}

double ReportFonts::textWidth(const ReportFont &font, QStringView text)
{
    return faceFor(font).advance(text) * font.size / 72.0;
}

QString ReportFonts::resolvedFamily(const ReportFont &font)
{
    return faceFor(font).mFamily;
}

} // namespace reportkit
