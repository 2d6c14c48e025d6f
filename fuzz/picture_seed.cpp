// Writes the picture target's large seeds, too large to keep in the tree: PNGs whose image data
// runs on far past their rows, at the sizes given.
//   picture_seed FOLDER BYTES...   (each size once plain and once interlaced)
#include "../tests/support/CraftedPictures.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER BYTES...\n", argv[0]);
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "%s: cannot make the folder\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const long long bytes = std::atoll(argv[i]);
        if (bytes <= 0) {
            std::fprintf(stderr, "%s: not a size\n", argv[i]);
            return 1;
        }
        for (const bool interlaced : {false, true}) {
            const QString name = QStringLiteral("runs-on-%1%2.png")
                                     .arg(bytes)
                                     .arg(interlaced ? QStringLiteral("-interlaced") : QString());
            QFile file(folder.filePath(name));
            const QByteArray png = RunsOnPng(16, 16, interlaced, qsizetype(bytes));
            if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) {
                std::fprintf(stderr, "%s: cannot write\n", qPrintable(file.fileName()));
                return 1;
            }
        }
    }
    return 0;
}
