#pragma once
// Small files written by a test into its own temporary folder.
#include "platform/CodePage.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

class ConfigFileTest : public ::testing::Test
{
protected:
    // Writes the bytes as they are and returns the path.
    QString Write(const QString& name, std::string_view bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    // Text given in UTF-8, written in the ANSI code page (GBK).
    QString WriteGbk(const QString& name, const char* utf8)
    {
        return Write(name, ToAnsi(QString::fromUtf8(utf8)));
    }
    QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

inline QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
