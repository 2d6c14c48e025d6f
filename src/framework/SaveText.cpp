/*
 * Words the message for a save that was not made. Both SaveFailureText overloads fill the same
 * pattern with the first words, the path and a reason, and differ only in how they get the reason.
 * An error number goes to SaveFailureReason; a SaveRefusal goes to SaveRefusalReason, which hands
 * the kinds it has no text for on to SaveFailureReason with the refusal's error.
 */
#include "framework/SaveText.h"

#include "framework/LangString.h"
#include "platform/Files.h"

#include <QDir>

#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace {

constexpr int kFailureText = 9664;
constexpr int kDiskFull = 9665;
constexpr int kReadOnlyFileSystem = 9666;
constexpr int kNoPermission = 9667;
constexpr int kForeignLink = 9780;
constexpr int kFifo = 9781;
constexpr int kSocket = 9782;
constexpr int kDevice = 9783;
constexpr int kFolder = 9784;
constexpr int kAttribute = 9785;
constexpr int kFolderNotWritable = 9786;
constexpr int kFolderSticky = 9787;
constexpr int kNotRegular = 9789;
constexpr int kChanged = 9796;

// Expects the file type bits alone: a FIFO's full mode, such as 010644, would match no case and
// get the general text.
QString NotRegularReason(unsigned type)
{
    switch (type) {
    case S_IFIFO:
        return LoadLangString(kFifo);
    case S_IFSOCK:
        return LoadLangString(kSocket);
    case S_IFCHR:
    case S_IFBLK:
        return LoadLangString(kDevice);
    case S_IFDIR:
        return LoadLangString(kFolder);
    default:
        return LoadLangString(kNotRegular);
    }
}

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
    // One arg call with all three texts replaces in a single pass, so a file named "50%3.txt"
    // keeps its "%3"; chained calls would put the reason there.
    return LoadLangString(kFailureText)
        .arg(firstWords, QDir::toNativeSeparators(path), SaveFailureReason(error));
}

QString SaveRefusalReason(const SaveRefusal& refusal)
{
    const QString where = QDir::toNativeSeparators(refusal.where);
    switch (refusal.kind) {
    case SaveRefusal::NotRegular:
        return NotRegularReason(refusal.type);
    case SaveRefusal::ForeignLink:
        return LoadLangString(kForeignLink).arg(where);
    case SaveRefusal::Attribute:
        // Here where goes in unchanged, without the path conversion, and EPERM gets the system's
        // words, not the kNoPermission text.
        return LoadLangString(kAttribute)
            .arg(refusal.where, QString::fromStdString(std::generic_category().message(refusal.error)));
    case SaveRefusal::FolderNotWritable:
        return LoadLangString(kFolderNotWritable).arg(where);
    case SaveRefusal::FolderSticky:
        return LoadLangString(kFolderSticky).arg(where);
    case SaveRefusal::Changed:
        return LoadLangString(kChanged).arg(where);
    // Spelled out instead of a default, so that compiler switch warnings can point out a kind
    // added later.
    case SaveRefusal::None:
    case SaveRefusal::Failed:
    case SaveRefusal::Protected:
    case SaveRefusal::NotWritable:
    case SaveRefusal::Linked:
        break;
    }
    return SaveFailureReason(refusal.error);
}

QString SaveFailureText(const QString& firstWords, const QString& path, const SaveRefusal& refusal)
{
    return LoadLangString(kFailureText)
        .arg(firstWords, QDir::toNativeSeparators(path), SaveRefusalReason(refusal));
}
