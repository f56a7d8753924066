// Writes record files into the corpus folder given as the argument: one as
// the program writes it, in both record forms, and one of a shape the
// program never writes.
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>

namespace {

bool write(const QDir& corpus, const char* name, const QByteArray& bytes) {
    QFile file(corpus.filePath(QString::fromLatin1(name)));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    const bool written = write(corpus, "records.json", R"([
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
)") && write(corpus, "odd.json", QByteArray(R"([12, {"serialNumber": 12}, {"serialNumber": "A1", "detectorType": 7},)"
                                                R"( {"modules": [{"serialNumber": "B2"}]}])") + QByteArray("\0tail", 5));
    return written ? 0 : 1;
}
