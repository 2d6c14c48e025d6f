#include "framework/SaveText.h"

#include "framework/LangString.h"

#include <QDir>

#include <cerrno>
#include <system_error>

namespace {

constexpr int kFailureText = 9664;
constexpr int kDiskFull = 9665;
constexpr int kReadOnlyFileSystem = 9666;
constexpr int kNoPermission = 9667;

}  // namespace

QString SaveFailureReason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return LoadLangString(kDiskFull);
    case EROFS:
        return LoadLangString(kReadOnlyFileSystem);
    case EACCES:
    case EPERM:
        return LoadLangString(kNoPermission);
    default:
        return QString::fromStdString(std::generic_category().message(error));
    }
}

QString SaveFailureText(const QString& firstWords, const QString& path, int error)
{
    return LoadLangString(kFailureText)
        .arg(firstWords, QDir::toNativeSeparators(path), SaveFailureReason(error));
}
