#pragma once
// A throw-away installation folder (ConfigFile/ConfigXML and ConfigFile/ports) that is the
// working directory for the object's lifetime, as the program expects of its installation.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempInstallation
{
public:
    // Creates the folders and changes into the root; the old working directory and the
    // default ports folder come back when the object goes.
    TempInstallation();
    ~TempInstallation();
    TempInstallation(const TempInstallation&) = delete;
    TempInstallation& operator=(const TempInstallation&) = delete;

    bool IsValid() const { return m_valid; }
    QString Root() const { return m_dir.path(); }
    // Absolute path of a path relative to the root ("ConfigFile/ConfigXML/ModelXml.xml").
    QString Path(const QString& relative) const;
    QString ConfigXmlFolder() const { return Path(QStringLiteral("ConfigFile/ConfigXML")); }
    QString PortsFolder() const { return Path(QStringLiteral("ConfigFile/ports")); }

    // Writes a file below the root, making its folders.
    bool WriteFile(const QString& relative, const QByteArray& contents);
    // Copies a file below the root; a relative source is taken from the source tree.
    bool CopyFile(const QString& source, const QString& relative);
    // Copies files of the sample installation (data/ in the source tree) to the same place
    // here, e.g. CopySample("ConfigFile/ConfigXML/ModelXml.xml").
    bool CopySample(const QString& relative);

    // The source tree (TESSARIN_SOURCE_DIR, else where this file was compiled from).
    static QString SourceDir();

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_previousPortsFolder;
    bool m_valid = false;
};
