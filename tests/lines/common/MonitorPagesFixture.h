#pragma once
// Monitoring pages against simulated devices: the sample catalogue, a stand-in main window, the
// English and Chinese strings, a message-box recorder and shortened pauses. Polls are driven
// by calling the page's tick, as its timer does.
#include "lines/common/RegularPagesFixture.h"

#include "framework/SettingPageBase.h"
#include "lines/common/MonitorPage.h"
#include "platform/Sleep.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"
#include "devsim/YelvanDevice.h"

#include <QPushButton>
#include <QTest>

#include <functional>
#include <type_traits>

class MonitorPagesTest : public ::testing::Test
{
protected:
    static constexpr int kCom = 7;

    void SetUp() override
    {
        ASSERT_TRUE(inst.IsValid());
        ASSERT_TRUE(english.Load(QStringLiteral("English"), QCoreApplication::applicationDirPath()));
        ASSERT_TRUE(chinese.Load(QStringLiteral("Chinese"), QCoreApplication::applicationDirPath()));
        UseLanguage(true);
        ASSERT_FALSE(SampleSeries().empty());
        g_DeviceComm.m_Owner = &window;
        g_FrameInfo.Release = QStringLiteral("Factory");
        g_Selection = SelectionRecord{};
        SetSleepScale(0.01);
    }
    void TearDown() override
    {
        g_DeviceComm.ClosePort();
        // What a test's failed write-backs left ends with its device.
        DeviceHeldValues().TakeAll();
        g_DeviceComm.m_Owner = nullptr;
        SetResourceModule(nullptr);
        g_LocalEntry.typeOfLanguadge.clear();
        g_Selection = SelectionRecord{};
        g_FrameInfo.Release.clear();
        SetSleepScale(1.0);
    }

    void UseLanguage(bool inEnglish)
    {
        SetResourceModule(inEnglish ? &english : &chinese);
        g_LocalEntry.typeOfLanguadge = inEnglish ? QStringLiteral("English") : QStringLiteral("Chinese");
    }

    // Makes the model's first version the current one.
    void UseModel(const QString& prefix)
    {
        ModelRecord model;
        ASSERT_TRUE(FindModel(prefix, &model)) << prefix.toStdString();
        g_Selection.modelName = model.modelNameEng;
        g_Selection.version = model.versions.front();
    }

    template <class Device>
    SimulatedDevice<Device>& Start(const char* profileName, int baud)
    {
        g_DeviceComm.ClosePort();
        m_ResetLog = nullptr;
        m_Device.reset();
        auto device = std::make_unique<SimulatedDevice<Device>>(inst.PortsFolder(), kCom);
        SimulatedDevice<Device>& d = *device;
        if constexpr (requires(Device& logged) { logged.ResetLog(); })
            m_ResetLog = [&d] { static_cast<Device&>(d).ResetLog(); };
        m_Device = std::move(device);
        // Yelvan frames its reads and writes with commands of its own.
        m_Yelvan = std::is_base_of_v<devsim::YelvanDevice, Device>;
        repeats.Clear();
        EXPECT_TRUE(OpenLinePort(kCom, profileName, baud));
        return d;
    }
    // The device's log and the channel's repeats start again.
    void ResetLog()
    {
        ASSERT_TRUE(m_ResetLog);
        m_ResetLog();
        repeats.Clear();
    }
    // The live registers' record of accesses and the channel's repeats start again.
    void ClearLive(devsim::LiveRegisters& live)
    {
        live.ClearAccesses();
        repeats.Clear();
    }
    // The addresses a device answered reads of against those the program asks, an address
    // repeated only where the channel sent its read again (command 0: any read).
    testing::AssertionResult ReadsAre(const std::vector<unsigned>& actual, const std::vector<unsigned>& expected,
                                      std::uint8_t command = 0) const
    {
        return SameSteps(actual, expected, RepeatedAddresses(false, command));
    }
    // The same for the writes the live registers record (stores and commits at their address).
    testing::AssertionResult WritesAre(const std::vector<unsigned>& actual, const std::vector<unsigned>& expected,
                                       std::uint8_t command = 0) const
    {
        return SameSteps(actual, expected, RepeatedAddresses(true, command));
    }
    // A device's count of stores (its memory's commits) against the program's: at most as many
    // more as the channel sent a store again.
    testing::AssertionResult CommitsAre(int actual, int expected) const
    {
        int repeated = 0;
        for (const CDeviceComm::Repeat& r : repeats.Reports()) {
            const std::optional<FrameRequest> f = RequestOfFrame(r.request);
            repeated += f && (r.request.size() == kRegisterFrameSize ? f->command == 91 && f->address == 0
                                                                      : f->command == 13 && f->address == 511);
        }
        if (actual >= expected && actual <= expected + repeated)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the device stored " << actual << " times, expected " << expected
                                           << " and the channel's " << repeated << " repeats of a store at most";
    }
    // The channel's repeats of reads or of writes as the addresses they asked.
    std::vector<RepeatedStep<unsigned>> RepeatedAddresses(bool writes, std::uint8_t command) const
    {
        const bool yelvan = m_Yelvan;
        return repeats.Steps<unsigned>([writes, command, yelvan](const Bytes& frame) -> std::optional<unsigned> {
            const std::optional<FrameRequest> r = RequestOfFrame(frame);
            if (!r || (command != 0 && r->command != command))
                return std::nullopt;
            const std::uint8_t c = r->command;
            bool read = c == 2, write = c != 2;
            if (frame.size() == kRegisterFrameSize && yelvan) {
                read = c == 2 || c == 3 || c == 9 || c == 10 || c == 11;
                write = c == 1;
            } else if (frame.size() == kRegisterFrameSize) {
                read = c == 12 || c == 22 || c == 32;
                write = !read && c != 0;  // 0: the link check
            }
            if (writes ? !write : !read)
                return std::nullopt;
            return r->address;
        });
    }

    // Builds the page's window and shows it, as the tab does (its timer then runs: tests tick
    // by hand, and a timer tick in between finds nothing different).
    static void Build(CMonitorPage& page)
    {
        ASSERT_TRUE(page.Create(nullptr));
        page.show();
    }

    static QStringList Keys(const ParamGroup& group)
    {
        QStringList keys;
        for (const CConfigObjProcess* item : group.m_Items)
            keys << item->m_Key;
        return keys;
    }
    static QStringList Keys(const SetPointGroup& group)
    {
        QStringList keys;
        for (const CSetObjProcess* point : group.m_Items)
            keys << point->m_Key;
        return keys;
    }
    static void Tick(CConfigObjProcess& item, bool on)
    {
        ASSERT_NE(item.m_pSelectBox, nullptr) << item.m_Key.toStdString();
        item.m_pSelectBox->click();
        EXPECT_EQ(item.m_pSelectBox->isChecked(), on);
    }
    static void Tick(CSetObjProcess& point, bool on)
    {
        if (point.m_pSelectBox->isChecked() != on)
            point.m_pSelectBox->click();
    }
    static void TickAll(CMonitorPage& page)
    {
        for (CConfigObjProcess* item : page.m_Values.m_Items)
            if (item->m_pSelectBox && !item->m_pSelectBox->isChecked())
                item->m_pSelectBox->click();
    }
    static QString Shown(const CConfigObjProcess& item) { return item.m_pEdit ? item.m_pEdit->text() : QString(); }
    static QString Shown(const CSetObjProcess& point) { return point.m_pEdit ? point.m_pEdit->text() : QString(); }
    static QString Unit(const CSetObjProcess& point)
    {
        auto* label = qobject_cast<QLabel*>(point.m_pUnit);
        return label ? label->text() : QString();
    }
    static void Type(CSetObjProcess& point, const QString& text) { point.m_pEdit->setText(text); }
    static QString Text(int id) { return LoadLangString(id); }
    std::pair<QString, QString> LastBox() const { return {boxes.Last().text, boxes.Last().caption}; }
    QString Status(const CMonitorPage& page) const { return page.m_pStatus ? page.m_pStatus->text() : QString(); }

    TempInstallation inst;
    LanguageModule english;
    LanguageModule chinese;
    RegularMainWindow window;
    MessageBoxRecorder boxes;
    ChannelRepeats repeats;
    std::unique_ptr<devsim::Simulator> m_Device;
    std::function<void()> m_ResetLog;
    bool m_Yelvan = false;
};
