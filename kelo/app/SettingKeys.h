#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>

namespace kelo {

// The program's own settings: every key it reads or writes at the top level
// of its settings file, with the type its value is written as and what a
// reader takes when the file does not hold it. The "keys" group of key
// overrides (KeySettings.h) is the user's; the program only reads it.
enum class Setting : std::uint8_t {
    CLEAN_SHUTDOWN,
    LAST_LOG_FILE_PATH,
    LOG_FILE_NUMBER,
    LANGUAGE,
    WINDOW_GEOMETRY,
    UPDATE_SERVER,
    NS_APP_SLEEP_DISABLED,
};

enum class SettingType : std::uint8_t { BOOL, INT, STRING, BYTE_ARRAY };

struct SettingKey {
    Setting setting;
    const char* name;
    SettingType type;
    // The value a reader takes when the key is absent, as the file would
    // hold it; null where the key is only read when present.
    const char* defaultText;
};

constexpr std::size_t settingCount = 7;

const SettingKey& settingKey(Setting setting);
QString settingName(Setting setting);

// The row named name (exact, case-sensitive), or null.
const SettingKey* findSettingKey(const QString& name);

// The type of the values of setting (QMetaType::Bool, ...).
int settingMetaType(Setting setting);

// The key's default as its type; invalid where it has none.
QVariant settingDefault(Setting setting);

}  // namespace kelo
