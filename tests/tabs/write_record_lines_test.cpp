// The record on lines whose writes take effect at once and that send no store (Hesk and
// Nabbit-Pelko on the Regular framing, Yelvan on the register framing with command 1, Jask on
// Modbus): a failed download or page operation (the Pelko calibration Save with the converter
// parameters it writes before its points, the Yelvan compensation switch) puts back what it
// sent, a reply lost included; a put-back that fails says the device holds a mix of old and new
// values, and nothing is held for the next operation.
#include "lines/jask/JaskPagesFixture.h"

#include "devsim/HeskDevice.h"
#include "devsim/PelkoDevice.h"
#include "devsim/YelvanDevice.h"
#include "lines/hesk/ConfigHeskDlgs.h"
#include "lines/jask/ConfigJaskPruvoDlgs.h"
#include "lines/pelko/SettingCalibrateDlg.h"
#include "lines/yelvan/MonitorYelvanDlg.h"
#include "lines/yelvan/YelvanInputDlg.h"
#include "platform/Sleep.h"
#include "support/WriteRecordFaults.h"
#include "tabs/ConfigDlg.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QPushButton>
#include <functional>
#include <map>

using devsim::Fault;
using devsim::HeskDevice;
using devsim::JaskDevice;
using devsim::PelkoDevice;
using devsim::Simulator;
using devsim::YelvanDevice;

namespace {

struct LineCase
{
    const char* name;
    // Starts the device and the page, and types the operation's new values.
    std::function<Simulator&(class WriteRecordLines&)> start;
    Simulator::RequestName write;  // a write the operation sends
    int attempts;                  // of that write's primitive
    // The technician's action; true when the page says it succeeded.
    std::function<bool(class WriteRecordLines&)> run;
    // The device's registers.
    std::function<std::map<unsigned, std::uint16_t>(class WriteRecordLines&)> values;
    // What the page shows after the failure.
    std::function<void(class WriteRecordLines&, bool putBackFails)> failed;
};

class WriteRecordLines : public JaskPagesTest
{
public:
    using JaskPagesTest::Text;
    // One device answers on the line at a time: a simulator never takes another's link.
    SimulatedDevice<devsim::JaskDevice>& StartJask(const char* modelPrefix, devsim::JaskDevice::Model model)
    {
        FreeLine();
        return JaskPagesTest::StartJask(modelPrefix, model);
    }
    void FreeLine()
    {
        g_DeviceComm.ClosePort();
        yelvan.reset();
        jask.reset();
        m_Device.reset();
    }
    std::size_t BoxCount() const { return boxes.Count(); }
    SimulatedDevice<YelvanDevice>& StartYelvan()
    {
        UseModel(QStringLiteral("Yelvan-R "));
        g_DeviceComm.ClosePort();
        FreeLine();  // the last device's link goes before the next one is made
        yelvan = std::make_unique<SimulatedDevice<YelvanDevice>>(inst.PortsFolder(), kCom);
        repeats.Clear();
        PortTypeRecord profile;
        profile.NameID = QStringLiteral("COMforBrennik");
        profile.BaudRate = 9600;
        profile.Parity = QStringLiteral("N");
        profile.DataBits = 8;
        profile.StopBits = 1;
        EXPECT_TRUE(g_DeviceComm.OpenPort(kCom, profile));
        return *yelvan;
    }
    SimulatedDevice<HeskDevice>& StartHesk()
    {
        UseModel(QStringLiteral("Hesk-VI "));
        FreeLine();
        return Start<HeskDevice>();
    }
    SimulatedDevice<PelkoDevice>& StartPelko()
    {
        UseModel(QStringLiteral("NabbitPelko-EX"));
        FreeLine();
        return Start<PelkoDevice>();
    }
    template <class Page>
    Page& Show()
    {
        auto shown = std::make_unique<Page>();
        Page& p = *shown;
        page = std::move(shown);
        EXPECT_TRUE(p.Create(nullptr));
        p.show();
        p.KillTimer(TIMER_PAGE_POLL);
        return p;
    }
    template <class Page>
    Page& Shown()
    {
        return static_cast<Page&>(*page);
    }
    // A configuration download of one new value, from the values just uploaded.
    template <class Item>
    Simulator& UploadAndType(Simulator& device, const char* text)
    {
        Open();
        tab->UploadButton()->click();
        EXPECT_EQ(tab->StatusLine()->text(), Text(3102)) << LastBox().first.toStdString();
        TypeInto<Item>(QString::fromUtf8(text));
        return device;
    }
    bool Download()
    {
        tab->DownloadButton()->click();
        return tab->StatusLine()->text() == Text(3106);
    }
    void DownloadFailed(bool) { EXPECT_EQ(tab->StatusLine()->text(), Text(3104)); }
    // The converter parameters, the points, the output kind and the device number, working and
    // stored (keyed + 0x10000).
    std::map<unsigned, std::uint16_t> PelkoValues()
    {
        std::map<unsigned, std::uint16_t> values;
        auto& pelko = Started<PelkoDevice>();
        for (unsigned address = 576; address <= 687; ++address)
            if (pelko.HasRegister(address)) {
                values[address] = pelko.Memory().U16(address);
                values[0x10000 + address] = pelko.Memory().StoredU16(address);
            }
        return values;
    }
    // The compensation button names the state the device is in (255: compensation off).
    bool CompensationShown()
    {
        return Shown<MonitYelvanDlg>().CompensationButton()->text() == Text(yelvan->U16(257) == 255 ? 3644 : 3643);
    }
    std::map<unsigned, std::uint16_t> YelvanValues()
    {
        std::map<unsigned, std::uint16_t> values;
        for (unsigned address = 256; address < 512; address += 2)
            if (yelvan->HasRegister(address))
                values[address] = yelvan->U16(address);
        return values;
    }
    std::map<unsigned, std::uint16_t> HeskValues() { return write_record::Registers(Started<HeskDevice>(), false); }
    std::map<unsigned, std::uint16_t> JaskValues()
    {
        std::map<unsigned, std::uint16_t> values;
        for (std::uint16_t reg = 0; reg < 64; ++reg)
            values[reg] = jask->Holding(reg);
        return values;
    }
    template <class Item>
    void TypeInto(const QString& text)
    {
        for (CMyDlgVP* shown : tab->ShownPages())
            for (CConfigObjProcess* item : shown->m_Group.m_Items)
                if (dynamic_cast<Item*>(item)) {
                    Type(*item, text);
                    return;
                }
        ADD_FAILURE() << "no such item";
    }

protected:
    void TearDown() override
    {
        tab.reset();
        page.reset();
        g_DeviceComm.ClosePort();
        yelvan.reset();
        JaskPagesTest::TearDown();
    }
    void Open()
    {
        tab = std::make_unique<ConfigDlg>();
        ASSERT_TRUE(tab->Create(nullptr));
        tab->show();
        ASSERT_TRUE(tab->BuildPages());
    }
    std::size_t BoxesWith(int id) const
    {
        std::size_t n = 0;
        for (const auto& box : boxes.Boxes())
            n += box.text == Text(id);
        return n;
    }

    std::unique_ptr<SimulatedDevice<YelvanDevice>> yelvan;
    std::unique_ptr<ConfigDlg> tab;
    std::unique_ptr<CMySettingDlgVP> page;
};

const LineCase kLines[] = {
    {"Hesk-VI download",
     [](WriteRecordLines& t) -> Simulator& {
         return t.UploadAndType<ConfigHeskOutputDlg::CObjOutHigh>(t.StartHesk(), "19.000");
     },
     {1, HeskDevice::kOutHighCurrent}, 3, [](WriteRecordLines& t) { return t.Download(); },
     [](WriteRecordLines& t) { return t.HeskValues(); }, [](WriteRecordLines& t, bool f) { t.DownloadFailed(f); }},
    {"Yelvan-R download",
     [](WriteRecordLines& t) -> Simulator& {
         return t.UploadAndType<YelvanInputDlg::CObjTemUpper>(t.StartYelvan(), "150");
     },
     {1, 286}, 5, [](WriteRecordLines& t) { return t.Download(); },
     [](WriteRecordLines& t) { return t.YelvanValues(); }, [](WriteRecordLines& t, bool f) { t.DownloadFailed(f); }},
    {"Jask-Pruvo download",
     [](WriteRecordLines& t) -> Simulator& {
         return t.UploadAndType<CfgJaskPruvoInputInfo::CObjPowerupDelay>(
             t.StartJask("Jask-Pruvo-V ", JaskDevice::Model::PruvoVorlant), "3");
     },
     {6, 10}, 3, [](WriteRecordLines& t) { return t.Download(); },
     [](WriteRecordLines& t) { return t.JaskValues(); }, [](WriteRecordLines& t, bool f) { t.DownloadFailed(f); }},
    // The range's high word is the converter parameters' second write; the 4 mA point follows.
    {"NabbitPelko-EX calibration Save",
     [](WriteRecordLines& t) -> Simulator& {
         auto& device = t.StartPelko();
         auto& p = t.Show<SettingCalibrateDlg>();
         p.m_pSetPointToggle->click();
         p.m_Calib4mA.m_pSelectBox->click();
         p.m_Calib4mA.m_pEdit->setText(QStringLiteral("40000"));
         return device;
     },
     {1, PelkoDevice::kRangeHigh.mid}, 3,
     [](WriteRecordLines& t) {
         auto& p = t.Shown<SettingCalibrateDlg>();
         p.m_pSave->click();
         return p.m_pStatus->text() == t.Text(4152) && !p.m_Calib4mA.m_pWrittenMark->isHidden();
     },
     [](WriteRecordLines& t) { return t.PelkoValues(); },
     [](WriteRecordLines& t, bool) {
         auto& p = t.Shown<SettingCalibrateDlg>();
         EXPECT_EQ(p.m_pStatus->text(), t.Text(4153));
         EXPECT_TRUE(p.m_Calib4mA.m_pWrittenMark->isHidden());
     }},
    // Compensation on (0): the switch writes 255.
    {"Yelvan-R compensation switch",
     [](WriteRecordLines& t) -> Simulator& {
         auto& device = t.StartYelvan();
         device.SetU16(257, 0);
         t.Show<MonitYelvanDlg>();
         return device;
     },
     {1, 257}, 5,
     [](WriteRecordLines& t) {
         const std::size_t shown = t.BoxCount();
         t.Shown<MonitYelvanDlg>().CompensationButton()->click();
         return t.BoxCount() == shown && t.CompensationShown();
     },
     [](WriteRecordLines& t) { return t.YelvanValues(); },
     // Put back, the button shows the state read back; else it is left as it was.
     [](WriteRecordLines& t, bool putBackFails) {
         EXPECT_EQ(t.Shown<MonitYelvanDlg>().CompensationButton()->text(), t.Text(putBackFails ? 3644 : 3643));
     }},
};

}  // namespace

TEST_F(WriteRecordLines, AFailedOperationPutsBackWhatItSentOrSaysTheDeviceHoldsAMix)
{
    for (const LineCase& line : kLines) {
        // false: the reply to the write is lost, the put-back goes in; true: after that the
        // device takes no more writes there, so the put-back fails too.
        for (const bool putBackFails : {false, true}) {
            SCOPED_TRACE(std::string(line.name) + (putBackFails ? ", put-back failing" : ", reply lost"));
            Simulator& device = line.start(*this);
            auto values = [&] { return line.values(*this); };
            const auto before = values();
            device.InjectFaultAt(line.write, Fault::ReplyLost, line.attempts);
            if (putBackFails)
                device.InjectFaultAt(line.write, Fault::Silence, -1);
            boxes.Clear();
            EXPECT_FALSE(line.run(*this));
            line.failed(*this, putBackFails);
            if (!putBackFails) {
                EXPECT_EQ(values(), before);
            }
            EXPECT_EQ(BoxesWith(9501), putBackFails ? 1u : 0u);
            EXPECT_LE(boxes.Count(), 2u);
            EXPECT_FALSE(DeviceHeldValues().Holds());
            EXPECT_TRUE(DeviceHeldValues().Unstored().record.empty());

            // The device answers again: the same operation succeeds.
            device.ClearFaults();
            boxes.Clear();
            EXPECT_TRUE(line.run(*this)) << LastBox().first.toStdString();
            EXPECT_EQ(boxes.Count(), 0u);
            tab.reset();
            page.reset();
        }
    }
}
