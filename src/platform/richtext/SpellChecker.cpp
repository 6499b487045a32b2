/*
 * Checks spelling through Hunspell. load builds one Hunspell from an affix and dictionary file,
 * adds the extra word lists and then the user's word file, and reads the encoding named in the
 * affix file. Every word passes through encode and decode between QString and that encoding. words
 * splits text into word spans and skips merge keywords; nextMisspelling runs isCorrect over those
 * spans. Ignored words live only in memory, and each load clears them.
 */
#include "platform/richtext/SpellChecker.h"

#include <hunspell/hunspell.hxx>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace richtext {

namespace {

bool isWordChar(QChar c)
{
    // Both the straight and the typographic apostrophe join a word, so "don't" stays one word.
    return c.isLetterOrNumber() || c == QLatin1Char('\'') || c == QChar(0x2019);
}

// The affix file's SET line names its encoding: "SET UTF-8" gives "UTF-8". Without one, or when
// the file cannot be opened, ISO-8859-1 is used.
QString readEncoding(const QString &affPath)
{
    QFile file(affPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("ISO-8859-1");
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith("SET "))
            return QString::fromLatin1(line.mid(4).trimmed());
    }
    return QStringLiteral("ISO-8859-1");
}

} // namespace

QString SpellChecker::defaultAffix()
{
    return QStringLiteral("/usr/share/hunspell/en_US.aff");
}

QString SpellChecker::defaultDictionary()
{
    return QStringLiteral("/usr/share/hunspell/en_US.dic");
}

QStringList SpellChecker::defaultExtraDictionaries()
{
    return {QStringLiteral("/usr/share/hunspell/en_med_glut.dic")};
}

SpellChecker::SpellChecker() = default;
SpellChecker::~SpellChecker() = default;

bool SpellChecker::load(const QString &affPath, const QString &dicPath, const QStringList &extraDics,
                        const QString &userWordsPath, QString *error)
{
    // Reset first, so a failed load leaves the checker unloaded; isCorrect then accepts every
    // word.
    mHunspell.reset();
    mIgnored.clear();
    QStringList missing;
    // Every file is checked before any is loaded, so the message lists all missing files at once.
    for (const QString &path : QStringList{affPath, dicPath} + extraDics) {
        if (!QFileInfo(path).isReadable())
            missing << path;
    }
    if (!missing.isEmpty()) {
        if (error)
            *error = QStringLiteral("The spelling dictionaries could not be found:\n%1\n\nSpelling cannot be "
                                    "checked until they are installed.")
                         .arg(missing.join(QLatin1Char('\n')));
        return false;
    }
    auto hunspell =
        std::make_unique<Hunspell>(QFile::encodeName(affPath).constData(), QFile::encodeName(dicPath).constData());
    for (const QString &extra : extraDics) {
        // add_dic returns non-zero on failure, and any failure stops the load before mHunspell is
        // replaced.
        if (hunspell->add_dic(QFile::encodeName(extra).constData()) != 0) {
            if (error)
                *error = QStringLiteral("The spelling dictionary %1 could not be read.").arg(extra);
            return false;
        }
    }
    mHunspell = std::move(hunspell);
    mEncoding = readEncoding(affPath);
    mUserWordsPath = userWordsPath;
    QFile user(userWordsPath);
    // A user file that is missing or unreadable is not an error. Its lines are read as UTF-8,
    // trimmed, and blank lines skipped.
    if (!userWordsPath.isEmpty() && user.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(user.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QString word = line.trimmed();
            if (!word.isEmpty())
                mHunspell->add(encode(word));
        }
    }
    return true;
}

std::string SpellChecker::encode(const QString &word) const
{
    // An encoding name QStringEncoder does not know falls back to UTF-8 bytes.
    QStringEncoder encoder(mEncoding.toLatin1().constData());
    if (!encoder.isValid())
        return word.toStdString();
    const QByteArray bytes = encoder.encode(word);
    return std::string(bytes.constData(), bytes.size());
}

QString SpellChecker::decode(const std::string &bytes) const
{
    QStringDecoder decoder(mEncoding.toLatin1().constData());
    if (!decoder.isValid())
        return QString::fromStdString(bytes);
    return decoder.decode(QByteArray::fromStdString(bytes));
}

bool SpellChecker::isCorrect(const QString &word) const
{
    // The ignore check compares the word exactly as given, before the apostrophe is normalised.
    if (!mHunspell || mIgnored.contains(word))
        return true;
    QString normal = word;
    // The typographic apostrophe is matched as the ASCII one.
    normal.replace(QChar(0x2019), QLatin1Char('\''));
    return mHunspell->spell(encode(normal));
}

QStringList SpellChecker::suggestions(const QString &word, int maximum) const
{
    QStringList result;
    if (!mHunspell)
        return result;
    // The list is cut at maximum, so a maximum of 0 returns nothing.
    for (const std::string &s : mHunspell->suggest(encode(word))) {
        if (result.size() >= maximum)
            break;
        result << decode(s);
    }
    return result;
}

bool SpellChecker::addUserWord(const QString &word)
{
    const QString w = word.trimmed();
    if (w.isEmpty())
        return false;
    // The word is accepted for this session even when it cannot be saved.
    if (mHunspell)
        mHunspell->add(encode(w));
    // Without a user file path nothing is saved, so false is returned.
    if (mUserWordsPath.isEmpty())
        return false;
    QFile file(mUserWordsPath);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return false;
    return file.write(w.toUtf8() + '\n') > 0;
}

void SpellChecker::ignore(const QString &word)
{
    mIgnored.insert(word);
}

QList<QPair<int, int>> SpellChecker::words(const QString &text)
{
    QList<QPair<int, int>> result;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        // "it's [~Name~] fine" gives (0,4) and (14,4). A "[~" with no closing "~]" is read as
        // ordinary text.
        if (text.at(i) == QLatin1Char('[') && i + 1 < n && text.at(i + 1) == QLatin1Char('~')) {
            const int end = text.indexOf(QStringLiteral("~]"), i + 2);
            if (end >= 0) {
                i = end + 2;
                continue;
            }
        }
        if (!text.at(i).isLetterOrNumber()) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && isWordChar(text.at(j)))
            ++j;
        int len = j - i;
        // Trailing apostrophes are trimmed: "dogs'" gives length 4. Positions are UTF-16 units.
        while (len > 0 && !text.at(i + len - 1).isLetterOrNumber()) // trailing apostrophes
            --len;
        result.append({i, len});
        i = j;
    }
    return result;
}

std::optional<SpellChecker::Misspelling> SpellChecker::nextMisspelling(const QString &text, int from) const
{
    if (!mHunspell)
        return std::nullopt;
    for (const auto &[pos, len] : words(text)) {
        // A word that starts before from is skipped even if it runs past from.
        if (pos < from)
            continue;
        const QString word = text.mid(pos, len);
        if (!isCorrect(word))
            return Misspelling{pos, len, word};
    }
    return std::nullopt;
}

} // namespace richtext
