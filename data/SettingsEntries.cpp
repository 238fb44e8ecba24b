#include "data/SettingsEntries.h"

#include "data/SettingsStore.h"

int ReadSetting(const SIntSetting& setting)
{
    return ReadSetting(setting, setting.Section());
}

int ReadSetting(const SIntSetting& setting, const QString& section)
{
    return GetProfileInt(section, setting.Entry(), setting.defaultValue);
}

QString ReadSetting(const STextSetting& setting)
{
    return ReadSetting(setting, setting.Section());
}

QString ReadSetting(const STextSetting& setting, const QString& section)
{
    return GetProfileString(section, setting.Entry(), setting.Default());
}

QByteArray ReadSetting(const SBinarySetting& setting)
{
    return GetProfileBinary(setting.Section(), setting.Entry());
}

bool WriteSetting(const SIntSetting& setting, int value)
{
    return WriteSetting(setting, setting.Section(), value);
}

bool WriteSetting(const SIntSetting& setting, const QString& section, int value)
{
    return WriteProfileInt(section, setting.Entry(), value);
}

bool WriteSetting(const STextSetting& setting, const QString& value)
{
    return WriteSetting(setting, setting.Section(), value);
}

bool WriteSetting(const STextSetting& setting, const QString& section, const QString& value)
{
    return WriteProfileString(section, setting.Entry(), value);
}

bool WriteSetting(const SBinarySetting& setting, const QByteArray& bytes)
{
    return WriteProfileBinary(setting.Section(), setting.Entry(), bytes);
}
