#pragma once
// The Regular-framing pages against a simulated Ostra or Rundel device on a pseudo-terminal:
// the sample installation's catalogue, a stand-in main window that runs the reply timing, the
// English strings and a message-box recorder.
#include "comm/DeviceComm.h"
#include "comm/DeviceReplyTiming.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "devsim/OstraDevice.h"
#include "framework/ConfigPageBase.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "platform/LanguageModule.h"
#include "support/ChannelRepeats.h"
#include "support/MessageBoxRecorder.h"
#include "support/SimulatedDevice.h"
#include "support/TempInstallation.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <ostream>

// Readable failure output.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A Regular device's writes with the copies the channel's repeats added taken out: what the
// program sent, in order.
inline std::vector<devsim::RegularAccess> SentRegularWrites(const devsim::RegularMapDevice& device,
                                                            const ChannelRepeats& repeats)
{
    using Key = std::tuple<std::uint8_t, unsigned, std::uint8_t, std::uint8_t>;
    std::vector<Key> log;
    for (const devsim::RegularAccess& a : device.Writes())
        log.push_back(Key{a.command, a.address, a.data0, a.data1});
    // The write log holds no reads, so a repeated read attaches to nothing there.
    const std::vector<RepeatedStep<Key>> repeated = repeats.Steps<Key>([](const Bytes& frame) -> std::optional<Key> {
        const std::optional<FrameRequest> r = RequestOfFrame(frame);
        if (!r || frame.size() != kRegularFrameSize || r->command == 2)
            return std::nullopt;
        return Key{r->command, r->address, r->value[0], r->value[1]};
    });
    std::vector<devsim::RegularAccess> sent;
    for (const auto& [command, address, data0, data1] : WithoutRepeats(log, repeated))
        sent.push_back({command, address, data0, data1});
    return sent;
}

class RegularMainWindow : public MessageTarget
{
public:
    LRESULT OnMessage(unsigned id, WPARAM wParam, LPARAM lParam) override
    {
        switch (id) {
        case WM_SERIAL_SENT:
            return DeviceReplyTiming::OnSerialSent(wParam, lParam);
        case WM_SERIAL_BYTE:
            return DeviceReplyTiming::OnSerialByte(wParam, lParam);
        default:
            return 0;
        }
    }
    void OnTimer(unsigned id) override { DeviceReplyTiming::OnTimer(id); }
};

// The sample installation's models and sensors, read once.
inline const std::vector<SeriesRecord>& SampleSeries()
{
    static std::vector<SeriesRecord> series;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        const QString folder = TempInstallation::SourceDir() + QStringLiteral("/data/ConfigFile/ConfigXML/");
        CConfigXml::ReadModelXml(folder + QStringLiteral("ModelXml.xml"), series);
        std::vector<GraduationGroup> brennik, zindel, wend;
        g_GradOstraQarv.clear();
        CConfigXml::ReadGraduationXml(folder + QStringLiteral("GraduationXml.xml"), g_GradOstraQarv, brennik,
                                      zindel, wend);
    }
    return series;
}

// The first version of the model whose English name starts with prefix ("Ostra-U2 ").
inline bool FindModel(const QString& prefix, ModelRecord* found)
{
    for (const SeriesRecord& s : SampleSeries())
        for (const ModelRecord& m : s.models)
            if (m.modelNameEng.startsWith(prefix) && !m.versions.empty()) {
                *found = m;
                return true;
            }
    return false;
}

// Opens the device channel on the simulator's port with the framing's line settings (8N1), as
// the start does, and makes that framing the current model's.
inline bool OpenLinePort(int com, const char* framing, int baud)
{
    PortTypeRecord profile;
    profile.NameID = QString::fromLatin1(framing);
    profile.BaudRate = baud;
    profile.Parity = QStringLiteral("N");
    profile.DataBits = 8;
    profile.StopBits = 1;
    g_Selection.version.seiralPortType = profile.NameID;
    return g_DeviceComm.OpenPort(com, profile);
}

class RegularPagesTest : public ::testing::Test
{
protected:
    static constexpr int kCom = 6;

    void SetUp() override
    {
        ASSERT_TRUE(inst.IsValid());
        ASSERT_TRUE(english.Load(QStringLiteral("English"), QCoreApplication::applicationDirPath()));
        SetResourceModule(&english);
        ASSERT_FALSE(SampleSeries().empty());
        ASSERT_FALSE(g_GradOstraQarv.empty());
        g_DeviceComm.m_Owner = &window;
        g_FrameInfo.Release = QStringLiteral("Factory");
        g_Selection = SelectionRecord{};
    }
    void TearDown() override
    {
        g_DeviceComm.ClosePort();
        // What a test's failed write-backs left ends with its device.
        DeviceHeldValues().TakeAll();
        g_DeviceComm.m_Owner = nullptr;
        SetResourceModule(nullptr);
        g_Selection = SelectionRecord{};
        g_FrameInfo.Release.clear();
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
    SimulatedDevice<Device>& Start()
    {
        g_DeviceComm.ClosePort();
        m_Device.reset();
        auto device = std::make_unique<SimulatedDevice<Device>>(inst.PortsFolder(), kCom);
        SimulatedDevice<Device>& d = *device;
        m_Device.m_device = std::move(device);
        repeats.Clear();
        EXPECT_TRUE(OpenLinePort(kCom, "COMforRegular", 9600));
        return d;
    }
    // The device Start<Device> started.
    template <class Device>
    SimulatedDevice<Device>& Started()
    {
        return static_cast<SimulatedDevice<Device>&>(*m_Device.m_device);
    }

    // Builds the page's window and hands it the tree and progress bar, as the tab does.
    void Build(CMyDlgVP& page)
    {
        ASSERT_TRUE(page.Create(nullptr));
        ParamGroup group;
        page.ExportGroup(&group);
        for (CConfigObjProcess* item : group.m_Items)
            if (!item->IsHidden())
                item->m_TreeItem = new QTreeWidgetItem(&tree);
        page.ImportGroup(group, &tree, &progress);
        page.show();
    }

    // Puts a value into an item's edit, as typing does.
    static void Type(CConfigObjProcess& item, const QString& text)
    {
        ASSERT_NE(item.m_pEdit, nullptr) << item.m_Key.toStdString();
        item.m_pEdit->setText(text);
    }
    static QString Shown(const CConfigObjProcess& item) { return item.m_pEdit ? item.m_pEdit->text() : QString(); }
    static QString Text(int id) { return LoadLangString(id); }
    static std::vector<QString> Keys(const CMyDlgVP& page)
    {
        std::vector<QString> keys;
        for (const CConfigObjProcess* item : page.m_Group.m_Items)
            keys.push_back(item->m_Key);
        return keys;
    }
    // The last box's text and caption.
    std::pair<QString, QString> LastBox() const { return {boxes.Last().text, boxes.Last().caption}; }
    // The device's log and the channel's repeats start again.
    void ResetLog()
    {
        m_Device.m_device->ResetLog();
        repeats.Clear();
    }
    // The channel's repeats of Regular requests as the device logs them.
    std::vector<RepeatedStep<devsim::RegularAccess>> RepeatedAccesses() const
    {
        return repeats.Steps<devsim::RegularAccess>([](const Bytes& frame) -> std::optional<devsim::RegularAccess> {
            const std::optional<FrameRequest> r = RequestOfFrame(frame);
            if (!r || frame.size() != kRegularFrameSize)
                return std::nullopt;
            return devsim::RegularAccess{r->command, r->address, r->value[0], r->value[1]};
        });
    }

    // The device's writes with the copies the channel's repeats added taken out: what the
    // program sent, in order.
    std::vector<devsim::RegularAccess> SentWrites() const { return SentRegularWrites(*m_Device, repeats); }
    // The addresses a device logged for one command against what the program asks, an address
    // repeated only where the channel sent that request again.
    testing::AssertionResult AddressesAre(const std::vector<unsigned>& actual, const std::vector<unsigned>& expected,
                                          std::uint8_t command) const
    {
        std::vector<RepeatedStep<unsigned>> repeated;
        for (const RepeatedStep<devsim::RegularAccess>& r : RepeatedAccesses())
            if (r.step.command == command)
                repeated.push_back({r.step.address, r.extra});
        return SameSteps(actual, expected, repeated);
    }
    // The addresses of SentWrites() (command 0: every write).
    std::vector<unsigned> SentAddresses(std::uint8_t command = 0) const
    {
        std::vector<unsigned> addresses;
        for (const devsim::RegularAccess& a : SentWrites())
            if (command == 0 || a.command == command)
                addresses.push_back(a.address);
        return addresses;
    }

    TempInstallation inst;
    LanguageModule english;
    RegularMainWindow window;
    MessageBoxRecorder boxes;
    ChannelRepeats repeats;
    QTreeWidget tree;
    CMyProgressCtrl progress;
    HeldDevice<devsim::RegularMapDevice, RegularPagesTest> m_Device;
};
