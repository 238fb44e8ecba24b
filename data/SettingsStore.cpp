#include "data/SettingsStore.h"

#include "web/VendorTexts.h"

#include <QSettings>

// Provisional store: plain QSettings in INI form. Typed entries come with the data layer.
namespace {
QSettings Store()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, VendorName(), QStringLiteral("Quenbrook"));
}
QString Key(const QString& section, const QString& entry) { return section + QLatin1Char('/') + entry; }
}

int GetProfileInt(const QString& section, const QString& entry, int defaultValue)
{
    bool ok = false;
    const int v = Store().value(Key(section, entry)).toInt(&ok);
    return ok ? v : defaultValue;
}

QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue)
{
    const QVariant v = Store().value(Key(section, entry));
    return v.isValid() ? v.toString() : defaultValue;
}

bool WriteProfileInt(const QString& section, const QString& entry, int value)
{
    Store().setValue(Key(section, entry), value);
    return true;
}

bool WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    QSettings s = Store();
    if (value.isNull())
        s.remove(Key(section, entry));
    else
        s.setValue(Key(section, entry), value);
    return true;
}

QByteArray GetProfileBinary(const QString& section, const QString& entry)
{
    return Store().value(Key(section, entry)).toByteArray();
}

bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& bytes)
{
    Store().setValue(Key(section, entry), bytes);
    return true;
}
