// A disk that cannot take the data (it fails the sync of the written file): the parameter file
// saved from the configuration tab and the last choices written on closing are reported as not
// saved, and the files keep what they held.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/OstraDevice.h"
#include "framework/LangString.h"
#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "support/FailingSync.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

// An Ostra-R started on its port and uploaded on the configuration tab, ready to save.
void StartAndUploadOstra(ShellFixture& shell)
{
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectModelByName(shell, QStringLiteral("Ostra-R ")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.ClickStartButton();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = shell.Dlg().Config();
    ASSERT_TRUE(shell.ClickTabOf(&tab));
    tab.UploadButton()->click();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
}

}  // namespace

TEST(DiskFailures, AFailedSyncReportsTheSaveAndKeepsTheOldFiles)
{
    ShellFixture shell;
    devsim::OstraDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_NO_FATAL_FAILURE(StartAndUploadOstra(shell));
    ConfigDlg& tab = shell.Dlg().Config();

    const QString paramPath = shell.installation.Path(QStringLiteral("params.xml"));
    shell.installation.WriteFile(QStringLiteral("params.xml"), "old");
    const FileDialogHandler previousDialog =
        SetFileDialogHandler([&](QWidget*, const FileDialogRequest&) { return paramPath; });
    for (const int error : {EIO, ENOSPC}) {
        FailingSync failing(error);
        tab.SaveButton()->click();
        EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3107)) << error;
        EXPECT_EQ(failing.Synced().size(), 1);
        EXPECT_EQ(ReadFileBytes(paramPath), QByteArray("old"));
    }
    // The same save on a sound disk.
    tab.SaveButton()->click();
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3108));
    EXPECT_NE(ReadFileBytes(paramPath), QByteArray("old"));
    SetFileDialogHandler(previousDialog);

    const QString entryPath = shell.installation.Path(QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml"));
    const QByteArray entryBefore = ReadFileBytes(entryPath);
    g_LocalEntry.nameOfSeries = QStringLiteral("changed");
    shell.boxes.Clear();
    {
        FailingSync failing(EIO);
        shell.Dlg().close();
    }
    EXPECT_TRUE(shell.Dlg().Ended());
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_TRUE(shell.boxes.Last().text.contains(QStringLiteral("LocalEntry.xml"))) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(ReadFileBytes(entryPath), entryBefore);
}

// A parameter file its owner write-protected (a reference set) is never replaced, whoever runs
// the program: the status line names the file and why.
TEST(DiskFailures, AWriteProtectedParameterFileIsNotReplaced)
{
    ShellFixture shell;
    devsim::OstraDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_NO_FATAL_FAILURE(StartAndUploadOstra(shell));
    ConfigDlg& tab = shell.Dlg().Config();

    const QString paramPath = shell.installation.Path(QStringLiteral("reference.xml"));
    shell.installation.WriteFile(QStringLiteral("reference.xml"), "reference");
    ASSERT_EQ(::chmod(QFile::encodeName(paramPath).constData(), 0444), 0);
    const FileDialogHandler previousDialog =
        SetFileDialogHandler([&](QWidget*, const FileDialogRequest&) { return paramPath; });
    tab.SaveButton()->click();
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(9622).arg(QDir::toNativeSeparators(paramPath)));
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(ReadFileBytes(paramPath), QByteArray("reference"));
    EXPECT_EQ(QDir(QFileInfo(paramPath).path()).entryList({QStringLiteral("reference.xml*")}, QDir::Files),
              QStringList{QStringLiteral("reference.xml")});
    // Its owner may write it again: it is saved.
    ASSERT_EQ(::chmod(QFile::encodeName(paramPath).constData(), 0644), 0);
    tab.SaveButton()->click();
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3108));
    EXPECT_NE(ReadFileBytes(paramPath), QByteArray("reference"));
    SetFileDialogHandler(previousDialog);
}
