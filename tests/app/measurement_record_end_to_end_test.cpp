// Every Nimbo and Wend measurement (the calibration tab of the Factory and Test releases) reads
// the bytes it switches and puts back what it read: the device changed between two
// measurements, or read by an upload between them, keeps its bytes; and a measurement leaves no record behind, so a failed download after it puts back
// what the device held before the download. Through the real main window; the simulators'
// working and stored images are the judge.
#include "framework/DeviceChannel.h"
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/NimboDevice.h"
#include "devsim/WendDevice.h"
#include "framework/LangString.h"
#include "lines/nimbo/SetNimboCalibrateDlg.h"
#include "lines/wend/SetWendCalibrateDlg.h"
#include "platform/Sleep.h"
#include "tabs/ConfigDlg.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace measurement_record {

struct SleepOff
{
    SleepOff() { SetSleepScale(0); }
    ~SleepOff() { SetSleepScale(1); }
};

struct Row
{
    const char* release;
    const char* model;
    const char* point;
    bool wend;
    std::vector<unsigned> bytes;  // the bytes the measurement switches
    std::function<CSetObjProcess&(CMySettingDlgVP&)> of;
};

template <class Page, class Point>
std::function<CSetObjProcess&(CMySettingDlgVP&)> PointOf(Point Page::*point)
{
    return [point](CMySettingDlgVP& page) -> CSetObjProcess& { return dynamic_cast<Page&>(page).*point; };
}

const Row kRows[] = {
    {"Factory", "Nimbo-R ", "CaliRtd", false, {devsim::nimbo::SensorCodeHigh, devsim::nimbo::SensorCodeLow},
     PointOf(&SetNimboCalibrateDlg::m_CaliRtd)},
    {"Test", "Wend-U ", "CaliRtdCH1", true, {devsim::wend::SensorHigh1, devsim::wend::SensorLow1},
     PointOf(&SetWendCalibrateDlg::m_CaliRtdCH1)},
    {"Factory", "Wend-U ", "CaliMVCH1", true, {devsim::wend::SensorHigh1}, PointOf(&SetWendCalibrateDlg::m_CaliMVCH1)},
    {"Test", "Wend-O ", "CaliRCH1", true, {devsim::wend::SensorLow1}, PointOf(&SetWendCalibrateDlg::m_CaliRCH1)},
    {"Factory", "Wend-U ", "CaliRtdCH2", true, {devsim::wend::SensorHigh2}, PointOf(&SetWendCalibrateDlg::m_CaliRtdCH2)},
    {"Test", "Wend-U ", "CaliMVCH2", true, {devsim::wend::SensorHigh2}, PointOf(&SetWendCalibrateDlg::m_CaliMVCH2)},
};

struct Bench
{
    ShellFixture shell;
    std::unique_ptr<devsim::Simulator> device;
    devsim::RegisterMemory* memory = nullptr;
    CMySettingDlgVP* page = nullptr;

    explicit Bench(const Row& row) : shell(QString::fromLatin1(row.release))
    {
        if (row.wend) {
            auto wend = std::make_unique<devsim::WendDevice>(shell.installation.PortsFolder(), kCom);
            memory = &wend->Memory();
            device = std::move(wend);
        } else {
            auto nimbo = std::make_unique<devsim::NimboDevice>(shell.installation.PortsFolder(), kCom);
            memory = &nimbo->Memory();
            device = std::move(nimbo);
        }
    }
    void Start(const Row& row)
    {
        ASSERT_TRUE(shell.Start());
        ASSERT_TRUE(SelectModelByName(shell, QString::fromLatin1(row.model)) && shell.SelectPort(kCom));
        shell.Dlg().ModelSelect().OnBnClickedStart();
        ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
        page = shell.Dlg().Setting().CurrentPage();
        ASSERT_NE(page, nullptr);
    }
    // The device's bytes are set to these, in both images (as another tool would leave them).
    void Set(const Row& row, const std::vector<std::uint8_t>& values)
    {
        for (std::size_t i = 0; i < row.bytes.size(); ++i)
            memory->SetU8(row.bytes[i], values[i]);
    }
    std::vector<std::uint8_t> Working(const Row& row) const
    {
        std::vector<std::uint8_t> bytes;
        for (const unsigned address : row.bytes)
            bytes.push_back(memory->U8(address));
        return bytes;
    }
    std::vector<std::uint8_t> Stored(const Row& row) const
    {
        std::vector<std::uint8_t> bytes;
        for (const unsigned address : row.bytes)
            bytes.push_back(memory->ReadStored(address, 1)[0]);
        return bytes;
    }
    void Measure(const Row& row)
    {
        shell.boxes.Clear();
        Click(row.of(*page));
    }
    void Upload()
    {
        ConfigDlg& tab = shell.Dlg().Config();
        tab.UploadButton()->click();
        EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    }
};

std::vector<std::uint8_t> Bytes(const Row& row, std::uint8_t first, std::uint8_t second)
{
    std::vector<std::uint8_t> bytes{first, second};
    bytes.resize(row.bytes.size());
    return bytes;
}

// Twice in a row, the device changed between them, with and without an upload that reads it:
// each measurement puts back what the device held when it began, and stores it.
TEST(MeasurementRecord, EachMeasurementPutsBackWhatTheDeviceHeldWhenItBegan)
{
    const SleepOff off;
    for (const Row& row : kRows) {
        for (const bool upload : {false, true}) {
            SCOPED_TRACE(std::string(row.release) + " " + row.model + row.point + (upload ? ", upload between" : ""));
            Bench bench(row);
            bench.Set(row, Bytes(row, 3, 7));
            bench.Start(row);
            if (::testing::Test::HasFatalFailure())
                return;
            bench.Measure(row);
            EXPECT_EQ(bench.Working(row), Bytes(row, 3, 7));
            EXPECT_EQ(bench.Stored(row), Bytes(row, 3, 7));
            bench.Set(row, Bytes(row, 6, 9));
            if (upload)
                bench.Upload();
            bench.Measure(row);
            EXPECT_EQ(bench.shell.boxes.Count(), 0u) << bench.shell.boxes.Last().text.toStdString();
            EXPECT_EQ(bench.Working(row), Bytes(row, 6, 9));
            EXPECT_EQ(bench.Stored(row), Bytes(row, 6, 9));
            EXPECT_FALSE(DeviceHeldValues().HoldsAny());
        }
    }
}

// A download after a measurement writes bytes the measurement switched, and fails later: what
// goes back is what the device held before the download, not what the measurement found.
TEST(MeasurementRecord, AFailedDownloadAfterAMeasurementPutsBackWhatTheDeviceHeldBeforeIt)
{
    const SleepOff off;
    const struct
    {
        const Row& row;
        unsigned changed;  // a byte of the input page's sensor that the device changes
        devsim::Simulator::RequestName fails;
    } cases[] = {
        {kRows[0], devsim::nimbo::SensorCodeLow, {31, devsim::nimbo::OutHigh}},
        {kRows[1], devsim::wend::SensorLow1, {31, devsim::wend::kOut1.outHigh}},
        {kRows[3], devsim::wend::SensorLow1, {31, devsim::wend::kOut1.outHigh}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.row.release) + " " + c.row.model + c.row.point);
        Bench bench(c.row);
        bench.Start(c.row);
        if (::testing::Test::HasFatalFailure())
            return;
        ConfigDlg& tab = bench.shell.Dlg().Config();
        ASSERT_TRUE(bench.shell.ClickTabOf(&tab));
        bench.Upload();
        const std::uint8_t shown = bench.memory->U8(c.changed);
        bench.Measure(c.row);
        ASSERT_EQ(bench.memory->U8(c.changed), shown);
        const std::uint8_t other = static_cast<std::uint8_t>(shown + 16);
        bench.memory->SetU8(c.changed, other);
        bench.device->InjectFaultAt(c.fails, devsim::Fault::ReplyLost, 5);
        bench.device->InjectFaultAt(c.fails, devsim::Fault::Silence, -1);
        tab.DownloadButton()->click();
        EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3104)) << bench.shell.boxes.Last().text.toStdString();
        EXPECT_EQ(bench.memory->U8(c.changed), other);
        EXPECT_EQ(bench.memory->ReadStored(c.changed, 1)[0], other);
        bench.device->ClearFaults();
        DeviceHeldValues().TakeAll();
    }
}

}  // namespace measurement_record
