// qmkmanual INTRO.html HELPDIR OUT.pdf
// Lays the Quick Start introduction and then every help page, in the order of the help contents
// (HELPDIR/index.html), out on letter paper with the program's own paginator and writes the PDF
// that Help > Quick Start Tutorial opens.
#include "platform/richtext/Paginator.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextStream>

namespace {

QString readText(const QString &path, QTextStream &err)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err << "qmkmanual: cannot read " << path << ": " << f.errorString() << "\n";
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

// The body of an HTML page, without its head and styles.
QString bodyOf(const QString &html)
{
    static const QRegularExpression body(QStringLiteral("<body[^>]*>(.*)</body>"),
                                         QRegularExpression::DotMatchesEverythingOption
                                             | QRegularExpression::CaseInsensitiveOption);
    const auto m = body.match(html);
    QString text = m.hasMatch() ? m.captured(1) : html;
    // Links between pages mean nothing on paper; their text stays.
    static const QRegularExpression link(QStringLiteral("</?a\\b[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    return text.remove(link);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        err << "usage: qmkmanual INTRO.html HELPDIR OUT.pdf\n";
        return 2;
    }
    const QString intro = readText(args[1], err);
    const QDir help(args[2]);
    const QString index = readText(help.filePath(QStringLiteral("index.html")), err);
    if (intro.isEmpty() || index.isEmpty())
        return 1;

    QString html = QStringLiteral("<html><body style=\"font-family: Arial; font-size: 11pt\">") + bodyOf(intro);
    static const QRegularExpression page(QStringLiteral("href=\"(\\d+\\.html)\""));
    QStringList seen;
    for (auto it = page.globalMatch(index); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (seen.contains(name))
            continue;
        seen << name;
        const QString text = readText(help.filePath(name), err);
        if (text.isEmpty())
            return 1;
        html +=
            QStringLiteral("<div style=\"page-break-before: always\">") + bodyOf(text) + QStringLiteral("</div>");
    }
    html += QStringLiteral("</body></html>");

    QTextDocument doc;
    doc.setHtml(html);
    richtext::PageSetup setup;
    setup.setMarginsInches(1.0, 1.0, 1.0, 1.0);
    setup.applyTo(&doc);
    richtext::Paginator pages(&doc, setup);
    QString error;
    if (!pages.writePdf(args[3], &error)) {
        err << "qmkmanual: " << error << "\n";
        return 1;
    }
    return 0;
}
