/*
 * Reads key overrides from the settings file and hands each hex text to the key module.
 * applyKeySettings builds one setting name for each block kind of the ostrel2 family (first and
 * second set), each named device password and each auth-response row. It passes each name to
 * applyIfSet, which applies the value if present and collects the names applied.
 */
#include "kelo/app/KeySettings.h"

#include <QDebug>

#include <array>

#include "kelo/app/Settings.h"
#include "vesk/KeyMaterial.h"
#include "vesk/zpkv3/BlockKinds.h"

namespace kelo {

namespace {

// Pairs the text used in a setting name with the device password it overrides.
struct NamedPassword {
    const char* name;
    vesk::DevicePassword password;
};

// Its order is the order of devicePasswordSettingNames and of the password settings tried by
// applyKeySettings.
constexpr std::array<NamedPassword, vesk::devicePasswordCount> devicePasswords = {{
    {"ostrel2_bootloader", vesk::DevicePassword::OSTREL_2_BOOTLOADER},
    {"ostrel2_control_pod", vesk::DevicePassword::OSTREL_2_CONTROL_POD},
    {"corran_model_1", vesk::DevicePassword::CORRAN_MODEL_1},
    {"corran_model_2", vesk::DevicePassword::CORRAN_MODEL_2},
    {"corran_model_3", vesk::DevicePassword::CORRAN_MODEL_3},
    {"corran_model_4", vesk::DevicePassword::CORRAN_MODEL_4},
}};

// Block kinds are string_views that need not end in a NUL, so the length is passed explicitly.
QString kindText(std::string_view kind) { return QString::fromLatin1(kind.data(), static_cast<int>(kind.size())); }

// Applies one setting when present; the value itself never reaches a log line.
void applyIfSet(const SettingsFile& settings, const QString& name, const vesk::KeyItem& item, QStringList& applied) {
    // An absent setting is skipped without a warning; only a present but rejected one warns.
    if (!settings.contains(name)) return;
    // Surrounding whitespace is trimmed first, so " 00ff " is handed over as "00ff".
    const QByteArray hex = settings.value(name).toString().trimmed().toLatin1();
    switch (vesk::overrideKeyHex(item, std::string_view(hex.constData(), static_cast<std::size_t>(hex.size())))) {
    case vesk::KeyOverride::APPLIED: applied.append(name); return;
    case vesk::KeyOverride::WRONG_LENGTH:
        // The message gives the length keyLength expects for the item, so the text can be
        // corrected.
        qWarning().noquote() << "Ignoring the key setting" << name << "- it must hold" << vesk::keyLength(item)
                             << "bytes";
        return;
    case vesk::KeyOverride::INVALID_HEX:
        qWarning().noquote() << "Ignoring the key setting" << name << "- it is not a text of hex digits";
        return;
    case vesk::KeyOverride::UNKNOWN_ITEM:
    // Any other outcome, an unknown item among them, warns without a reason and applies nothing.
    default: qWarning().noquote() << "Ignoring the key setting" << name; return;
    }
}

}  // namespace

// Built from the same table applyKeySettings reads, so these names match the password settings it
// looks up.
QStringList devicePasswordSettingNames() {
    QStringList names;
    for (const auto& entry : devicePasswords) names.append(QString::fromLatin1(entry.name));
    return names;
}

QStringList applyKeySettings(const SettingsFile& settings) {
    QStringList applied;
    // Each kind gives two settings, e.g. "OSL2CPM1" gives keys/block_key/first/OSL2CPM1 and
    // keys/block_key/second/OSL2CPM1.
    for (const auto kind : vesk::zpkv3::blockkind::ostrel2Family) {
        applyIfSet(settings, QStringLiteral("keys/block_key/first/") + kindText(kind),
                   vesk::KeyItem::blockKey(vesk::BlockKeySet::FIRST, kind), applied);
        applyIfSet(settings, QStringLiteral("keys/block_key/second/") + kindText(kind),
                   vesk::KeyItem::blockKey(vesk::BlockKeySet::SECOND, kind), applied);
    }
    for (const auto& entry : devicePasswords) {
        applyIfSet(settings, QStringLiteral("keys/device_password/") + QString::fromLatin1(entry.name),
                   vesk::KeyItem::devicePassword(entry.password), applied);
    }
    // Each auth-response row, keyed by its block kind, gives a label setting and a fixed-secret
    // setting.
    for (const auto& row : vesk::authResponseRows()) {
        applyIfSet(settings, QStringLiteral("keys/auth_key_label/") + kindText(row.blockKind),
                   vesk::KeyItem::authKeyLabel(row.blockKind), applied);
        applyIfSet(settings, QStringLiteral("keys/auth_fixed_secret/") + kindText(row.blockKind),
                   vesk::KeyItem::authFixedSecret(row.blockKind), applied);
    }
    // Names come back in the order tried, and only for overrides the key module reported as
    // APPLIED.
    return applied;
}

}  // namespace kelo
