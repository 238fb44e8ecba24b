#include "data/SettingsStore.h"
#include "data/SettingsEntries.h"

#include "data/MessageSink.h"
#include "data/SafeWrite.h"
#include "data/SettingsFile.h"
#include "text/VendorTexts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString Key(const QString& section, const QString& entry)
{
    return section + QLatin1Char('/') + entry;
}

const QString& Organisation()
{
    static const QString vendor = VendorName();
    return vendor;
}

// How long a write waits for another process that is writing the file.
constexpr int kLockWaitMs = 10000;

// Which file a read saw: every write replaces the file by another, so the inode
// changes with the content even when the size and the clock's tick do not.
struct SFileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const SFileStamp& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size
            && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

SFileStamp StampOf(const struct stat& st)
{
    return SFileStamp{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The settings file of one place ($XDG_CONFIG_HOME). Reads see the file as it is
// now (it is read again whenever another process replaced it) with this process's
// own writes on top. Writes wait, so that a burst (the keyword history at close)
// costs one write of the file, at the next turn of the event loop or FlushSettings.
// The file is read again and written while its lock is held, so what other
// processes wrote in the meantime is kept.
class CSettingsFile {
public:
    explicit CSettingsFile(QString path) : m_path(std::move(path)) { }

    const QString& Path() const { return m_path; }

    QVariant Value(const QString& key)
    {
        const auto pending = m_pending.constFind(key);
        if (pending != m_pending.cend())
            return *pending;
        Refresh();
        return m_entries.value(key);
    }

    // A null value removes the entry.
    void Set(const QString& key, const QVariant& value) { m_pending.insert(key, value); }

    bool HasPending() const { return !m_pending.isEmpty(); }

    bool Flush(QString* problem)
    {
        if (m_pending.isEmpty())
            return true;
        const QString folder = QFileInfo(m_path).absolutePath();
        if (!QDir().mkpath(folder))
            return Fail(problem, QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
        QLockFile lock(m_path + QStringLiteral(".lock"));
        if (!lock.tryLock(kLockWaitMs)) {
            qint64 pid = 0;
            QString host, application;
            if (lock.error() == QLockFile::LockFailedError && lock.getLockInfo(&pid, &host, &application))
                return Fail(problem, QStringLiteral("process %1 holds its lock").arg(pid));
            const QString reason = ::access(QFile::encodeName(folder).constData(), W_OK) != 0
                ? SystemReason(errno)
                : QStringLiteral("cannot make its lock file");
            return Fail(problem, reason);
        }
        QSettings::SettingsMap entries;
        QString reason;
        if (!Read(entries, reason))
            return Fail(problem, reason);   // never replace a file that could not be read
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
            if (it->isNull())
                entries.remove(it.key());
            else
                entries.insert(it.key(), *it);
        }
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        WriteSettingsFile(buffer, entries);
        SWriteFailure failure;
        if (!WriteFileSafely(m_path, buffer.data(), &failure))
            return Fail(problem, failure.reason);
        struct stat st { };
        m_stamp = ::stat(QFile::encodeName(m_path).constData(), &st) == 0 ? StampOf(st) : SFileStamp{};
        m_entries = std::move(entries);
        m_pending.clear();
        return true;
    }

private:
    bool Fail(QString* problem, const QString& reason) const
    {
        if (problem)
            *problem = SWriteFailure{m_path, reason, false}.Message();
        return false;
    }

    // Reads the file again when it is not the one read last.
    void Refresh()
    {
        struct stat st { };
        const SFileStamp now = ::stat(QFile::encodeName(m_path).constData(), &st) == 0 ? StampOf(st) : SFileStamp{};
        if (m_read && now == m_stamp)
            return;
        QString reason;
        QSettings::SettingsMap entries;
        if (Read(entries, reason))
            m_entries = std::move(entries);
        m_read = true;
    }

    // The whole file, and its stamp; a missing file is an empty one.
    bool Read(QSettings::SettingsMap& entries, QString& reason)
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (!file.exists()) {
                m_stamp = SFileStamp{};
                return true;
            }
            reason = file.errorString();
            return false;
        }
        struct stat st { };
        m_stamp = ::fstat(file.handle(), &st) == 0 ? StampOf(st) : SFileStamp{};
        return ReadSettingsFile(file, entries);
    }

    const QString m_path;
    QSettings::SettingsMap m_entries;    // as last read from the file
    QMap<QString, QVariant> m_pending;   // written here, not yet in the file
    SFileStamp m_stamp;
    bool m_read = false;
};

QString CurrentPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + Organisation()
        + QStringLiteral("/Quenbrook.conf");
}

struct SStoreState {
    std::unique_ptr<CSettingsFile> file;
    CMessageSink* sink = nullptr;
    bool flushQueued = false;
    bool failed = false;     // the last write of the file failed
    bool reported = false;   // ... and that was said; said again only after a write worked
    ~SStoreState();
};

SStoreState& State()
{
    static SStoreState state;
    return state;
}

// Writes pending entries; a failure is said once through the sink (standard error
// without one), not again for every burst while the disk stays full.
void FlushAndReport()
{
    SStoreState& state = State();
    state.flushQueued = false;
    const bool toldAlready = state.reported;
    QString problem;
    if (FlushSettings(&problem) || toldAlready)
        return;
    if (state.sink)
        state.sink->ShowMessage(problem);
    else
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
}

SStoreState::~SStoreState()
{
    sink = nullptr;
    if (file && file->HasPending())
        FlushAndReport();
}

// The store for the present place: tests and tools point XDG_CONFIG_HOME at folders of their own.
CSettingsFile& Store()
{
    SStoreState& state = State();
    const QString path = CurrentPath();
    if (!state.file || state.file->Path() != path) {
        if (state.file && state.file->HasPending())
            FlushAndReport();
        state.file = std::make_unique<CSettingsFile>(path);
        // Writes still pending when the application object goes are written then.
        static const bool flushAtExit = (qAddPostRoutine(FlushAndReport), true);
        Q_UNUSED(flushAtExit);
    }
    return *state.file;
}

bool Write(const QString& section, const QString& entry, const QVariant& value)
{
    SStoreState& state = State();
    Store().Set(Key(section, entry), value);
    if (!state.flushQueued && QCoreApplication::instance()) {
        state.flushQueued = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), FlushAndReport, Qt::QueuedConnection);
    }
    return !state.failed;
}

QVariant Read(const QString& section, const QString& entry, QMetaType::Type type)
{
    const QVariant v = Store().Value(Key(section, entry));
    return v.typeId() == type ? v : QVariant();
}

}

QString SettingsFilePath()
{
    return Store().Path();
}

bool FlushSettings(QString* problem)
{
    SStoreState& state = State();
    if (!state.file)
        return true;
    QString why;
    state.failed = !state.file->Flush(&why);
    if (!state.failed)
        state.reported = false;
    else if (problem) {
        *problem = why;
        state.reported = true;   // the caller says it
    }
    return !state.failed;
}

void SetSettingsMessageSink(CMessageSink* sink)
{
    State().sink = sink;
}

int GetProfileInt(const QString& section, const QString& entry, int defaultValue)
{
    const QVariant v = Read(section, entry, QMetaType::Int);
    return v.isValid() ? v.toInt() : defaultValue;
}

QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue)
{
    const QVariant v = Read(section, entry, QMetaType::QString);
    return v.isValid() ? v.toString() : defaultValue;
}

bool WriteProfileInt(const QString& section, const QString& entry, int value)
{
    return Write(section, entry, QVariant(value));
}

bool WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    return Write(section, entry, value.isNull() ? QVariant() : QVariant(value));
}

QByteArray GetProfileBinary(const QString& section, const QString& entry)
{
    return Read(section, entry, QMetaType::QByteArray).toByteArray();
}

bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& bytes)
{
    return Write(section, entry, QVariant(bytes));
}

namespace {
struct SIntField {
    const SIntSetting& setting;
    std::int32_t SLogFont::*field;
};
struct SByteField {
    const SIntSetting& setting;
    std::uint8_t SLogFont::*field;
};

const SIntField kIntFields[] = {
    {Settings::kFontHeight, &SLogFont::lfHeight},         {Settings::kFontWidth, &SLogFont::lfWidth},
    {Settings::kFontEscapement, &SLogFont::lfEscapement}, {Settings::kFontOrientation, &SLogFont::lfOrientation},
    {Settings::kFontWeight, &SLogFont::lfWeight},
};
const SByteField kByteFields[] = {
    {Settings::kFontItalic, &SLogFont::lfItalic},
    {Settings::kFontUnderline, &SLogFont::lfUnderline},
    {Settings::kFontStrikeOut, &SLogFont::lfStrikeOut},
    {Settings::kFontCharSet, &SLogFont::lfCharSet},
    {Settings::kFontOutPrecision, &SLogFont::lfOutPrecision},
    {Settings::kFontClipPrecision, &SLogFont::lfClipPrecision},
    {Settings::kFontQuality, &SLogFont::lfQuality},
    {Settings::kFontPitchAndFamily, &SLogFont::lfPitchAndFamily},
};
}

void LoadFontSetting(SLogFont& font, const QString& section, std::uint32_t& color)
{
    font = SLogFont();
    const QString face = ReadSetting(Settings::kFontFaceName, section);
    font.SetFaceName(
        std::u16string_view(reinterpret_cast<const char16_t*>(face.constData()), std::size_t(face.size())));
    for (const SIntField& f : kIntFields)
        font.*f.field = ReadSetting(f.setting, section);
    for (const SByteField& f : kByteFields)
        font.*f.field = std::uint8_t(ReadSetting(f.setting, section) & 0xFF);
    color = std::uint32_t(ReadSetting(Settings::kFontColor, section));
}

void SaveFontSetting(const SLogFont& font, const QString& section, std::uint32_t color)
{
    for (const SIntField& f : kIntFields)
        WriteSetting(f.setting, section, font.*f.field);
    for (const SByteField& f : kByteFields)
        WriteSetting(f.setting, section, font.*f.field);
    const std::u16string_view face = font.FaceName();
    // An empty face stays an entry of its own: a null text would delete it.
    QString name = QStringView(face.data(), qsizetype(face.size())).toString();
    if (name.isNull())
        name = QStringLiteral("");
    WriteSetting(Settings::kFontFaceName, section, name);
    WriteSetting(Settings::kFontColor, section, int(color));
}
