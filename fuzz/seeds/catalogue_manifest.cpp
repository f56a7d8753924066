// Writes manifests into the corpus folder given as the argument: one as the
// catalogue writes it, with an entry naming the fuzz target's package copy,
// one with the kinds of damage the loader must survive, and one that names a
// detector type twice (Qt's JSON reader keeps one of the two).
#include "fuzz/seeds/SeedFiles.h"

int main(int argc, char** argv) {
    const std::optional<QDir> folder = fuzzing::corpusFolder(argc, argv);
    if (!folder) return 2;
    const QDir& corpus = *folder;
    const bool written = fuzzing::writeSeed(corpus, "saved.json", R"({
    "KORVEX 700": [
        {
            "compatibleControlPodHardwareVersion": 1,
            "controlPodVersion": "1.78.3",
            "cpuAppBlockIndex": 1,
            "cpuNetBlockIndex": 2,
            "firmwareMd5Checksum": "efe90a8e604a7c840e88d03a67f6b7d8",
            "hcuBlockIndex": 0,
            "talvikHardwareVersion": 1,
            "talvikSoftwareVersion": "2.4.0"
        }
    ]
}
)") && fuzzing::writeSeed(corpus, "damaged.json",
             R"({"KORVEX 900": "not a list", "KORVEX 700": [0, {"firmwareMd5Checksum": "../x"},)"
             R"( {"firmwareMd5Checksum": "efe90a8e604a7c840e88d03a67f6b7d8", "controlPodVersion": "1.2.3-a-b",)"
             R"( "compatibleControlPodHardwareVersion": 259, "talvikHardwareVersion": -1}], "Invalid Detector Type": []})") &&
                         fuzzing::writeSeed(corpus, "repeated-type.json",
                                            R"({"KORVEX 700": [0, {"controlPodVersion": "1.2.3"}], "KORVEX 900": [],)"
                                            R"( "KORVEX 700": [{"firmwareMd5Checksum": "../x"}]})");
    return written ? 0 : 1;
}
