// Runs the family's firmware file parsers (both control-pod models) on
// arbitrary bytes written to a file, with the test key set installed so that
// the seed packages decipher. Every parse must return normally, and every
// catalogue file it lists must name blocks of the right kinds in the package.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <memory>

#include "fixtures/FamilyParsers.h"
#include "fixtures/TestKeys.h"
#include "kelo/catalogue/HcuAndTalvikFirmwareCatalogFile.h"
#include "kelo/catalogue/HcuAndTalvikFirmwareFileParser.h"
#include "vesk/zpkv3/BlockKinds.h"
#include "vesk/zpkv3/ZpkFile.h"

namespace {

using kelo::test::familyParser;
using Parser = kelo::test::FamilyParser;

void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

bool blockIs(const vesk::zpkv3::ZpkFile& package, int index, vesk::zpkv3::BlockId kind) {
    return index >= 0 && std::uint32_t(index) < package.blockCount() &&
           package.block(std::uint32_t(index))->blockId() == kind;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kelo::test::TestKeys keys;
    // The parsers read from a path; the one input file is removed at exit.
    static const struct InputFile {
        QString path = QDir::temp().filePath(
            QStringLiteral("fuzz_combined_parser_%1.zpk").arg(QCoreApplication::applicationPid()));
        ~InputFile() { QFile::remove(path); }
    } input;
    const QString& path = input.path;
    static const struct {
        int detectorType;
        vesk::zpkv3::BlockId kind;
        Parser parser;
    } parsers[] = {
        {17, vesk::zpkv3::CONTROL_POD_MODEL_1_BLOCK, familyParser(17, vesk::zpkv3::CONTROL_POD_MODEL_1_BLOCK)},
        {18, vesk::zpkv3::CONTROL_POD_MODEL_2_BLOCK, familyParser(18, vesk::zpkv3::CONTROL_POD_MODEL_2_BLOCK)},
    };
    qInstallMessageHandler(dropMessages);

    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) __builtin_trap();
        if (file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) __builtin_trap();
    }

    for (const auto& entry : parsers) {
        const auto files = entry.parser.parse(path);
        if (files.empty()) continue;
        // Anything listed came from a package that loads.
        vesk::zpkv3::ZpkFile package;
        package.load(path);
        for (const auto& file : files) {
            const auto* combined = dynamic_cast<const kelo::HcuAndTalvikFirmwareCatalogFile*>(file.get());
            if (combined == nullptr || combined->filePath() != path) __builtin_trap();
            if (combined->detectorType() != entry.detectorType) __builtin_trap();
            if (!blockIs(package, combined->hcuBlockIndex(), entry.kind)) __builtin_trap();
            if (!blockIs(package, combined->cpuAppBlockIndex(), vesk::zpkv3::TALVIK_CPUAPP_BLOCK)) __builtin_trap();
            if (!blockIs(package, combined->cpuNetBlockIndex(), vesk::zpkv3::TALVIK_CPUNET_BLOCK)) __builtin_trap();
            if (combined->controlPodHardwareVersion() < 0 || combined->controlPodHardwareVersion() > 31) {
                __builtin_trap();
            }
            if (combined->talvikHardwareVersion() < 0 || combined->talvikHardwareVersion() > 31) __builtin_trap();
        }
    }
    return 0;
}
