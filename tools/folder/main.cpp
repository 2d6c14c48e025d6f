// tessarin-folder: the program's own rules for its working folder, for ./run.sh and
// tools/copy-sample.sh, which cannot open a file without following links.
//   tessarin-folder make FOLDER   makes FOLDER (and its ConfigFile/ConfigXML and ConfigFile/ports)
//                                 where missing, judges it as the program does and prints the
//                                 path it names, free of links
//   tessarin-folder lock FOLDER FD COMMAND [ARG...]
//                                 the same, then takes the program's lock on FOLDER, puts it on
//                                 descriptor FD (TESSARIN_LOCK_FD=FD) and runs COMMAND holding it
//   tessarin-folder held FOLDER   judges FOLDER and keeps the lock handed over on
//                                 TESSARIN_LOCK_FD; prints the path as make does
// Status 2 and the reason on standard error when the folder may not be used or locked.
#include "platform/Files.h"
#include "platform/WorkFolderLock.h"
#include "platform/WorkingFolder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Refuse(const QString& why)
{
    std::fprintf(stderr, "tessarin-folder: %s\n", qPrintable(why));
    return 2;
}

// The folder's own path, as the system names the folder open at fd.
QString RealPath(int fd)
{
    char text[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), text, sizeof text);
    return n > 0 && std::size_t(n) < sizeof text ? QFile::decodeName(QByteArray(text, int(n))) : QString();
}

// The folder open, made where missing, and judged; -1 after its refusal was said.
int JudgedFolder(const QString& folder, bool make)
{
    QString foreignLink;
    const int fd = OpenFolderAsSaved(folder, make, &foreignLink);
    if (fd < 0) {
        if (!foreignLink.isEmpty()) {
            Refuse(QStringLiteral("the working folder %1 is reached through %2, a link of another user's that "
                                  "leads to what is not theirs; remove the link, or start in another folder")
                       .arg(folder, foreignLink));
        } else {
            Refuse(QStringLiteral("the working folder %1 cannot be %2 (%3); start in another folder")
                       .arg(folder, make ? QStringLiteral("made or opened") : QStringLiteral("opened"),
                            QString::fromLocal8Bit(std::strerror(errno))));
        }
        return -1;
    }
    // The folders the copy writes into; one that cannot be made is the copy's to report.
    if (make) {
        ::mkdirat(fd, "ConfigFile", 0777);
        const int config = ::openat(fd, "ConfigFile", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (config >= 0) {
            ::mkdirat(config, "ConfigXML", 0777);
            ::mkdirat(config, "ports", 0777);
            ::close(config);
        }
    }
    const QString refusal = WorkingFolderRefusal(fd, RealPath(fd));
    if (!refusal.isEmpty()) {
        ::close(fd);
        Refuse(refusal);
        return -1;
    }
    return fd;
}

int Usage()
{
    std::fprintf(stderr, "usage: tessarin-folder make FOLDER | lock FOLDER FD COMMAND [ARG...] | held FOLDER\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const QByteArray mode = argv[1];
    const QString folder = QFile::decodeName(argv[2]);
    if (mode == "make" || mode == "held") {
        if (argc != 3)
            return Usage();
        const int fd = JudgedFolder(folder, mode == "make");
        if (fd < 0)
            return 2;
        const QString real = RealPath(fd);
        ::close(fd);
        if (mode == "held") {
            WorkFolderLock lock;
            if (!lock.Keep(real))
                return Refuse(lock.Refusal());
            // The caller keeps the descriptor and its lock; this copy goes with this process.
        }
        std::printf("%s\n", QFile::encodeName(real).constData());
        return 0;
    }
    if (mode != "lock" || argc < 5)
        return Usage();
    char* end = nullptr;
    const long target = std::strtol(argv[3], &end, 10);
    if (!end || *end != '\0' || target < 3 || target > 255)
        return Usage();
    const int fd = JudgedFolder(folder, true);
    if (fd < 0)
        return 2;
    const QString real = RealPath(fd);
    ::close(fd);
    WorkFolderLock lock;
    if (!lock.Take(real))
        return Refuse(lock.Refusal());
    int held = lock.Release();
    if (held != int(target)) {
        if (::dup2(held, int(target)) < 0)
            return Refuse(QStringLiteral("the lock cannot be put on descriptor %1 (%2)")
                              .arg(target)
                              .arg(QString::fromLocal8Bit(std::strerror(errno))));
        ::close(held);
        held = int(target);
    }
    ::fcntl(held, F_SETFD, 0);
    ::setenv("TESSARIN_LOCK_FD", QByteArray::number(held).constData(), 1);
    ::execvp(argv[4], argv + 4);
    return Refuse(QStringLiteral("%1 cannot be run (%2)")
                      .arg(QFile::decodeName(argv[4]), QString::fromLocal8Bit(std::strerror(errno))));
}
