// Saving configuration files when the write cannot finish.
#include "ConfigTestFiles.h"
#include "config/ConfigXml.h"
#include "support/FailingSync.h"
#include "support/FileSizeLimit.h"

#include <cerrno>

// Adds nothing to ConfigFileTest; the tests here use its m_dir, Write and Read, and the class
// gives them a suite name of their own.
class SaveFile : public ConfigFileTest
{
};

TEST_F(SaveFile, AWriteThatCannotFinishKeepsTheOldFileAndFails)
{
    LocalEntryRecord entry;
    entry.typeOfLanguadge = QStringLiteral("English");
    // Two hundred characters alone exceed the 64-byte limit set below, so the file cannot be
    // written in full however short its tags are.
    entry.nameOfSeries = QString(200, QLatin1Char('S'));
    ParamFileRecord params;
    params.modelName = QStringLiteral("Ostra-T");
    params.params.push_back({QStringLiteral("DevID"), QString(200, QLatin1Char('7'))});
    const QString entryPath = Write("LocalEntry.xml", "old entry");
    const QString paramPath = Write("p.xml", "old params");
    {
        // Both files fit in the write buffer: the failure only shows when it goes out.
        FileSizeLimit limit(64);
        // Without an active limit both saves would succeed, and the failures expected below would
        // say nothing about the writer.
        ASSERT_TRUE(limit.Active());
        EXPECT_FALSE(CConfigXml::WriteLocalEntry(entryPath, entry));
        EXPECT_FALSE(CConfigXml::SaveParamFile(paramPath, params));
    }
    EXPECT_EQ(Read(entryPath), QByteArray("old entry"));
    EXPECT_EQ(Read(paramPath), QByteArray("old params"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2);  // no temporary left
    // The limit has gone out of scope. The same records and paths now save, so the limit caused
    // the failures, and a failed save does not block the next one.
    EXPECT_TRUE(CConfigXml::WriteLocalEntry(entryPath, entry));
    EXPECT_TRUE(CConfigXml::SaveParamFile(paramPath, params));
}

TEST_F(SaveFile, ASyncThatFailsKeepsTheOldFileAndFails)
{
    LocalEntryRecord entry;
    entry.typeOfLanguadge = QStringLiteral("English");
    ParamFileRecord params;
    params.modelName = QStringLiteral("Ostra-T");
    params.params.push_back({QStringLiteral("DevID"), QStringLiteral("7")});
    const QString entryPath = Write("LocalEntry.xml", "old entry");
    const QString paramPath = Write("p.xml", "old params");
    // The second error can reuse the same files because the first round must leave both with their
    // old content.
    for (const int error : {EIO, ENOSPC}) {
        FailingSync failing(error);
        EXPECT_FALSE(CConfigXml::WriteLocalEntry(entryPath, entry)) << error;
        EXPECT_FALSE(CConfigXml::SaveParamFile(paramPath, params)) << error;
        // What was synced is the written data, before it took the file's name.
        ASSERT_EQ(failing.Synced().size(), 2);
        for (const QString& synced : failing.Synced()) {
            // The synced path lies under the test folder but is neither target, so the data was
            // flushed under a temporary name while the old file still stood.
            EXPECT_TRUE(synced.startsWith(m_dir.path())) << synced.toStdString();
            EXPECT_NE(synced, entryPath);
            EXPECT_NE(synced, paramPath);
        }
        EXPECT_EQ(Read(entryPath), QByteArray("old entry"));
        EXPECT_EQ(Read(paramPath), QByteArray("old params"));
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2);  // no temporary left
    }
    EXPECT_TRUE(CConfigXml::WriteLocalEntry(entryPath, entry));
    EXPECT_TRUE(CConfigXml::SaveParamFile(paramPath, params));
    // Shows that the final save really replaced the content and did not merely return true.
    EXPECT_NE(Read(paramPath), QByteArray("old params"));
}
