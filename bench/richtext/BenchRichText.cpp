// Rich text benchmark: merging keywords into a letter against reading and writing
// that letter, and reading and writing a long document against reading its file.
//
// Figures (printed as measured; no goal was set before they were first measured):
//  - merge_vs_rtf_roundtrip: merging 40 keywords on a copy of the loaded letter against reading
//    and writing the letter once.
//  - read_50_pages_vs_raw, write_50_pages_vs_raw: reading and writing a 50-page document against
//    reading its file from the page cache, each side repeated the same number of times.
#include "platform/richtext/KeywordReplacer.h"
#include "platform/richtext/Memo.h"
#include "platform/richtext/Paginator.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "support/BenchSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Seconds for `times` runs: the best of five batches, so that a busy machine
// disturbs the figures less.
double seconds(const std::function<void()> &work, int times)
{
    return qmkbench::bestOf(5,
                            [&] {
                                for (int i = 0; i < times; ++i)
                                    work();
                            })
        / 1e9;
}

QByteArray paragraph(int i, bool keywords)
{
    static const char *captions[] = {"Patient Name",   "Account Number", "Total Charges",
                                     "Admission Date", "Discharge Date", "Insurance Policy #1 Carrier",
                                     "Provider Name",  "User Name"};
    QByteArray p = "\\pard\\fi360\\sa120\\qj\\f0\\fs22 ";
    p += "Paragraph " + QByteArray::number(i) + " of the appeal: we ask you to review the {\\b denied} claim ";
    if (keywords) {
        for (int k = 0; k < 2; ++k)
            p += QByteArray("for {\\i [~") + captions[(i * 2 + k) % 8] + "~]} ";
    }
    p += "and the services listed, billed on time under the terms of the contract in force.\\par\n";
    return p;
}

QByteArray letter(int paragraphs, bool keywords)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
                     "{\\colortbl;\\red255\\green0\\blue0;}\\paperw12240\\paperh15840\\margl1880\\margr1880"
                     "\\margt1440\\margb1440\n";
    for (int i = 0; i < paragraphs; ++i)
        rtf += paragraph(i, keywords);
    rtf +=
        "\\trowd\\trgaph108\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl Date\\cell Code\\cell Amount\\cell\\row\n}";
    return rtf;
}

} // namespace

int main(int argc, char **argv)
{
    qmkbench::useOffscreenUnlessSet();
    QGuiApplication app(argc, argv);
    const bool full = qmkbench::sizeIs("full");

    // Merge: a two-page letter with 40 keywords.
    const int merges = full ? 1000 : 100; // per batch
    const QByteArray twoPages = letter(20, true);
    QTextDocument source;
    richtext::loadMemo(twoPages, &source);
    if (richtext::KeywordReplacer::captions(&source).size() != 8)
        return 1;
    const auto lookup = [](const QString &caption) -> std::optional<QString> {
        return QStringLiteral("value of ") + caption;
    };
    int replaced = 0;
    const double merge = seconds(
        [&] {
            std::unique_ptr<QTextDocument> copy(source.clone());
            replaced = richtext::KeywordReplacer::replace(copy.get(), lookup);
        },
        merges);
    const double roundTrip = seconds(
        [&] {
            QTextDocument doc;
            richtext::RtfReader::read(twoPages, &doc);
            const QByteArray out = richtext::RtfWriter::write(&doc);
            if (out.isEmpty())
                std::abort();
        },
        merges);
    std::printf("%d-page letter: merge of %d keywords x%d: %.3f s; read+write x%d: %.3f s\n",
                richtext::Paginator(&source).pageCount(), replaced, merges, merge, merges, roundTrip);
    qmkbench::figure("merge_vs_rtf_roundtrip", merge / roundTrip);

    // A 50-page document against reading its file.
    QTemporaryDir dir;
    const QString path = dir.filePath("long.rtf");
    const QByteArray fifty = letter(1000, false);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(fifty);
    }
    const int reps = full ? 20 : 3;
    QByteArray data;
    const double raw = seconds(
        [&] {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                data = f.readAll();
        },
        reps);
    QTextDocument doc;
    const double read = seconds([&] { richtext::RtfReader::read(data, &doc); }, reps);
    QByteArray written;
    const double write = seconds([&] { written = richtext::RtfWriter::write(&doc); }, reps);
    std::printf("%d pages (%lld bytes, %d paragraphs) x%d: raw %.5f s, read %.3f s, write %.3f s\n",
                richtext::Paginator(&doc).pageCount(), static_cast<long long>(data.size()), doc.blockCount(), reps,
                raw, read, write);
    qmkbench::figure("read_50_pages_vs_raw", read / raw);
    qmkbench::figure("write_50_pages_vs_raw", write / raw);
    return 0;
}
