// Writes the picture target's large seeds, too large to keep in the tree: PNGs whose image data
// runs on far past their rows, and 16 x 16 PNGs whose image data begins with empty deflate
// blocks, at the sizes given.
//   picture_seed FOLDER BYTES...   (each size: runs on plain and interlaced, empty blocks)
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
        const struct
        {
            QString name;
            QByteArray png;
        } seeds[] = {
            {QStringLiteral("runs-on-%1.png").arg(bytes), RunsOnPng(16, 16, false, qsizetype(bytes))},
            {QStringLiteral("runs-on-%1-interlaced.png").arg(bytes), RunsOnPng(16, 16, true, qsizetype(bytes))},
            {QStringLiteral("empty-blocks-%1.png").arg(bytes),
             EmptyBlocksPng(16, 16, qsizetype(bytes) - 4096, EmptyBlock::Dynamic)},
        };
        for (const auto& seed : seeds) {
            QFile file(folder.filePath(seed.name));
            if (!file.open(QIODevice::WriteOnly) || file.write(seed.png) != seed.png.size()) {
                std::fprintf(stderr, "%s: cannot write\n", qPrintable(file.fileName()));
                return 1;
            }
        }
    }
    return 0;
}
