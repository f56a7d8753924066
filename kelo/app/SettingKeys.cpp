/*
 * Maps each Setting to its key name in the file, the type its value is written as, and the value a
 * reader gets when the key is absent; settingName reads only the name from that mapping.
 */
#include "kelo/app/SettingKeys.h"

#include <stdexcept>
#include <string>

namespace kelo {

// The update server's address is read at start and kept; nothing in the
// program contacts it.
SettingKey settingKey(Setting setting) {
    // clang-format off
    switch (setting) {
    case Setting::CLEAN_SHUTDOWN:        return {"clean_shutdown",     QMetaType::Bool,       true};
    case Setting::LAST_LOG_FILE_PATH:    return {"last_log_file_path", QMetaType::QString,    QString()};
    // One past the last slot, so nextLogSlot turns a missing value into slot 0 on a first start.
    case Setting::LOG_FILE_NUMBER:       return {"log_file_number",    QMetaType::Int,        logSlotCount};
    case Setting::LANGUAGE:              return {"language",           QMetaType::QString,    QVariant()};
    case Setting::WINDOW_GEOMETRY:       return {"window_geometry",    QMetaType::QByteArray, QVariant()};
    case Setting::UPDATE_SERVER:         return {"update_server",      QMetaType::QString,
                                                 QStringLiteral("https://updates.quorvel.example/firmware")};
    case Setting::NS_APP_SLEEP_DISABLED: return {"NSAppSleepDisabled", QMetaType::Bool,       QVariant()};
    }
    // clang-format on
    throw std::invalid_argument("not a setting of the program: " + std::to_string(static_cast<int>(setting)));
}

// Goes through settingKey each time, so a value outside the enum throws here too.
QString settingName(Setting setting) { return QString::fromLatin1(settingKey(setting).name); }

}  // namespace kelo
