#include "data/SettingsEntries.h"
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
    const SIntSetting& setting;
    std::int32_t CLogFont::*field;
};
struct ByteField {
    const SIntSetting& setting;
    std::uint8_t CLogFont::*field;
};

const IntField kIntFields[] = {
    {Settings::kFontHeight, &CLogFont::lfHeight},
    {Settings::kFontWidth, &CLogFont::lfWidth},
    {Settings::kFontEscapement, &CLogFont::lfEscapement},
    {Settings::kFontOrientation, &CLogFont::lfOrientation},
    {Settings::kFontWeight, &CLogFont::lfWeight},
};
const ByteField kByteFields[] = {
    {Settings::kFontItalic, &CLogFont::lfItalic},
    {Settings::kFontUnderline, &CLogFont::lfUnderline},
    {Settings::kFontStrikeOut, &CLogFont::lfStrikeOut},
    {Settings::kFontCharSet, &CLogFont::lfCharSet},
    {Settings::kFontOutPrecision, &CLogFont::lfOutPrecision},
    {Settings::kFontClipPrecision, &CLogFont::lfClipPrecision},
    {Settings::kFontQuality, &CLogFont::lfQuality},
    {Settings::kFontPitchAndFamily, &CLogFont::lfPitchAndFamily},
};
}

void LoadFontSetting(CLogFont& font, const QString& section, std::uint32_t& color)
{
    font = CLogFont();
    const QString face = ReadSetting(Settings::kFontFaceName, section);
    font.SetFaceName(std::u16string_view(reinterpret_cast<const char16_t*>(face.constData()), std::size_t(face.size())));
    for (const IntField& f : kIntFields)
        font.*f.field = ReadSetting(f.setting, section);
    for (const ByteField& f : kByteFields)
        font.*f.field = std::uint8_t(ReadSetting(f.setting, section) & 0xFF);
    color = std::uint32_t(ReadSetting(Settings::kFontColor, section));
}

void SaveFontSetting(const CLogFont& font, const QString& section, std::uint32_t color)
{
    for (const IntField& f : kIntFields)
        WriteSetting(f.setting, section, font.*f.field);
    for (const ByteField& f : kByteFields)
        WriteSetting(f.setting, section, font.*f.field);
    const std::u16string_view face = font.FaceName();
    // An empty face stays an entry of its own: a null text would delete it.
    QString name = QStringView(face.data(), qsizetype(face.size())).toString();
    if (name.isNull())
        name = QStringLiteral("");
    WriteSetting(Settings::kFontFaceName, section, name);
    WriteSetting(Settings::kFontColor, section, int(color));
}
