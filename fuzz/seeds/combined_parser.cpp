// Writes packages of the supported family (control-pod, CPUAPP and CPUNET
// images enciphered with the test key set) into the corpus folder given as
// the argument.
#include <QDir>
#include <QString>

#include <cstdio>

#include "fixtures/FirmwarePackage.h"
#include "vesk/zpkv3/BlockKinds.h"

int main(int argc, char** argv) {
    // Exactly one argument, the corpus folder, is accepted; anything else prints usage and exits
    // with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    using namespace kelo::test;
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    const std::string model1(vesk::zpkv3::blockkind::ostrel2ControlPodModel1);
    const std::string model2(vesk::zpkv3::blockkind::ostrel2ControlPodModel2);

    ControlPodHeaderBuilder pod;
    // The masks 0x3 and 0x6 share bit 0x2, and both builders carry the same pairing value 0x55.
    pod.hardwareVersionMask = 0x3;
    pod.pairingValue = 0x55;
    TalvikCpuAppHeaderBuilder app;
    app.hardwareVersionMask = 0x6;
    app.pairingValue = 0x55;
    const TalvikCpuNetHeaderBuilder net;

    ZpkTestPackage matching;
    // One block of each kind for model 1, each built with the size argument 40.
    matching.blocks = {controlPodBlock(model1, pod, 40), cpuAppBlock(app, 40), cpuNetBlock(net, 40)};
    ZpkPackageWriter::writeFile(matching, corpus.filePath("model-1-set.zpk"));

    ZpkTestPackage bothModels;
    // A control-pod block for each model plus a repeated CPUNET block, all built with 8.
    bothModels.blocks = {controlPodBlock(model1, pod, 8), controlPodBlock(model2, pod, 8), cpuAppBlock(app, 8),
                         cpuNetBlock(net, 8), cpuNetBlock(net, 8)};
    ZpkPackageWriter::writeFile(bothModels, corpus.filePath("both-models.zpk"));
    return 0;
}
