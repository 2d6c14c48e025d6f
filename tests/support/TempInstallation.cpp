/*
 * Moves the process into a fresh temporary folder and back again, and fills that folder with
 * files. The working directory and the serial ports folder are process-wide, so two overlapping
 * objects must go in reverse order of creation. Copies read the whole source and pass through
 * WriteFile, which makes the parent folders.
 */
#include "support/TempInstallation.h"

#include "platform/SerialDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempInstallation::TempInstallation()
    : m_previousDir(QDir::currentPath())
    , m_previousPortsFolder(SerialPortsFolder())
{
    if (!m_dir.isValid())
        return;
    const QDir root(m_dir.path());
    // The chain stops at the first failure, so the working directory changes only once both
    // folders exist.
    m_valid = root.mkpath(QStringLiteral("ConfigFile/ConfigXML")) &&
              root.mkpath(QStringLiteral("ConfigFile/ports")) &&
              QDir::setCurrent(m_dir.path());
    SetSerialPortsFolder(QStringLiteral("ConfigFile/ports"));
}

TempInstallation::~TempInstallation()
{
    // Runs before m_dir is destroyed, so the process has left the folder by the time it is
    // removed.
    QDir::setCurrent(m_previousDir);
    SetSerialPortsFolder(m_previousPortsFolder);
}

QString TempInstallation::Path(const QString& relative) const
{
    return QDir(m_dir.path()).filePath(relative);
}

bool TempInstallation::WriteFile(const QString& relative, const QByteArray& contents)
{
    const QString path = Path(relative);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    // Empty contents count as success: 0 bytes written equals size 0.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(contents) == contents.size();
}

bool TempInstallation::CopyFile(const QString& source, const QString& relative)
{
    // The working directory is the temporary root by now, so a relative source must be anchored to
    // the source tree.
    const QString from = QFileInfo(source).isRelative() ? QDir(SourceDir()).filePath(source)
                                                        : source;
    QFile file(from);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return WriteFile(relative, file.readAll());
}

bool TempInstallation::CopySample(const QString& relative)
{
    return CopyFile(QStringLiteral("data/") + relative, relative);
}

QString TempInstallation::SourceDir()
{
    const QString fromEnvironment = qEnvironmentVariable("TESSARIN_SOURCE_DIR");
    // A variable set to an empty text counts as not set.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Set by the build: __FILE__ may be relative to the build folder (compiler caches).
    return QStringLiteral(TESSARIN_SOURCE_TREE);
}
