#pragma once

#include <QString>

#include <array>

namespace kelo {

// The look of one detector product family: the key written to the log, its
// logo and its application icon (resource paths).
struct ProductBranding {
    QString productKey;
    QString logo;
    QString appIcon;
};

// Every family the program knows. Families without a logo or icon of their
// own wear the maker's (":/KVR-logo.png", ":/Quorvel-update-App-Icon-No-BG.png").
inline const std::array<ProductBranding, 14> brandingTable = {{
    {QStringLiteral("quorvel"), QStringLiteral(":/KVR-logo.png"), QStringLiteral(":/Quorvel-update-App-Icon-No-BG.png")},
    {QStringLiteral("korvex"), QStringLiteral(":/KVX-logo.png"), QStringLiteral(":/Quorvel-update-App-Icon-No-BG.png")},
    {QStringLiteral("telmar"), QStringLiteral(":/TLM-logo.png"), QStringLiteral(":/Telmar-update-App-Icon-No-BG.png")},
    {QStringLiteral("rdx10"), QStringLiteral(":/KVR-logo.png"), QStringLiteral(":/Quorvel-update-App-Icon-No-BG.png")},
    {QStringLiteral("kd5"), QStringLiteral(":/KD5-logo.png"), QStringLiteral(":/Quorvel-update-App-Icon-No-BG.png")},
    {QStringLiteral("korvex2"), QStringLiteral(":/ostrel2.png"), QStringLiteral(":/Quorvel-update-App-Icon-No-BG.png")},
    {QStringLiteral("vorsak"), QStringLiteral(":/Vorsak-logo.png"), QStringLiteral(":/Vorsak-update-App-Icon-No-BG.png")},
    {QStringLiteral("Peltrix"), QStringLiteral(":/calvex_logo_white.png"), QStringLiteral(":/Quorvel-update-App-Icon-No-BG.png")},
    {QStringLiteral("z-calder_pro"), QStringLiteral(":/Z-CALDER-PRO-logo.png"), QStringLiteral(":/Quorvel-update-App-Icon-No-BG.png")},
    {QStringLiteral("mrlo"), QStringLiteral(":/KVR-logo.png"), QStringLiteral(":/Quorvel-update-App-Icon-No-BG.png")},
    {QStringLiteral("tk105"), QStringLiteral(":/TK-105-logo.png"), QStringLiteral(":/TK105-update-App-Icon-No-BG.png")},
    {QStringLiteral("brnmr"), QStringLiteral(":/KVR-logo.png"), QStringLiteral(":/Quorvel-update-App-Icon-No-BG.png")},
    {QStringLiteral("lp09"), QStringLiteral(":/KVR-logo.png"), QStringLiteral(":/Quorvel-update-App-Icon-No-BG.png")},
    {QStringLiteral("corran"), QStringLiteral(":/corran-logo.png"), QStringLiteral(":/Quorvel-update-App-Icon-No-BG.png")},
}};

// The family of the detectors this build supports (the Ostrel2 family, key
// "korvex2"). One build wears one family's look; nothing chooses another row.
inline const ProductBranding& selectedBranding = brandingTable[5];

// The background the main window's style sheet stretches over its frame, and
// the field-test background kept beside it.
inline const QString brandBackground = QStringLiteral(":/KVR-Updater-BG-50pct.png");
inline const QString fieldTestBackground = QStringLiteral(":/KVR-Updater-Field-Test-BG-50pct.png");

}  // namespace kelo
