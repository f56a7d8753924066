#include "kelo/app/SettingKeys.h"

#include <array>

namespace kelo {

namespace {

// In the order of Setting. The update server's address is read at start
// and kept; nothing in the program contacts it.
constexpr std::array<SettingKey, settingCount> table = {{
    {Setting::CLEAN_SHUTDOWN,        "clean_shutdown",     SettingType::BOOL,       "true"},
    {Setting::LAST_LOG_FILE_PATH,    "last_log_file_path", SettingType::STRING,     ""},
    {Setting::LOG_FILE_NUMBER,       "log_file_number",    SettingType::INT,        "5"},
    {Setting::LANGUAGE,              "language",           SettingType::STRING,     nullptr},
    {Setting::WINDOW_GEOMETRY,       "window_geometry",    SettingType::BYTE_ARRAY, nullptr},
    {Setting::UPDATE_SERVER,         "update_server",      SettingType::STRING,     "https://updates.quorvel.example/firmware"},
    {Setting::NS_APP_SLEEP_DISABLED, "NSAppSleepDisabled", SettingType::BOOL,       nullptr},
}};

constexpr bool rowsInOrder() {
    for (std::size_t index = 0; index < table.size(); ++index) {
        if (static_cast<std::size_t>(table[index].setting) != index) return false;
    }
    return true;
}

}  // namespace

const SettingKey& settingKey(Setting setting) {
    static_assert(rowsInOrder(), "the rows follow the order of Setting");
    return table.at(static_cast<std::size_t>(setting));
}

QString settingName(Setting setting) { return QString::fromLatin1(settingKey(setting).name); }

const SettingKey* findSettingKey(const QString& name) {
    for (const SettingKey& row : table) {
        if (name == QLatin1String(row.name)) return &row;
    }
    return nullptr;
}

int settingMetaType(Setting setting) {
    switch (settingKey(setting).type) {
    case SettingType::BOOL: return QMetaType::Bool;
    case SettingType::INT: return QMetaType::Int;
    case SettingType::STRING: return QMetaType::QString;
    case SettingType::BYTE_ARRAY: return QMetaType::QByteArray;
    }
    return QMetaType::UnknownType;
}

QVariant settingDefault(Setting setting) {
    const char* text = settingKey(setting).defaultText;
    if (text == nullptr) return {};
    QVariant value = QString::fromLatin1(text);
    value.convert(settingMetaType(setting));
    return value;
}

}  // namespace kelo
