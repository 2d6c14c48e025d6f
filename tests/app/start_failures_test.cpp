// The start of communication when it cannot succeed, the version search, and actions asked for
// while a device operation waits.
#include "ShellFixture.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/Devices.h"
#include "devsim/LineIdentity.h"
#include "framework/LangString.h"
#include "platform/BusyGuard.h"
#include "platform/NestedLoop.h"
#include "platform/SerialDevice.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {


// Gives write access to the catalogue entry itself. Tests replace or shorten its versions list
// before a start to fix which versions the search tries, and in which order.
ModelRecord& SelectedModelRecord()
{
    return g_SeriesList[std::size_t(g_Selection.seriesIndex)]
        .models[std::size_t(g_Selection.modelIndex)];
}

// The first version in the catalogue with this identity-check key.
ModelVersionRecord FindVersion(const QString& key, const QString& chip = QString())
{
    // Walks the catalogue in order and returns a copy, so callers can alter it freely. An empty
    // chip accepts any; the key must match exactly, case included.
    for (const SeriesRecord& series : g_SeriesList)
        for (const ModelRecord& model : series.models)
            for (const ModelVersionRecord& version : model.versions)
                if (version.typeFeature == key &&
                    (chip.isEmpty() || version.SOstraQarv.solutionMCU == chip))
                    return version;
    // No match gives a default record instead of a failure, so a misspelt key only shows up in the
    // checks that follow.
    return ModelVersionRecord();
}

// The state after a failed start, whatever the reason: tabs locked, model page still in front,
// button ready for another try, and a title without the " : model" part that a successful start
// adds.
void ExpectStillLocked(ShellFixture& shell)
{
    EXPECT_TRUE(shell.Dlg().TabCtrl().m_TabLock);
    EXPECT_TRUE(shell.Dlg().ModelSelect().StartButton()->isEnabled());
    EXPECT_TRUE(shell.Dlg().ModelSelect().isVisibleTo(&shell.Dlg()));
    EXPECT_EQ(shell.Dlg().windowTitle(), g_FrameInfo.Title);
}

}  // namespace

TEST(StartFailures, APortThatWillNotOpenGivesMessage3029AfterThreeAttempts)
{
    ShellFixture shell;
    devsim::RegularDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Rundel_Qarv")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    // Another program holds the port now.
    SerialDevice holder;
    // Taken only after the scan and the port choice, so the port is listed normally and the
    // failure comes from the open during the start.
    ASSERT_TRUE(holder.Open(kCom, SerialSettings()));

    shell.Dlg().ModelSelect().OnBnClickedStart();
    // One box for the whole start, not one for each attempt.
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(3029));
    EXPECT_EQ(shell.boxes.Last().caption, QStringLiteral("Tessarin"));
    EXPECT_FALSE(g_PortOpened);
    // The simulator is there and could have answered; zero requests shows that the start gave up
    // before sending.
    EXPECT_EQ(device.RequestCount(), 0);
    ExpectStillLocked(shell);
}

// No simulator is needed, as the start is refused before a device is addressed.
TEST(StartFailures, NoPortChosenGivesMessage3026)
{
    ShellFixture shell;
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Rundel_Qarv")));
    // Typed text that is not one of the ports found has no port of its own.
    shell.Dlg().ModelSelect().PortList()->setEditText(QStringLiteral("COM99"));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(3026));
    EXPECT_EQ(shell.boxes.Last().caption, QStringLiteral("Error"));
    ExpectStillLocked(shell);
}

TEST(StartFailures, AnUnansweredBrennikCheckShowsTheWiringMessageThen3030)
{
    ShellFixture shell;
    // A device with regular framing stands in for the wrong model, because the Brennik check uses
    // register framing and gets no answer it accepts.
    devsim::RegularDevice wrongLine(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Brennik")));
    // Cut down to one version, so that the messages of the check appear once and the count of
    // three below holds.
    SelectedModelRecord().versions.resize(1);
    ASSERT_TRUE(shell.SelectPort(kCom));

    shell.Dlg().ModelSelect().OnBnClickedStart();
    const std::vector<QString> texts = shell.boxes.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], LoadLangString(3177));
    // Asks the user to check the wiring and the chosen model. It is compared as a literal because
    // it does not come from the language strings.
    EXPECT_EQ(texts[1], QStringLiteral("请检查接线是否正确，型号选择是否正确。"));
    EXPECT_EQ(shell.boxes.Boxes()[1].caption, QStringLiteral("Info"));
    EXPECT_EQ(texts[2], LoadLangString(3030));
    // Captions are compared with their case: "error" here, but "Error" for message 3026.
    EXPECT_EQ(shell.boxes.Boxes()[2].caption, QStringLiteral("error"));
    // The port stays open; the tabs stay locked.
    EXPECT_TRUE(g_PortOpened);
    ExpectStillLocked(shell);
}

TEST(StartFailures, AnUnansweredWendCheckIsSilentBefore3030)
{
    ShellFixture shell;
    devsim::RegularDevice wrongLine(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Fearture_Wend")));
    // One version again, which makes the result comparable with the Brennik test: same wrong
    // device, but only the final 3030.
    SelectedModelRecord().versions.resize(1);
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(3030));
    ExpectStillLocked(shell);
}

TEST(StartFailures, ChannelLayoutThatDiffersFromTheCatalogueIsCHTypeError)
{
    ShellFixture shell;  // user release: the layout is read and compared
    devsim::RegularDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Ostra_Qarv")));
    ModelVersionRecord version = FindVersion(QStringLiteral("Feature_Ostra_Qarv"),
                                             QStringLiteral("Aducm361"));
    // Changes the copy only; the catalogue sees it when the versions list is replaced below.
    version.SOstraQarv.numOfCH = QStringLiteral("2In2Out");
    SelectedModelRecord().versions = {version};
    // The device reports 12, one input and two outputs, while the catalogue entry now says
    // "2In2Out", which would be 22. The device does answer, so the failure comes from the
    // comparison.
    devsim::SetChannelType(device, 12);
    ASSERT_TRUE(shell.SelectPort(kCom));

    shell.Dlg().ModelSelect().OnBnClickedStart();
    const std::vector<QString> texts = shell.boxes.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], QStringLiteral("CH Type Error!"));
    EXPECT_EQ(shell.boxes.Boxes()[0].caption, QStringLiteral("Error"));
    // The specific message comes first and the general 3030 closes the failed start, as in the
    // Brennik test.
    EXPECT_EQ(texts[1], LoadLangString(3030));
    ExpectStillLocked(shell);
}

TEST(VersionSearch, AFailingFirstVersionGivesWayToAPassingSecond)
{
    ShellFixture shell;
    devsim::RegularDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Ostra_Qarv")));
    const ModelVersionRecord wend = FindVersion(QStringLiteral("Fearture_Wend"));
    ModelVersionRecord ostra = FindVersion(QStringLiteral("Feature_Ostra_Qarv"),
                                           QStringLiteral("C8051F350"));
    // A label of its own, by which the check below can tell that the second entry was taken.
    ostra.version = QStringLiteral("V2.0");
    // The Wend check fails against a regular device without showing a box, so a successful search
    // can still end with none.
    SelectedModelRecord().versions = {wend, ostra};
    ASSERT_TRUE(shell.SelectPort(kCom));

    shell.Dlg().ModelSelect().OnBnClickedStart();
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(g_Selection.version.version, QStringLiteral("V2.0"));
    EXPECT_EQ(g_Selection.version.typeFeature, QStringLiteral("Feature_Ostra_Qarv"));
    EXPECT_FALSE(shell.Dlg().TabCtrl().m_TabLock);
}

TEST(VersionSearch, AVersionWithoutCheckCountsOnlyUntilALaterCheckFails)
{
    ShellFixture shell;
    devsim::RegularDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Ostra_Qarv")));
    ModelVersionRecord unchecked = FindVersion(QStringLiteral("Feature_Ostra_Qarv"),
                                               QStringLiteral("C8051F350"));
    unchecked.typeFeature = QStringLiteral("feature_ostra_qarv");  // case differs: no check
    const ModelVersionRecord wend = FindVersion(QStringLiteral("Fearture_Wend"));
    // The unchecked version is accepted for the time being, then the Wend check fails and takes
    // that acceptance away, so the start ends with 3030.
    SelectedModelRecord().versions = {unchecked, wend};
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(3030));

    // The other way round the start succeeds with the unchecked version and that version's flow.
    shell.boxes.Clear();
    // Same two records, reversed: the Wend failure comes first, and the unchecked version after it
    // is the last word.
    SelectedModelRecord().versions = {wend, unchecked};
    shell.Dlg().ModelSelect().OnBnClickedStart();
    EXPECT_EQ(shell.boxes.Count(), 0u);
    EXPECT_EQ(g_Selection.version.typeFeature, QStringLiteral("feature_ostra_qarv"));
    EXPECT_EQ(g_CurrentFlow.name, unchecked.autoSetFlow);
    // Makes sure that the name compared above belongs to a flow that was really loaded, not an
    // empty one.
    EXPECT_FALSE(g_CurrentFlow.steps.empty());
    EXPECT_FALSE(shell.Dlg().TabCtrl().m_TabLock);
}

TEST(BusyGuard, WhileATransactionWaitsStartLanguageAndCloseWaitOrAreRefused)
{
    ShellFixture shell;
    devsim::RegularDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Rundel_Qarv")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    // The start has to succeed, since the write below needs the open port.
    ASSERT_EQ(shell.boxes.Count(), 0u);

    // The actions below run at the first event the transaction's wait dispatches, so they are
    // inside it however loaded the machine is; the reply stays inside the no-reply window.
    device.SetReplyDelay(150);
    const QString language = g_LocalEntry.typeOfLanguadge;
    // Starts as true so that the test fails if the timer callback does not run during the write.
    bool endedInside = true;
    // Counted after the start, which leaves the identification requests out of the comparison
    // below.
    const int requestsAtStart = device.RequestCount();
    // Nothing here may block this thread: the port's watcher may still need it to send the write.
    QTimer::singleShot(0, [&] {
        // Confirms that the callback runs inside the transaction. A failure here returns from the
        // lambda only, and the checks on the boxes then fail as well.
        ASSERT_TRUE(ApplicationBusy());
        // The close is put off, not refused with a message: the dialog has not ended here, yet it
        // ends below without another close().
        shell.Dlg().close();
        endedInside = shell.Dlg().Ended();
        shell.Dlg().ModelSelect().OnBnClickedLanguage();
        shell.Dlg().ModelSelect().OnBnClickedStart();
    });
    // This call waits for the delayed reply and dispatches events meanwhile, which is when the
    // callback above runs. It must still succeed, undisturbed by the three actions.
    EXPECT_TRUE(g_DeviceComm.RegularWriteU16Once(511, 13, 0));
    EXPECT_FALSE(endedInside);
    EXPECT_EQ(g_LocalEntry.typeOfLanguadge, language);
    // The refused start sent nothing: the write is the only request.
    EXPECT_EQ(device.RequestCount(), requestsAtStart + 1);
    // One box each for the language change and the start; the close shows none.
    ASSERT_EQ(shell.boxes.Count(), 2u);
    EXPECT_EQ(shell.boxes.Texts()[0], LoadLangString(3014));
    EXPECT_EQ(shell.boxes.Texts()[1], LoadLangString(3014));
    // Once the transaction is over, the close goes ahead. (The window's own loop is not a
    // nested wait, so this loop must not be one either.)
    QElapsedTimer clock;
    clock.start();
    // The ten-second limit keeps a close that does not come from hanging the run; the check after
    // the loop then reports it.
    while (!shell.Dlg().Ended() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(shell.Dlg().Ended());
    EXPECT_EQ(shell.Dlg().Result(), IDCANCEL);
}
