// Every page operation that switches bytes for a measurement (or toggles one) reads them just
// before it writes and puts back what it read: an earlier operation since the last store left
// an older value recorded there, and the device was changed between two runs.
#include "lines/common/MonitorPagesFixture.h"

#include "comm/HeldValues.h"
#include "devsim/NimboDevice.h"
#include "devsim/OstraDevice.h"
#include "devsim/PelkoDevice.h"
#include "devsim/WendDevice.h"
#include "devsim/YelvanDevice.h"
#include "framework/DeviceChannel.h"
#include "lines/nimbo/SetNimboCalibrateDlg.h"
#include "lines/ostra/SettingOstraCalibrateDlg.h"
#include "lines/pelko/SettingCalibrateDlg.h"
#include "lines/wend/SetWendCalibrateDlg.h"
#include "lines/yelvan/MonitorYelvanDlg.h"
#include "lines/yelvan/YelvanCalibrateDlg.h"

#include <QPushButton>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class MeasurementPutBack;

// What a row's page does once built: the technician's click (and the fault it meets).
using MeasurementRun = std::function<void()>;

struct MeasurementPageRow
{
    const char* name;
    // The bytes or words the operation reads before it switches them.
    std::vector<WriteBack> places;
    // At each place: the device before the earlier operation, what that operation wrote, and
    // the two settings the device is given before each run.
    std::vector<std::uint32_t> before, earlier, first, second;
    // Starts the device and builds the page; the device's memory comes back through the fixture.
    std::function<MeasurementRun(MeasurementPutBack&)> open;
};

class MeasurementPutBack : public MonitorPagesTest, public ::testing::WithParamInterface<MeasurementPageRow>
{
public:
    template <class Device>
    SimulatedDevice<Device>& StartDevice(const char* model, const char* framing, int baud)
    {
        UseModel(QString::fromLatin1(model));
        auto& device = Start<Device>(framing, baud);
        memory = &device.Memory();
        return device;
    }
    // Pages outlive the run: the fixture keeps them until the device goes.
    template <class Page>
    Page& Build()
    {
        auto page = std::make_shared<Page>();
        EXPECT_TRUE(page->Create(nullptr));
        page->show();
        page->KillTimer(TIMER_PAGE_POLL);
        pages.push_back(page);
        return *page;
    }

    devsim::RegisterMemory* memory = nullptr;

protected:
    void TearDown() override
    {
        pages.clear();
        MonitorPagesTest::TearDown();
    }
    // Both images, as the device's own values.
    void Put(const WriteBack& place, std::uint32_t value)
    {
        if (place.kind == WriteBack::Kind::RegisterU8)
            memory->SetU8(unsigned(place.address), std::uint8_t(value));
        else
            memory->SetU16(unsigned(place.address), std::uint16_t(value));
    }
    std::uint32_t Working(const WriteBack& place) const
    {
        return place.kind == WriteBack::Kind::RegisterU8 ? memory->U8(unsigned(place.address)) : memory->U16(unsigned(place.address));
    }
    std::uint32_t Stored(const WriteBack& place) const
    {
        return place.kind == WriteBack::Kind::RegisterU8 ? memory->ReadStored(unsigned(place.address), 1)[0]
                                                         : memory->StoredU16(unsigned(place.address));
    }

    std::vector<std::shared_ptr<QWidget>> pages;
};

void ClickPoint(const CSetObjProcess& point)
{
    qobject_cast<QPushButton*>(point.m_pButton)->click();
}

WriteBack RegisterByte(int address)
{
    return {WriteBack::Kind::RegisterU8, address, 11};
}

}  // namespace

TEST_P(MeasurementPutBack, TwiceWithTheDeviceChangedBetweenAfterAnEarlierOperation)
{
    const MeasurementPageRow& row = GetParam();
    const MeasurementRun run = row.open(*this);
    ASSERT_NE(memory, nullptr);
    for (std::size_t i = 0; i < row.places.size(); ++i)
        Put(row.places[i], row.before[i]);
    {
        // An operation that wrote these places and stored nothing: the record keeps what they
        // held before it.
        CHeldValues::ChangeRecord earlier(DeviceHeldValues());
        for (std::size_t i = 0; i < row.places.size(); ++i) {
            WriteBack value = row.places[i];
            value.value = row.earlier[i];
            ASSERT_TRUE(DeviceChannel()->WriteValue(value));
        }
    }
    for (const std::vector<std::uint32_t>* now : {&row.first, &row.second}) {
        for (std::size_t i = 0; i < row.places.size(); ++i)
            Put(row.places[i], (*now)[i]);
        boxes.Clear();
        run();
        for (std::size_t i = 0; i < row.places.size(); ++i) {
            SCOPED_TRACE("address " + std::to_string(row.places[i].address) + ", set to " + std::to_string((*now)[i]));
            EXPECT_EQ(Working(row.places[i]), (*now)[i]);
            EXPECT_EQ(Stored(row.places[i]), (*now)[i]);
        }
        EXPECT_FALSE(DeviceHeldValues().Holds());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, MeasurementPutBack,
    ::testing::Values(
        // The RTD point switches the sensor class and reads the code beside it.
        MeasurementPageRow{"NimboRtd",
                           {RegisterByte(devsim::nimbo::SensorCodeHigh), RegisterByte(devsim::nimbo::SensorCodeLow)},
                           {1, 5},
                           {2, 4},
                           {1, 3},
                           {2, 6},
                           [](MeasurementPutBack& f) -> MeasurementRun {
                               f.StartDevice<devsim::NimboDevice>("Nimbo-T ", "COMforBrennik", 19200);
                               g_Selection.version.SBrennik.inputType = QStringLiteral("RTD");
                               auto& page = f.Build<SetNimboCalibrateDlg>();
                               return [&page] { ClickPoint(page.m_CaliRtd); };
                           }},
        // The RTD point of the first channel: its mode and its type, both read first.
        MeasurementPageRow{"WendRtd",
                           {RegisterByte(devsim::wend::SensorHigh1), RegisterByte(devsim::wend::SensorLow1)},
                           {2, 7},
                           {3, 1},
                           {2, 5},
                           {4, 2},
                           [](MeasurementPutBack& f) -> MeasurementRun {
                               f.StartDevice<devsim::WendDevice>("Wend-U ", "COMforBrennik", 19200);
                               WendFeatureRecord& w = g_Selection.version.SWend;
                               w.sensortype = QStringLiteral("RTD");
                               w.inputcount = 1;
                               w.outputcount = 1;
                               auto& page = f.Build<SetWendCalibrateDlg>();
                               return [&page] { ClickPoint(page.m_CaliRtdCH1); };
                           }},
        // The second channel's RTD point switches the code word's low byte.
        MeasurementPageRow{"OstraRtdSecondChannel",
                           {WriteBack{WriteBack::Kind::RegularU16, 272, 1}},
                           {0x0508},
                           {0x0510},
                           {0x0503},
                           {0x0504},
                           [](MeasurementPutBack& f) -> MeasurementRun {
                               f.StartDevice<devsim::OstraDevice>("Ostra-R ", "COMforRegular", 9600);
                               AnalogFeatureRecord& o = g_Selection.version.SOstraQarv;
                               o.inputType = QStringLiteral("RTD");
                               o.numOfCH = QStringLiteral("2In2Out");
                               o.solutionMCU = QStringLiteral("C8051F350");
                               o.rtdCoef = 1.0;
                               auto& page = f.Build<SettingOstraCalibrateDlg>();
                               return [&page] { ClickPoint(page.m_CaliRtdCH2); };
                           }},
        // The mode word: its high byte kept, its low byte the measuring mode until put back.
        MeasurementPageRow{"YelvanModeWord",
                           {WriteBack{WriteBack::Kind::RegisterU16, 272, 1}},
                           {0x0108},
                           {0x0209},
                           {0x0307},
                           {0x0406},
                           [](MeasurementPutBack& f) -> MeasurementRun {
                               f.StartDevice<devsim::YelvanDevice>("Yelvan-R", "COMforBrennik", 19200);
                               auto& page = f.Build<YelvanCalibrateDlg>();
                               return [&page] { ClickPoint(page.m_CaliRtdCH1); };
                           }},
        // The compensation toggle writes the other state of what it read; a write the device
        // took unanswered goes back to what it read.
        MeasurementPageRow{"YelvanCompensationToggle",
                           {WriteBack{WriteBack::Kind::RegisterU16, 257, 1}},
                           {255},
                           {0},
                           {255},
                           {0},
                           [](MeasurementPutBack& f) -> MeasurementRun {
                               auto& device = f.StartDevice<devsim::YelvanDevice>("Yelvan-R ", "COMforBrennik", 19200);
                               auto& page = f.Build<MonitYelvanDlg>();
                               return [&page, &device] {
                                   device.InjectFaultAt(1, 257, devsim::Fault::ReplyLost, 5);
                                   page.OnCompensationSwitch();
                               };
                           }},
        // Save writes the six converter parameters first, each marker's first byte kept as
        // read; a point refused after them puts them back.
        MeasurementPageRow{"PelkoFixedParameters",
                           {WriteBack{WriteBack::Kind::RegularU16, int(devsim::PelkoDevice::kRangeHigh.marker), 1},
                            WriteBack{WriteBack::Kind::RegularU16, int(devsim::PelkoDevice::kDeadLow.marker), 1}},
                           {0x5AF0, 0x5AF0},
                           {0x5AF3, 0x5AF3},
                           {0x5BF1, 0x5CF1},
                           {0x5DF2, 0x5EF2},
                           [](MeasurementPutBack& f) -> MeasurementRun {
                               f.StartDevice<devsim::PelkoDevice>("NabbitPelko-EX", "COMforRegular", 9600);
                               auto& page = f.Build<SettingCalibrateDlg>();
                               return [&page] {
                                   page.SelectSetPoints(page.m_pSetPoints, false);
                                   page.m_Calib0mA.m_pSelectBox->setChecked(true);
                                   page.m_Calib0mA.EnableItemControls(true);
                                   page.m_Calib0mA.m_pEdit->setText(QStringLiteral("no number"));
                                   page.m_pSave->click();
                               };
                           }}),
    [](const ::testing::TestParamInfo<MeasurementPageRow>& info) { return std::string(info.param.name); });
