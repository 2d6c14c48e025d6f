// The record on lines whose writes take effect at once and that send no store (Hesk on the
// Regular framing, Yelvan on the register framing with command 1, Jask on Modbus): a failed
// download puts back what it sent, a reply lost included; a put-back that fails says the device
// holds a mix of old and new values, and nothing is held for the next operation.
#include "lines/jask/JaskPagesFixture.h"

#include "devsim/HeskDevice.h"
#include "devsim/YelvanDevice.h"
#include "lines/hesk/ConfigHeskDlgs.h"
#include "lines/jask/ConfigJaskPruvoDlgs.h"
#include "lines/yelvan/YelvanInputDlg.h"
#include "platform/Sleep.h"
#include "support/WriteRecordFaults.h"
#include "tabs/ConfigDlg.h"

#include <QPushButton>
#include <functional>
#include <map>

using devsim::Fault;
using devsim::HeskDevice;
using devsim::JaskDevice;
using devsim::Simulator;
using devsim::YelvanDevice;

namespace {

struct LineCase
{
    const char* name;
    std::function<Simulator&(class WriteRecordLines&)> start;
    Simulator::RequestName write;  // a write the download sends
    int attempts;                  // of that write's primitive
    // Types a new value into the item that writes there.
    std::function<void(class WriteRecordLines&)> change;
    // The device's registers.
    std::function<std::map<unsigned, std::uint16_t>(class WriteRecordLines&)> values;
};

class WriteRecordLines : public JaskPagesTest
{
public:
    using JaskPagesTest::StartJask;
    YelvanDevice& StartYelvan()
    {
        UseModel(QStringLiteral("Yelvan-R "));
        g_DeviceComm.ClosePort();
        yelvan.reset();  // its link goes before the next one is made
        yelvan = std::make_unique<YelvanDevice>(inst.PortsFolder(), kCom);
        PortTypeRecord profile;
        profile.NameID = QStringLiteral("COMforBrennik");
        profile.BaudRate = 9600;
        profile.Parity = QStringLiteral("N");
        profile.DataBits = 8;
        profile.StopBits = 1;
        EXPECT_TRUE(g_DeviceComm.OpenPort(kCom, profile));
        return *yelvan;
    }
    HeskDevice& StartHesk()
    {
        UseModel(QStringLiteral("Hesk-VI "));
        return Start<HeskDevice>();
    }
    std::map<unsigned, std::uint16_t> YelvanValues()
    {
        std::map<unsigned, std::uint16_t> values;
        for (unsigned address = 256; address < 512; address += 2)
            if (yelvan->HasRegister(address))
                values[address] = yelvan->U16(address);
        return values;
    }
    std::map<unsigned, std::uint16_t> HeskValues() { return write_record::Registers(*m_Device, false); }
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
        for (CMyDlgVP* page : tab->ShownPages())
            for (CConfigObjProcess* item : page->m_Group.m_Items)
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

    std::unique_ptr<YelvanDevice> yelvan;
    std::unique_ptr<ConfigDlg> tab;
};

const LineCase kLines[] = {
    {"Hesk-VI", [](WriteRecordLines& t) -> Simulator& { return t.StartHesk(); }, {1, HeskDevice::kOutHighCurrent},
     3, [](WriteRecordLines& t) { t.TypeInto<ConfigHeskOutputDlg::CObjOutHigh>(QStringLiteral("19.000")); },
     [](WriteRecordLines& t) { return t.HeskValues(); }},
    {"Yelvan-R", [](WriteRecordLines& t) -> Simulator& { return t.StartYelvan(); }, {1, 286}, 5,
     [](WriteRecordLines& t) { t.TypeInto<YelvanInputDlg::CObjTemUpper>(QStringLiteral("150")); },
     [](WriteRecordLines& t) { return t.YelvanValues(); }},
    {"Jask-Pruvo",
     [](WriteRecordLines& t) -> Simulator& {
         return t.StartJask("Jask-Pruvo-V ", JaskDevice::Model::PruvoVorlant);
     },
     {6, 10}, 3,
     [](WriteRecordLines& t) { t.TypeInto<CfgJaskPruvoInputInfo::CObjPowerupDelay>(QStringLiteral("3")); },
     [](WriteRecordLines& t) { return t.JaskValues(); }},
};

}  // namespace

TEST_F(WriteRecordLines, AFailedDownloadPutsBackWhatItSentOrSaysTheDeviceHoldsAMix)
{
    for (const LineCase& line : kLines) {
        // false: the reply to the write is lost, the put-back goes in; true: after that the
        // device takes no more writes there, so the put-back fails too.
        for (const bool putBackFails : {false, true}) {
            SCOPED_TRACE(std::string(line.name) + (putBackFails ? ", put-back failing" : ", reply lost"));
            Simulator& device = line.start(*this);
            auto values = [&] { return line.values(*this); };
            Open();
            tab->UploadButton()->click();
            ASSERT_EQ(tab->StatusLine()->text(), Text(3102)) << LastBox().first.toStdString();
            const auto before = values();
            line.change(*this);
            device.InjectFaultAt(line.write, Fault::ReplyLost, line.attempts);
            if (putBackFails)
                device.InjectFaultAt(line.write, Fault::Silence, -1);
            boxes.Clear();
            tab->DownloadButton()->click();
            EXPECT_EQ(tab->StatusLine()->text(), Text(3104));
            if (!putBackFails) {
                EXPECT_EQ(values(), before);
            }
            EXPECT_EQ(BoxesWith(9501), putBackFails ? 1u : 0u);
            EXPECT_LE(boxes.Count(), 2u);
            EXPECT_FALSE(g_DeviceComm.HoldsUnstoredChanges());
            EXPECT_TRUE(g_DeviceComm.Unstored().record.empty());

            // The device answers again: the same download succeeds.
            device.ClearFaults();
            boxes.Clear();
            tab->DownloadButton()->click();
            EXPECT_EQ(tab->StatusLine()->text(), Text(3106)) << LastBox().first.toStdString();
            EXPECT_EQ(boxes.Count(), 0u);
            tab.reset();
        }
    }
}
