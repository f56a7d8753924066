#pragma once

#include <QString>
#include <QStringList>

namespace kelo {

class SettingsFile;

// Key material from the settings file, group "keys", each value a text of hex
// digits replacing one built-in item of the key module:
//
//   keys/block_key/first/<kind>, keys/block_key/second/<kind>   32 bytes, kind "OSL2CPM1" … "OSL2CRN1"
//   keys/device_password/<name>                                 16 bytes, name as in devicePasswordSettingNames
//   keys/auth_key_label/<kind>, keys/auth_fixed_secret/<kind>   lengths of the auth-response row of kind
//
// A value of the wrong length or not hex is ignored with a warning that names
// the key, never the value. Returns the names of the keys applied.
QStringList applyKeySettings(const SettingsFile& settings);

// The setting names of the six device passwords, in the key module's order.
QStringList devicePasswordSettingNames();

}  // namespace kelo
