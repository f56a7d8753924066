// Writes the seed corpus into the folder given as the argument: valid
// packages (container cases, and blocks enciphered with the test key set
// whose plain data starts with each kind of metadata header), and plain block
// data for the target's second pass.
#include <QDir>
#include <QString>

#include <cstdio>

#include "fixtures/ZpkBlockCipher.h"
#include "fixtures/ZpkMetadataHeaders.h"
#include "fixtures/ZpkPackageWriter.h"

namespace {

using kelo::test::Bytes;

Bytes pattern(std::size_t length, unsigned seed) {
    Bytes bytes(length);
    for (std::size_t index = 0; index < length; ++index) bytes[index] = std::uint8_t(index * 29 + seed);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    using kelo::test::ZpkPackageWriter;
    using kelo::test::ZpkTestPackage;
    const QDir corpus(QString::fromLocal8Bit(argv[1]));

    ZpkTestPackage empty;
    ZpkPackageWriter::writeFile(empty, corpus.filePath("empty.zpk"));

    ZpkTestPackage one;
    one.blocks.push_back(ZpkPackageWriter::patternBlock("OSL2CPM1", 160, 1));
    ZpkPackageWriter::writeFile(one, corpus.filePath("one-block.zpk"));

    ZpkTestPackage family;
    family.trailing.fill(0x77);
    family.blocks.push_back(ZpkPackageWriter::patternBlock("OSL2CPM2", 288, 2));
    family.blocks.push_back(ZpkPackageWriter::patternBlock("OSL2CRA1", 416, 3));
    family.blocks.push_back(ZpkPackageWriter::patternBlock("OSL2CRN1", 0, 4));
    ZpkPackageWriter::writeFile(family, corpus.filePath("three-blocks.zpk"));

    kelo::test::ControlPodHeaderBuilder controlPod;
    controlPod.hardwareVersionMask = 0x3;
    controlPod.pairingValue = 9;
    kelo::test::TalvikCpuAppHeaderBuilder cpuApp;
    cpuApp.pairingValue = 9;
    const kelo::test::TalvikCpuNetHeaderBuilder cpuNet;
    ZpkTestPackage enciphered;
    enciphered.blocks.push_back(ZpkPackageWriter::encipheredBlock(
        "OSL2CPM1", kelo::test::plainBlockData(controlPod.bytes(), pattern(200, 5))));
    enciphered.blocks.push_back(ZpkPackageWriter::encipheredBlock(
        "OSL2CRA1", kelo::test::plainBlockData(cpuApp.bytes(), pattern(75, 6))));
    enciphered.blocks.push_back(ZpkPackageWriter::encipheredBlock(
        "OSL2CRN1", kelo::test::plainBlockData(cpuNet.bytes(), pattern(24, 7))));
    ZpkPackageWriter::writeFile(enciphered, corpus.filePath("enciphered-family.zpk"));

    // Raw units: a last unit with padding 0, and one whose last byte is 32.
    ZpkTestPackage rawUnits;
    Bytes wholeUnit = kelo::test::plainBlockData(controlPod.bytes(), pattern(11, 8));
    wholeUnit.back() = 0;
    rawUnits.blocks.push_back(ZpkPackageWriter::encipheredUnitsBlock("OSL2CPM2", wholeUnit));
    Bytes emptyLastUnit = kelo::test::plainBlockData(cpuNet.bytes(), pattern(56, 9));
    emptyLastUnit.back() = 32;
    rawUnits.blocks.push_back(ZpkPackageWriter::encipheredUnitsBlock("OSL2CRN1", emptyLastUnit));
    ZpkPackageWriter::writeFile(rawUnits, corpus.filePath("raw-units.zpk"));

    // Plain units as the target's second pass enciphers them: each kind of
    // metadata header, padded.
    const auto writePlain = [&](const Bytes& plain, const char* name) {
        ZpkPackageWriter::writeFile(kelo::test::ZpkBlockCipher::padded(plain), corpus.filePath(name));
    };
    writePlain(kelo::test::plainBlockData(controlPod.bytes(), pattern(40, 10)), "plain-control-pod.bin");
    writePlain(kelo::test::plainBlockData(cpuApp.bytes(), pattern(3, 11)), "plain-cpuapp.bin");
    writePlain(cpuNet.bytes(), "plain-cpunet.bin");
    return 0;
}
