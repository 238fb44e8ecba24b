#include "data/SettingsStore.h"

#include "data/SettingsFile.h"
#include "text/VendorTexts.h"

#include <QCoreApplication>
#include <QSettings>

#include <memory>

namespace {
QString Key(const QString& section, const QString& entry)
{
    return section + QLatin1Char('/') + entry;
}

QSettings::Format Format()
{
#ifdef Q_OS_WIN
    return QSettings::NativeFormat; // the registry keeps types itself
#else
    return SettingsFileFormat();
#endif
}

const QString& Organisation()
{
    static const QString vendor = VendorName();
    return vendor;
}

// One store object for the process: every write used to rewrite (and sync to
// disk) the whole file, which made a burst of writes, such as the keyword
// history at close, take seconds. Now a burst is written once, at the next
// turn of the event loop (QSettings does that itself), or by FlushSettings.
// The object is made anew when XDG_CONFIG_HOME or HOME changes, as tests and
// tools point the store at folders of their own.
struct CachedStore {
    std::unique_ptr<QSettings> settings;
    QByteArray place;
    ~CachedStore()
    {
        if (settings)
            settings->sync();
    }
};

CachedStore& Cache()
{
    static CachedStore cache;
    return cache;
}

QSettings& Store()
{
    CachedStore& cache = Cache();
    const QByteArray place = qgetenv("XDG_CONFIG_HOME") + '\n' + qgetenv("HOME");
    if (!cache.settings || cache.place != place) {
        if (cache.settings)
            cache.settings->sync();
        cache.settings = std::make_unique<QSettings>(Format(), QSettings::UserScope, Organisation(),
                                                     QStringLiteral("Quenbrook"));
        cache.place = place;
        // Writes still pending when the application object goes are written then.
        static const bool flushAtExit = (qAddPostRoutine([] { FlushSettings(); }), true);
        Q_UNUSED(flushAtExit);
    }
    return *cache.settings;
}

bool Write(const QString& section, const QString& entry, const QVariant& value)
{
    QSettings& store = Store();
    if (value.isNull())
        store.remove(Key(section, entry));
    else
        store.setValue(Key(section, entry), value);
    return store.status() == QSettings::NoError && store.isWritable();
}

QVariant Read(const QString& section, const QString& entry, QMetaType::Type type)
{
    const QVariant v = Store().value(Key(section, entry));
    return v.typeId() == type ? v : QVariant();
}

const QString kFace = QStringLiteral("Font lfFaceName");
const QString kColor = QStringLiteral("Font Color");
}

bool FlushSettings()
{
    CachedStore& cache = Cache();
    if (!cache.settings)
        return true;
    cache.settings->sync();
    return cache.settings->status() == QSettings::NoError;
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
struct IntField {
    const char* entry;
    std::int32_t CLogFont::*field;
    int defaultValue;
};
struct ByteField {
    const char* entry;
    std::uint8_t CLogFont::*field;
};

constexpr IntField kIntFields[] = {
    {"Font lfHeight", &CLogFont::lfHeight, -12},
    {"Font lfWidth", &CLogFont::lfWidth, 0},
    {"Font lfEscapement", &CLogFont::lfEscapement, 0},
    {"Font lfOrientation", &CLogFont::lfOrientation, 0},
    {"Font lfWeight", &CLogFont::lfWeight, 800},
};
constexpr ByteField kByteFields[] = {
    {"Font lfItalic", &CLogFont::lfItalic},
    {"Font lfUnderline", &CLogFont::lfUnderline},
    {"Font lfStrikeOut", &CLogFont::lfStrikeOut},
    {"Font lfCharSet", &CLogFont::lfCharSet},
    {"Font lfOutPrecision", &CLogFont::lfOutPrecision},
    {"Font lfClipPrecision", &CLogFont::lfClipPrecision},
    {"Font lfQuality", &CLogFont::lfQuality},
    {"Font lfPitchAndFamily", &CLogFont::lfPitchAndFamily},
};
}

void LoadFontSetting(CLogFont& font, const QString& section, std::uint32_t& color)
{
    font = CLogFont();
    const QString face = GetProfileString(section, kFace, QStringLiteral("Arial"));
    font.SetFaceName(std::u16string_view(reinterpret_cast<const char16_t*>(face.constData()), std::size_t(face.size())));
    for (const IntField& f : kIntFields)
        font.*f.field = GetProfileInt(section, QLatin1String(f.entry), f.defaultValue);
    for (const ByteField& f : kByteFields)
        font.*f.field = std::uint8_t(GetProfileInt(section, QLatin1String(f.entry), 0) & 0xFF);
    color = std::uint32_t(GetProfileInt(section, kColor, 0));
}

void SaveFontSetting(const CLogFont& font, const QString& section, std::uint32_t color)
{
    for (const IntField& f : kIntFields)
        WriteProfileInt(section, QLatin1String(f.entry), font.*f.field);
    for (const ByteField& f : kByteFields)
        WriteProfileInt(section, QLatin1String(f.entry), font.*f.field);
    const std::u16string_view face = font.FaceName();
    // An empty face stays an entry of its own: a null text would delete it.
    QString name = QStringView(face.data(), qsizetype(face.size())).toString();
    if (name.isNull())
        name = QStringLiteral("");
    WriteProfileString(section, kFace, name);
    WriteProfileInt(section, kColor, int(color));
}
