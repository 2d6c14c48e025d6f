// A disk that cannot take the data (it fails the sync of the written file): the parameter file
// saved from the configuration tab and the last choices written on closing are reported as not
// saved, and the files keep what they held.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/OstraDevice.h"
#include "framework/LangString.h"
#include "framework/LastChoices.h"
#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "support/FailingSync.h"

#include <cerrno>
#include <sys/stat.h>
#include <utility>
#include <vector>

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
    const struct
    {
        int error;
        QString reason;
    } failures[] = {{EIO, QStringLiteral("Input/output error")}, {ENOSPC, LoadLangString(9665)}};
    for (const auto& [error, reason] : failures) {
        FailingSync failing(error);
        tab.SaveButton()->click();
        EXPECT_EQ(tab.StatusLine()->text(),
                  LoadLangString(9664).arg(LoadLangString(3107), QDir::toNativeSeparators(paramPath), reason))
            << error;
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
    // Said while the language module is still loaded.
    const QString notSaved = LoadLangString(9160).arg(
        QDir::toNativeSeparators(QDir::currentPath() + QStringLiteral("/ConfigFile/ConfigXML/LocalEntry.xml")),
        QStringLiteral("Input/output error"));
    {
        FailingSync failing(EIO);
        shell.Dlg().close();
    }
    EXPECT_TRUE(shell.Dlg().Ended());
    EXPECT_EQ(shell.boxes.Texts(), std::vector<QString>{notSaved});
    EXPECT_EQ(ReadFileBytes(entryPath), entryBefore);
}

// Through the stand-in system: a file the running user may not write (another user's), a
// read-only file system, a folder it may not write and a full disk. The status line and the
// box keep their first words and name the file and the reason; the files keep what they held.
TEST(DiskFailures, EachSaveSaysWhichFileAndWhy)
{
    ShellFixture shell;
    devsim::OstraDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_NO_FATAL_FAILURE(StartAndUploadOstra(shell));
    ConfigDlg& tab = shell.Dlg().Config();

    const QString paramPath = shell.installation.Path(QStringLiteral("params.xml"));
    const QString shownParam = QDir::toNativeSeparators(paramPath);
    shell.installation.WriteFile(QStringLiteral("params.xml"), "old");
    const FileDialogHandler previousDialog =
        SetFileDialogHandler([&](QWidget*, const FileDialogRequest&) { return paramPath; });
    const QString notSaved = LoadLangString(3107);
    const struct
    {
        SaveStep step;
        int error;
        QString status;
    } cases[] = {
        {SaveStep::Access, EACCES, LoadLangString(9660).arg(shownParam)},
        {SaveStep::Access, EROFS, LoadLangString(9664).arg(notSaved, shownParam, LoadLangString(9666))},
        {SaveStep::Create, EACCES, LoadLangString(9664).arg(notSaved, shownParam, LoadLangString(9667))},
        {SaveStep::Write, EDQUOT, LoadLangString(9664).arg(notSaved, shownParam, LoadLangString(9665))},
        {SaveStep::Rename, EXDEV, LoadLangString(9664).arg(notSaved, shownParam, QStringLiteral("Invalid cross-device link"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const SaveFaultHandler previous =
            SetSaveFaultHandler([&c](SaveStep step, const QString&) { return step == c.step ? c.error : 0; });
        tab.SaveButton()->click();
        SetSaveFaultHandler(previous);
        EXPECT_EQ(tab.StatusLine()->text(), c.status);
        EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
        EXPECT_EQ(ReadFileBytes(paramPath), QByteArray("old"));
    }
    SetFileDialogHandler(previousDialog);

    // The last choices: a read-only file system is said at each save; a file the running user
    // may not write once a run.
    const QString entryPath = QDir::currentPath() + QStringLiteral("/ConfigFile/ConfigXML/LocalEntry.xml");
    const QString shownEntry = QDir::toNativeSeparators(entryPath);
    const QByteArray entryBefore = ReadFileBytes(entryPath);
    g_LocalEntry.nameOfSeries = QStringLiteral("changed");
    for (const auto& [step, error] : {std::pair{SaveStep::Access, EROFS}, std::pair{SaveStep::Create, EROFS}}) {
        shell.boxes.Clear();
        const SaveFaultHandler previous =
            SetSaveFaultHandler([step, error](SaveStep asked, const QString&) { return asked == step ? error : 0; });
        EXPECT_FALSE(SaveLastChoices(&shell.Dlg()));
        SetSaveFaultHandler(previous);
        EXPECT_EQ(shell.boxes.Texts(), std::vector<QString>{LoadLangString(9160).arg(shownEntry, LoadLangString(9666))});
    }
    shell.boxes.Clear();
    {
        const SaveFaultHandler previous =
            SetSaveFaultHandler([](SaveStep asked, const QString&) { return asked == SaveStep::Access ? EACCES : 0; });
        EXPECT_FALSE(SaveLastChoices(&shell.Dlg()));
        EXPECT_FALSE(SaveLastChoices(&shell.Dlg()));
        SetSaveFaultHandler(previous);
    }
    EXPECT_EQ(shell.boxes.Texts(), std::vector<QString>{LoadLangString(9661).arg(shownEntry)});
    EXPECT_EQ(ReadFileBytes(entryPath), entryBefore);
    ForgetLastChoicesRefusal();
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

// A refusal names what refused: a parameter file name holding a FIFO on the status line, and a
// LocalEntry.xml that is another user's link to root's file in the last choices' box (once a
// run); neither is touched.
TEST(DiskFailures, ARefusedSaveNamesWhatRefused)
{
    ShellFixture shell;
    devsim::OstraDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_NO_FATAL_FAILURE(StartAndUploadOstra(shell));
    ConfigDlg& tab = shell.Dlg().Config();

    const QString fifo = shell.installation.Path(QStringLiteral("pipe.xml"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const FileDialogHandler previousDialog =
        SetFileDialogHandler([&](QWidget*, const FileDialogRequest&) { return fifo; });
    tab.SaveButton()->click();
    SetFileDialogHandler(previousDialog);
    EXPECT_EQ(tab.StatusLine()->text(),
              LoadLangString(9664).arg(LoadLangString(3107), QDir::toNativeSeparators(fifo), LoadLangString(9781)));
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant another user's link";
    const QString entryPath = QDir::currentPath() + QStringLiteral("/ConfigFile/ConfigXML/LocalEntry.xml");
    const QString aside = entryPath + QStringLiteral(".root");
    ASSERT_TRUE(QFile::rename(entryPath, aside));
    const QByteArray link = QFile::encodeName(entryPath);
    ASSERT_EQ(::symlink(QFile::encodeName(aside).constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), 47101, 47101), 0);
    const QByteArray before = ReadFileBytes(aside);
    g_LocalEntry.nameOfSeries = QStringLiteral("changed");
    shell.boxes.Clear();
    EXPECT_FALSE(SaveLastChoices(&shell.Dlg()));
    EXPECT_FALSE(SaveLastChoices(&shell.Dlg()));
    const QString shown = QDir::toNativeSeparators(entryPath);
    EXPECT_EQ(shell.boxes.Texts(), std::vector<QString>{LoadLangString(9788).arg(shown, LoadLangString(9780).arg(shown))});
    EXPECT_EQ(ReadFileBytes(aside), before);
    EXPECT_TRUE(QFileInfo(entryPath).isSymLink());
    ForgetLastChoicesRefusal();
    ASSERT_TRUE(QFile::remove(entryPath));
    ASSERT_TRUE(QFile::rename(aside, entryPath));
}
