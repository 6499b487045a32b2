/*
 * Turns a QTextDocument into a text dump so tests can compare documents by string. The first line
 * holds the page set-up. Then each block gives a line with its table cell (if any), its block
 * format and its block character format. Each fragment follows on an indented line with its text
 * and character format. Numbers are rounded to two decimals, so tiny floating differences do not
 * break equality. fixture reads test inputs from the source tree.
 */
#include "DocumentDump.h"

#include "support/TestSupport.h"
#include "platform/richtext/PageSetup.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace richtexttest {

namespace {

QString n(double v)
{
    // Rounds to two decimals: 12.3456 gives 1234.56, rounded to 1235, then 12.35; QString::number
    // drops trailing zeros, so 12.5 stays "12.5".
    return QString::number(qRound(v * 100) / 100.0);
}

QString charText(const QTextCharFormat &f)
{
    QStringList p;
    // Families, size and weight always appear; the flags after them are added only when set.
    p << f.fontFamilies().toStringList().join(QLatin1Char('/')) << n(f.fontPointSize())
      << QString::number(f.fontWeight());
    if (f.fontItalic())
        p << QStringLiteral("i");
    if (f.fontUnderline())
        p << QStringLiteral("u");
    if (f.fontStrikeOut())
        p << QStringLiteral("s");
    // Colours are written only when the property is set, so an explicit colour and an inherited
    // one dump differently.
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        p << QStringLiteral("fg=") + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        p << QStringLiteral("bg=") + f.background().color().name();
    if (f.verticalAlignment() != QTextCharFormat::AlignNormal)
        p << QStringLiteral("va=%1").arg(f.verticalAlignment());
    if (f.isAnchor())
        p << QStringLiteral("href=") + f.anchorHref();
    if (f.isImageFormat()) {
        const QTextImageFormat img = f.toImageFormat();
        p << QStringLiteral("img=") + img.name() << n(img.width()) << n(img.height());
    }
    return p.join(QLatin1Char(','));
}

QString blockText(const QTextBlockFormat &f)
{
    QStringList p;
    // Alignment is masked to its horizontal bits so vertical alignment flags do not change the
    // dump.
    p << QString::number(int(f.alignment() & Qt::AlignHorizontal_Mask)) << n(f.leftMargin()) << n(f.rightMargin())
      << n(f.textIndent()) << n(f.topMargin()) << n(f.bottomMargin())
      << QStringLiteral("lh%1:%2").arg(f.lineHeightType()).arg(n(f.lineHeight()))
      << QStringLiteral("pb%1").arg(int(f.pageBreakPolicy()));
    // Each tab stop adds its type and rounded position, in stored order.
    for (const QTextOption::Tab &t : f.tabPositions())
        p << QStringLiteral("tab%1@%2").arg(int(t.type)).arg(n(t.position));
    return p.join(QLatin1Char(','));
}

} // namespace

QString dumpDocument(const QTextDocument *document)
{
    QStringList out;
    const richtext::PageSetup ps = richtext::PageSetup::of(document);
    out << QStringLiteral("page %1x%2 margins %3 %4 %5 %6 landscape %7")
               .arg(ps.paperWidth)
               .arg(ps.paperHeight)
               .arg(ps.marginLeft)
               .arg(ps.marginRight)
               .arg(ps.marginTop)
               .arg(ps.marginBottom)
               .arg(ps.landscape);
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        QString where;
        QTextCursor c(b);
        // Only blocks inside a table get this prefix; blocks outside a table get an empty one.
        if (QTextTable *t = c.currentTable()) {
            const QTextTableCell cell = t->cellAt(c);
            const QTextTableFormat tf = t->format();
            QStringList widths;
            for (const QTextLength &l : tf.columnWidthConstraints())
                widths << n(l.rawValue());
            // A cell without a brush prints "none", so an unshaded cell differs from one with a
            // coloured background.
            const QBrush shading = cell.format().background();
            where = QStringLiteral("[table %1x%2 border %3 pad %4 widths %5 cell %6,%7 bg %8] ")
                        .arg(t->rows())
                        .arg(t->columns())
                        .arg(n(tf.border()))
                        .arg(n(tf.cellPadding()))
                        .arg(widths.join(QLatin1Char(' ')))
                        .arg(cell.row())
                        .arg(cell.column())
                        .arg(shading.style() == Qt::NoBrush ? QStringLiteral("none") : shading.color().name());
        }
        // The block's own character format is included because an empty paragraph has no fragments
        // to carry its format.
        out << where + QStringLiteral("block {") + blockText(b.blockFormat()) + QStringLiteral("} {")
                + charText(b.charFormat()) + QLatin1Char('}');
        // Each fragment appears with its text quoted, so splits between runs of different formats
        // show in the dump.
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out << QStringLiteral("  \"") + it.fragment().text() + QStringLiteral("\" ")
                    + charText(it.fragment().charFormat());
    }
    return out.join(QLatin1Char('\n'));
}

QByteArray fixture(const QString &name)
{
    QFile f(qmktest::sourcePath(QStringLiteral("tests/platform/richtext/fixtures/") + name));
    // A missing or unreadable fixture gives empty bytes, which the caller cannot tell apart from
    // an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace richtexttest
