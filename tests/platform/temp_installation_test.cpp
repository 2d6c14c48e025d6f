/*
 * Checks that a TempInstallation makes its own folder the working directory while it lives, and
 * that leaving its scope brings back the previous directory and deletes the folder. The inner
 * block sets that lifetime.
 */
#include "platform/SerialDevice.h"

#include "support/TempInstallation.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(TempInstallation, IsTheWorkingDirectoryForItsLifetime)
{
    const QString before = QDir::currentPath();
    QString root;
    {
        TempInstallation install;
        ASSERT_TRUE(install.IsValid());
        root = install.Root();
        // Both sides are made canonical, so a temporary folder reached through a symbolic link
        // still compares equal.
        EXPECT_EQ(QDir::current().canonicalPath(), QDir(root).canonicalPath());
        EXPECT_TRUE(QDir("ConfigFile/ConfigXML").exists());
        EXPECT_TRUE(QDir("ConfigFile/ports").exists());
        EXPECT_EQ(SerialPortsFolder(), "ConfigFile/ports");

        ASSERT_TRUE(install.WriteFile("ConfigFile/ConfigXML/Sub/a.xml", "<a/>"));
        QFile written("ConfigFile/ConfigXML/Sub/a.xml");
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), "<a/>");

        ASSERT_TRUE(install.CopyFile("tests/support/TempInstallation.h", "copy.h"));
        EXPECT_TRUE(QFile::exists("copy.h"));
        EXPECT_FALSE(install.CopyFile("no/such/file", "x"));
    }
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_FALSE(QDir(root).exists());
}

}  // namespace
