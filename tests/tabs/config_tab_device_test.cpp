// The configuration tab against a simulated register-framing device that answers slowly:
// transfers through the real channel, nothing started inside a running transfer, and a device
// that stops answering in the middle of a download.
#include "comm/ChannelFixture.h"

#include "devsim/Devices.h"
#include "framework/ConfigPageBase.h"
#include "framework/CustomControls.h"
#include "framework/PageLayout.h"
#include "framework/PageOperation.h"
#include "tabs/ConfigDlg.h"
#include "tabs/ConfigPages.h"
#include "platform/Numbers.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QLabel>
#include <bit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

using namespace devsim;

// A float parameter at a register address: read with command 32, written with 31.
class FloatItem : public CObjEditProcess
{
public:
    explicit FloatItem(int address) : m_Address(address) {}
    bool ReadFromDevice(CDeviceComm*) override
    {
        float value = 0;
        if (!g_DeviceComm.ReadFloat(m_Address, 32, &value))
            return false;
        m_Value = QString::number(value, 'f', 2);
        return true;
    }
    bool WriteToDevice(CDeviceComm*) override
    {
        return g_DeviceComm.WriteFloat(m_Address, 31, m_Value.toFloat());
    }

private:
    int m_Address;
};

class FloatPage : public CMyDlgVP
{
public:
    FloatPage(QString name, std::vector<std::pair<QString, int>> items)
        : m_Name(std::move(name)), m_Specs(std::move(items))
    {
        for (const auto& spec : m_Specs)
            m_Items.push_back(std::make_unique<FloatItem>(spec.second));
    }
    bool OnInitDialog() override
    {
        CMyDlgVP::OnInitDialog();
        m_Group.m_NameEn = m_Group.m_NameCn = m_Name;
        m_Group.m_Items.clear();
        PageLayout layout(this);
        for (std::size_t i = 0; i < m_Specs.size(); ++i)
            layout.Add(this, *m_Items[i], ItemDecl(m_Specs[i].first, 0));
        SelectAll(true);
        return true;
    }
    FloatItem& Item(int i) { return *m_Items[i]; }

private:
    QString m_Name;
    std::vector<std::pair<QString, int>> m_Specs;
    std::vector<std::unique_ptr<FloatItem>> m_Items;
};

class ConfigTabDeviceTest : public ChannelTest
{
protected:
    void SetUp() override
    {
        ChannelTest::SetUp();
        g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
        g_Selection.version.typeDlgDevInfo = QStringLiteral("DevInfo_Brennik");
        g_Selection.version.typeDlgOutput = QStringLiteral("OutputInfo_Brennik");
        device = std::make_unique<RegisterDevice>(Ports(), 3);
        // Slow enough that every transfer spends real time in the channel's nested loop.
        device->SetReplyDelay(80);
        device->Memory().SetFloat(0x10, 1.5f);
        device->Memory().SetFloat(0x14, 2.5f);
        device->Memory().SetFloat(0x40, 20.0f);
        device->Memory().SetFloat(0x44, 4.0f);
        ASSERT_TRUE(g_DeviceComm.OpenPort(3, Profile("COMforBrennik")));

        tab = std::make_unique<ConfigDlg>(nullptr, [this](ConfigPageSet& set) {
            auto dev = std::make_unique<FloatPage>(
                "Device", std::vector<std::pair<QString, int>>{{"A", 0x10}, {"B", 0x14}});
            auto out = std::make_unique<FloatPage>(
                "Output", std::vector<std::pair<QString, int>>{{"OutHigh", 0x40}, {"OutLow", 0x44}});
            devPage = dev.get();
            outPage = out.get();
            set.Set(ConfigPageId::CfgBrennikDevInfoDlg, std::move(dev));
            set.Set(ConfigPageId::CfgBrennikOutputInfoDlg, std::move(out));
        });
        ASSERT_TRUE(tab->Create(nullptr));
        tab->show();
        ASSERT_TRUE(tab->BuildPages());
    }
    void TearDown() override
    {
        tab.reset();
        ChannelTest::TearDown();
        device.reset();
    }

    std::unique_ptr<RegisterDevice> device;
    std::unique_ptr<ConfigDlg> tab;
    FloatPage* devPage = nullptr;
    FloatPage* outPage = nullptr;
};

TEST_F(ConfigTabDeviceTest, SlowDeviceTransfersInOrderAndRefusesASecondTransfer)
{
    // While the first reply is awaited, the user and a remote command try to start more.
    int nestedAccepted = 0;
    int firedInside = 0;
    QTimer::singleShot(40, tab.get(), [&] {
        firedInside += PageOperation::Running();
        tab->UploadButton()->click();  // disabled: nothing
        tab->OnBnClickedDownload();
        nestedAccepted += tab->UploadAllPages();
        nestedAccepted += tab->DownloadAllPages();
    });
    tab->OnBnClickedUpload();
    EXPECT_EQ(firedInside, 1);
    EXPECT_EQ(nestedAccepted, 0);
    EXPECT_TRUE(repeats.CountIs(device->RequestCount(), 4));
    EXPECT_EQ(tab->StatusLine()->text(), Text(3102));
    EXPECT_EQ(devPage->Item(1).m_pEdit->text(), "2.50");
    EXPECT_EQ(outPage->Item(0).m_pEdit->text(), "20.00");
    EXPECT_TRUE(tab->UploadButton()->isEnabled());
    EXPECT_TRUE(boxes.Boxes().empty());

    // One parameter down: only OutLow reaches the device, after the value it replaces was read.
    outPage->Item(1).m_pEdit->setText(QStringLiteral("3.25"));
    tab->SelectOnly(&outPage->Item(1));
    device->ResetRequests();
    repeats.Clear();
    tab->OnBnClickedDownload();
    EXPECT_EQ(tab->StatusLine()->text(), Text(3106));
    EXPECT_TRUE(repeats.CountIs(device->RequestCount(), 2));
    EXPECT_EQ(device->Memory().Float(0x44), 3.25f);
    EXPECT_EQ(device->Memory().Float(0x40), 20.0f);
    EXPECT_TRUE(RunNestedLoopUntil([&] { return !tab->DownloadNotice()->isVisible(); }, 20000));
}

TEST_F(ConfigTabDeviceTest, DeviceFallingSilentStopsTheDownload)
{
    tab->OnBnClickedUpload();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3102));
    for (int i = 0; i < 2; ++i)
        devPage->Item(i).m_pEdit->setText(QStringLiteral("7"));
    outPage->Item(0).m_pEdit->setText(QStringLiteral("8"));

    // The first value is read and written, then the device says nothing more: not even the
    // old value goes back, so the session holds it as an unstored change.
    device->InjectFaultAt(32, 0x14, Fault::Silence, -1);
    device->InjectFaultAt(31, 0x10, Fault::None);
    device->InjectFaultAt(31, 0x10, Fault::Silence, -1);
    tab->OnBnClickedDownload();
    EXPECT_EQ(tab->StatusLine()->text(), Text(3104));
    EXPECT_TRUE(tab->DownloadNotice()->isVisible());
    EXPECT_FALSE(boxes.Boxes().empty());  // the channel has said why
    EXPECT_EQ(device->Memory().Float(0x10), 7.0f);
    ASSERT_EQ(DeviceHeldValues().Unstored().held.size(), 1u);
    EXPECT_EQ(DeviceHeldValues().Unstored().held[0].address, 0x10);
    EXPECT_EQ(std::bit_cast<float>(DeviceHeldValues().Unstored().held[0].value), 1.5f);
    DeviceHeldValues().TakeAll();
    EXPECT_EQ(device->Memory().Float(0x14), 2.5f);
    EXPECT_EQ(device->Memory().Float(0x40), 20.0f);
    EXPECT_TRUE(tab->DownloadButton()->isEnabled());
    Pump(3 * ConfigDlg::kNoticeHideMs);
    EXPECT_TRUE(tab->DownloadNotice()->isVisible());
}

}  // namespace
