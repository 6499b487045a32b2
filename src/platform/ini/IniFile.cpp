#include "platform/ini/IniFile.h"

#include "platform/ini/IniError.h"
#include "platform/ini/WholeFile.h"

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ini {

namespace {

int gLockTimeoutMs = 15000;

// Identity of the file's current contents: an atomic replace gives a new inode, an
// in-place change a new size or time.
struct FileStamp
{
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;

    bool operator==(const FileStamp &) const = default;
};

FileStamp stampOf(const QString &path)
{
    FileStamp s;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        s.exists = true;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
    return s;
}

// Holds an open-file-description lock on the settings file itself, so that no lock file is left
// beside it. A writer replaces the file by a rename, so a lock taken on a file that was replaced
// meanwhile guards nothing: the lock is taken again on the file now in its place. The lock
// belongs to this open handle only and goes away with the process, so a crashed workstation
// never leaves the file locked.
class LockFile
{
public:
    explicit LockFile(const QString &iniPath)
    {
        const QByteArray local = QFile::encodeName(iniPath);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(gLockTimeoutMs);
        for (;;) {
            struct stat before;
            mCreated = ::stat(local.constData(), &before) != 0;
            mFd = ::open(local.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (mFd < 0)
                throw IniError(QStringLiteral("Unable to lock the settings file %1: %2")
                                   .arg(iniPath, WholeFile::reasonOf(errno)));
            struct flock fl;
            std::memset(&fl, 0, sizeof fl);
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            int err = 0;
            while (::fcntl(mFd, F_OFD_SETLK, &fl) != 0) {
                err = errno;
                if ((err != EAGAIN && err != EACCES && err != EINTR)
                    || std::chrono::steady_clock::now() >= deadline)
                    break;
                err = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (err) {
                ::close(mFd);
                mFd = -1;
                throw IniError(
                    err == EAGAIN || err == EACCES
                        ? QStringLiteral("The settings file %1 stays locked by another workstation.").arg(iniPath)
                        : QStringLiteral("Unable to lock the settings file %1: %2")
                              .arg(iniPath, WholeFile::reasonOf(err)));
            }
            struct stat held, now;
            if (::fstat(mFd, &held) == 0 && ::stat(local.constData(), &now) == 0 && held.st_dev == now.st_dev
                && held.st_ino == now.st_ino) {
                mPath = local;
                return;
            }
            ::close(mFd); // replaced by another writer meanwhile: lock the new file
            mFd = -1;
        }
    }
    // A file made only to be locked goes again when nothing was written into it, so that a
    // failed or empty change leaves no file where there was none.
    ~LockFile()
    {
        struct stat st;
        if (mCreated && !mWritten && ::fstat(mFd, &st) == 0 && st.st_size == 0)
            ::unlink(mPath.constData());
        if (mFd >= 0)
            ::close(mFd);
    }
    void written() { mWritten = true; }
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

private:
    int mFd = -1;
    QByteArray mPath;
    bool mCreated = false;
    bool mWritten = false;
};

// Writes the settings through the one whole-file writer `file` (made for `path`): a full disk or a
// crash leaves the old file as it was. Raises IniError naming the file and the cause.
// keepAside: the complete file is left under its temporary name, which is returned, for the caller
// to put in place while `file` lives.
QString writeWhole(WholeFile &file, const QString &path, const std::string &bytes, bool keepAside = false)
{
    QString done;
    if (file.open() && file.append(QByteArrayView(bytes.data(), qsizetype(bytes.size()))))
        done = keepAside ? file.keepAside() : (file.commit() ? path : QString());
    if (done.isEmpty())
        throw IniError(QStringLiteral("Unable to write to the settings file %1: %2. The file was left as it was.")
                           .arg(path, file.errorString()));
    return done;
}

QString decodeText(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

// A line break inside a name or value would start a new line of the file and could
// plant a key of its own; it is stored as a blank instead.
QByteArray oneLine(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.toUtf8();
}

bool leadingInteger(const QString &text, int *value)
{
    int i = 0;
    const int n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 v = 0;
    int digits = 0;
    for (; i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i, ++digits) {
        if (v <= qint64(INT_MAX) + 1)
            v = v * 10 + (text.at(i).unicode() - '0');
    }
    if (digits == 0)
        return false;
    if (negative)
        v = -v;
    *value = static_cast<int>(std::clamp<qint64>(v, INT_MIN, INT_MAX));
    return true;
}

} // namespace

struct IniFile::Private
{
    QString path;
    CSimpleIniA ini{false, false, false};
    FileStamp stamp;
    bool batch = false; // inside update(): the lock is held, write once at the end
    bool dirty = false;
    QString readProblem; // why a file that is there could not be read; empty when it read

    // Reads the file into memory. strict: a file that exists but cannot be read is an
    // error (a writer must not replace it with only its own keys).
    void load(bool strict)
    {
        ini.Reset();
        ini.SetSpaces(false);
        readProblem.clear();
        stamp = stampOf(path);
        if (!stamp.exists)
            return;
        QFile f(path);
        if (!QFileInfo(path).isFile())
            readProblem = QStringLiteral("Unable to read the settings file %1: it is not a file.").arg(path);
        else if (!f.open(QIODevice::ReadOnly))
            readProblem = QStringLiteral("Unable to read the settings file %1: %2").arg(path, f.errorString());
        if (!readProblem.isEmpty()) {
            if (strict)
                throw IniError(readProblem);
            return;
        }
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError)
            readProblem = QStringLiteral("Unable to read the settings file %1: %2").arg(path, f.errorString());
        const QByteArray utf8 = decodeText(bytes).toUtf8();
        if (readProblem.isEmpty() && ini.LoadData(utf8.constData(), size_t(utf8.size())) < 0)
            readProblem = QStringLiteral("Unable to read the settings file %1.").arg(path);
        if (!readProblem.isEmpty() && strict)
            throw IniError(readProblem);
    }

    void refreshIfChanged()
    {
        if (!batch && !(stampOf(path) == stamp))
            load(false);
    }

    void save()
    {
        std::string out;
        if (ini.Save(out, false) < 0)
            throw IniError(QStringLiteral("Unable to write to the settings file %1.").arg(path));
        WholeFile whole(path);
        writeWhole(whole, path, out);
        stamp = stampOf(path);
        dirty = false;
    }

    void change(const std::function<void(CSimpleIniA &)> &fn)
    {
        if (batch) {
            fn(ini);
            dirty = true;
            return;
        }
        makeFolder();
        LockFile lock(path);
        load(true);
        fn(ini);
        save();
        lock.written();
    }

    void makeFolder() const
    {
        const QString dir = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(dir))
            throw IniError(
                QStringLiteral("Unable to write to the settings file %1: the folder cannot be made.").arg(path));
    }

    const char *value(const QString &section, const QString &key) const
    {
        return ini.GetValue(oneLine(section).constData(), oneLine(key).constData(), nullptr);
    }

    CSimpleIniA::TNamesDepend keys(const QString &section) const
    {
        CSimpleIniA::TNamesDepend names;
        ini.GetAllKeys(oneLine(section).constData(), names);
        names.sort(CSimpleIniA::Entry::LoadOrder());
        return names;
    }
};

IniFile::IniFile(const QString &path)
    : d(std::make_unique<Private>())
{
    d->path = path;
    d->load(false);
}

IniFile::~IniFile() = default;

QString IniFile::fileName() const
{
    return d->path;
}

QString IniFile::readProblem() const
{
    d->refreshIfChanged();
    return d->readProblem;
}

void IniFile::setLockTimeoutMs(int ms)
{
    gLockTimeoutMs = ms;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    d->refreshIfChanged();
    const char *v = d->value(section, key);
    return v ? QString::fromUtf8(v) : defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    d->refreshIfChanged();
    const char *v = d->value(section, key);
    int result = defaultValue;
    if (v && leadingInteger(QString::fromUtf8(v), &result))
        return result;
    return defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString &section, const QString &key, double defaultValue) const
{
    d->refreshIfChanged();
    const char *v = d->value(section, key);
    if (!v)
        return defaultValue;
    bool ok = false;
    const double result = QString::fromUtf8(v).trimmed().toDouble(&ok);
    return ok ? result : defaultValue;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QByteArray s = oneLine(section), k = oneLine(key), v = oneLine(value);
    d->change([&](CSimpleIniA &ini) {
        if (ini.SetValue(s.constData(), k.constData(), v.constData()) < 0)
            throw IniError(QStringLiteral("Unable to write to the settings file %1.").arg(d->path));
    });
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    writeString(section, key, QString::number(value, 'g', 15));
}

bool IniFile::sectionExists(const QString &section) const
{
    d->refreshIfChanged();
    return d->ini.GetSection(oneLine(section).constData()) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    d->refreshIfChanged();
    return d->value(section, key) != nullptr;
}

QStringList IniFile::readSections() const
{
    d->refreshIfChanged();
    CSimpleIniA::TNamesDepend names;
    d->ini.GetAllSections(names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList result;
    for (const auto &e : names)
        if (e.pItem && *e.pItem)
            result << QString::fromUtf8(e.pItem);
    return result;
}

QStringList IniFile::readSection(const QString &section) const
{
    d->refreshIfChanged();
    QStringList result;
    for (const auto &e : d->keys(section))
        result << QString::fromUtf8(e.pItem);
    return result;
}

QStringList IniFile::readSectionValues(const QString &section) const
{
    d->refreshIfChanged();
    QStringList result;
    const QByteArray s = oneLine(section);
    for (const auto &e : d->keys(section))
        result << QString::fromUtf8(e.pItem) + QLatin1Char('=')
                + QString::fromUtf8(d->ini.GetValue(s.constData(), e.pItem, ""));
    return result;
}

void IniFile::eraseSection(const QString &section)
{
    const QByteArray s = oneLine(section);
    d->change([&](CSimpleIniA &ini) { ini.Delete(s.constData(), nullptr); });
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    const QByteArray s = oneLine(section), k = oneLine(key);
    d->change([&](CSimpleIniA &ini) { ini.Delete(s.constData(), k.constData(), false); });
}

void IniFile::update(const QString &path, const std::function<void(IniFile &)> &change)
{
    IniFile file(path);
    file.d->makeFolder();
    LockFile lock(path);
    file.d->load(true);
    file.d->batch = true;
    change(file);
    if (file.d->dirty) {
        file.d->save();
        lock.written();
    }
}

void IniFile::updateWith(const QString &path, const std::function<void(IniFile &)> &change,
                         const std::function<void(const QString &)> &putInPlace)
{
    IniFile file(path);
    file.d->makeFolder();
    LockFile lock(path);
    file.d->load(true);
    file.d->batch = true;
    change(file);
    if (!file.d->dirty)
        return;
    std::string out;
    if (file.d->ini.Save(out, false) < 0)
        throw IniError(QStringLiteral("Unable to write to the settings file %1.").arg(path));
    // Kept (and so held against a start clearing half-written files) until it is in place.
    WholeFile whole(path);
    const QString changed = writeWhole(whole, path, out, true);
    try {
        putInPlace(changed);
    } catch (...) {
        QFile::remove(changed);
        throw;
    }
    lock.written();
}

} // namespace ini
