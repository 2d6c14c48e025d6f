// The Jask lines in the real configuration tab against the simulated device, with the line's
// real pause: every request the program sends (the pages' reads and writes, the held values'
// read before a write, the save, the put-back of a refused save) comes at least the line's pause
// after the request before it.
#include "lines/jask/JaskPagesFixture.h"

#include "comm/HeldValues.h"
#include "framework/DeviceChannel.h"
#include "lines/common/DeviceNumberPlaces.h"
#include "lines/jask/JaskRegisters.h"
#include "platform/Sleep.h"
#include "tabs/ConfigDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QLineEdit>

#include <chrono>

using devsim::JaskDevice;

namespace {

struct JaskPauseRow
{
    const char* model;
    JaskDevice::Model device;
    int pauseMs;
    const char* first;   // the two values the download changes
    const char* second;
    int saveRegister;    // -1: the line stores each write and has no save
};

class JaskConfigTab : public JaskPagesTest, public ::testing::WithParamInterface<JaskPauseRow>
{
protected:
    void TearDown() override
    {
        tab.reset();
        JaskPagesTest::TearDown();
        // The port's device is unknown again, as before any start.
        DeviceHeldValues().SetPortDevice(PortDevice{});
        DeviceHeldValues().BeginStart();
    }
    // The tab with the model's pages, on a device of its map, known as the start knows it: its
    // put-backs go in its own line's framing and pause.
    SimulatedDevice<JaskDevice>& OpenTab(const JaskPauseRow& row)
    {
        auto& device = StartJask(row.model, row.device);
        DeviceHeldValues().SetPortDevice(PortDeviceOf(g_Selection.modelName, g_Selection.modelName, g_Selection.version));
        tab = std::make_unique<ConfigDlg>();
        EXPECT_TRUE(tab->Create(nullptr));
        tab->show();
        EXPECT_TRUE(tab->BuildPages());
        return device;
    }
    // Ticks only the two values: the first a tenth up, the second a tenth down.
    void ChangeTwo(const JaskPauseRow& row)
    {
        CConfigObjProcess* first = tab->FindParameter(QString::fromLatin1(row.first));
        CConfigObjProcess* second = tab->FindParameter(QString::fromLatin1(row.second));
        ASSERT_TRUE(first && second && first->m_pEdit && second->m_pEdit);
        tab->SelectOnly(first);
        second->m_pSelectBox->setChecked(true);
        Type(*first, QString::number(first->m_pEdit->text().toDouble() + 0.1, 'f', 1));
        Type(*second, QString::number(second->m_pEdit->text().toDouble() - 0.1, 'f', 1));
    }

    std::unique_ptr<ConfigDlg> tab;
};

// Each request's gap after the one before it, as the device took them: a lower bound on the
// pause the program made, which no load can shorten.
void ExpectEveryGapAtLeast(const JaskDevice& device, std::chrono::milliseconds pause)
{
    const std::vector<JaskDevice::Access> log = device.Log();
    const auto times = device.LogTimes();
    ASSERT_EQ(times.size(), log.size());
    for (std::size_t i = 1; i < log.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], pause)
            << "request " << i << ": function " << int(log[i].function) << ", register " << log[i].reg;
}

// The functions and registers of the log, "3 22" for a read, "6 22" for a write.
std::vector<std::string> Requests(const std::vector<JaskDevice::Access>& log)
{
    std::vector<std::string> out;
    for (const JaskDevice::Access& a : log)
        out.push_back(std::to_string(a.function) + " " + std::to_string(a.reg));
    return out;
}

}  // namespace

TEST_P(JaskConfigTab, EveryRequestWaitsTheLinesPauseAfterTheOneBefore)
{
    const JaskPauseRow& row = GetParam();
    auto& device = OpenTab(row);
    SetSleepScale(1);
    const auto pause = std::chrono::milliseconds(row.pauseMs);

    tab->UploadButton()->click();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3102)) << boxes.Last().text.toStdString();
    ChangeTwo(row);
    const std::size_t uploaded = device.Log().size();
    tab->DownloadButton()->click();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3106)) << boxes.Last().text.toStdString();
    const std::size_t downloaded = device.Log().size();
    ASSERT_GE(downloaded, uploaded + 4);

    // A refused save, or where each write is stored the second write refused: what the download
    // wrote goes back.
    ChangeTwo(row);
    const bool saves = row.saveRegister >= 0;
    // The download as the program sent it (read and write of each value), the channel's repeats
    // taken out.
    std::vector<ModbusStep> downloadLog;
    for (const JaskDevice::Access& a : device.Log())
        downloadLog.push_back({a.function, a.reg, a.value});
    downloadLog.erase(downloadLog.begin() + std::ptrdiff_t(downloaded), downloadLog.end());
    downloadLog.erase(downloadLog.begin(), downloadLog.begin() + std::ptrdiff_t(uploaded));
    const std::vector<ModbusStep> download = WithoutRepeats(downloadLog, repeats.Steps<ModbusStep>(ModbusStepOfFrame));
    ASSERT_GE(download.size(), 4u);
    const unsigned secondWritten = download[2].reg;
    const unsigned firstWritten = download[0].reg;
    const std::uint16_t firstBefore = device.Holding(firstWritten), secondBefore = device.Holding(secondWritten);
    if (saves)
        device.InjectFaultAt(6, unsigned(row.saveRegister), devsim::Fault::ModbusException);
    else
        device.InjectFaultAt(6, secondWritten, devsim::Fault::ModbusException, -1);
    tab->DownloadButton()->click();
    EXPECT_TRUE(tab->StatusLine()->text().startsWith(Text(3104))) << tab->StatusLine()->text().toStdString();
    SetSleepScale(0.01);
    EXPECT_EQ(device.Holding(firstWritten), firstBefore);
    EXPECT_EQ(device.Holding(secondWritten), secondBefore);

    ExpectEveryGapAtLeast(device, pause);
    const std::vector<JaskDevice::Access> log = device.Log();
    ASSERT_GT(log.size(), downloaded);
    // The download read each value before writing it and saved last; the refused save's put-back
    // wrote both back, last first (the refused write took nothing: only the first goes back).
    const int firstReg = int(log[downloaded].reg), secondReg = int(secondWritten);
    const auto read = [](int reg) { return "3 " + std::to_string(reg); };
    const auto write = [](int reg) { return "6 " + std::to_string(reg); };
    const std::vector<std::string> all = Requests(log);
    const std::vector<std::string> refused(all.begin() + std::ptrdiff_t(downloaded), all.end());
    const auto repeated = repeats.Steps<std::string>([](const Bytes& frame) -> std::optional<std::string> {
        if (frame.size() < 4)
            return std::nullopt;
        return std::to_string(frame[1]) + " " + std::to_string(frame[2] * 256 + frame[3]);
    });
    if (saves) {
        EXPECT_TRUE(SameSteps(refused,
                              {read(firstReg), write(firstReg), read(secondReg), write(secondReg), write(row.saveRegister),
                               write(secondReg), write(firstReg)},
                              repeated));
    } else {
        // The refused write is tried once more, then read to learn that it took nothing.
        EXPECT_TRUE(SameSteps(refused,
                              {read(firstReg), write(firstReg), read(secondReg), write(secondReg), write(secondReg),
                               read(secondReg), write(firstReg)},
                              repeated));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, JaskConfigTab,
    ::testing::Values(JaskPauseRow{"Jask-Pruvo-V ", JaskDevice::Model::PruvoVorlant, 500, "PowerupDelay", "AlarmUpper",
                                   jask::kPruvoSave},
                      JaskPauseRow{"Jask-Zindel ", JaskDevice::Model::Zindel, 300, "InputLower", "InputUpper",
                                   jask::kZindelSave},
                      JaskPauseRow{"Jask-Pruvo-U ", JaskDevice::Model::PruvoUlmetra, 0, "PowerupDelay", "AlarmUpper", -1}),
    [](const ::testing::TestParamInfo<JaskPauseRow>& info) {
        return info.param.device == JaskDevice::Model::Zindel         ? std::string("Zindel")
               : info.param.device == JaskDevice::Model::PruvoVorlant ? std::string("PruvoV")
                                                                      : std::string("PruvoU");
    });
