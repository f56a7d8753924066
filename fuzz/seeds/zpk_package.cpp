// Writes a few valid packages into the corpus folder given as the argument.
#include <QDir>
#include <QString>

#include <cstdio>

#include "fixtures/ZpkPackageWriter.h"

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
    return 0;
}
