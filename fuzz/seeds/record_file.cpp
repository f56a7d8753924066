// Writes record files into the corpus folder given as the argument: one as
// the program writes it, in both record forms, and one of a shape the
// program never writes.
#include "fuzz/seeds/SeedFiles.h"

int main(int argc, char** argv) {
    const std::optional<QDir> folder = fuzzing::corpusFolder(argc, argv);
    if (!folder) return 2;
    const QDir& corpus = *folder;
    const bool written = fuzzing::writeSeed(corpus, "records.json", R"([
    {
        "detectorType": "korvex900",
        "serialNumber": "A1",
        "userVerificationCode": "12"
    },
    {
        "detectorType": "korvex700",
        "modules": [
            {
                "hardwareVersion": 3,
                "moduleName": "pod",
                "serialNumber": "B2",
                "softwareVersion": "1.2.3",
                "userVerificationCode": null
            }
        ]
    }
]
)") && fuzzing::writeSeed(corpus, "odd.json", QByteArray(R"([12, {"serialNumber": 12}, {"serialNumber": "A1", "detectorType": 7},)"
                                                R"( {"modules": [{"serialNumber": "B2"}]}])") + QByteArray("\0tail", 5));
    return written ? 0 : 1;
}
