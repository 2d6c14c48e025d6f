#pragma once
// The fuzz input as a file the readers can open (they take paths, as the program does).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

inline QString FuzzFile(const std::uint8_t* data, std::size_t size, const char* name = "fuzz.xml")
{
    static QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    return path;
}

inline QString FuzzFolder(const QString& path)
{
    return QFileInfo(path).absolutePath();
}
