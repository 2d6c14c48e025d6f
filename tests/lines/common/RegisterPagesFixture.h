#pragma once
// The register-framing pages against a simulated device of their line on a pseudo-terminal: the
// sample installation's catalogue and sensors, the English strings and a message-box recorder.
#include "lines/common/RegularPagesFixture.h"

#include "devsim/RegisterMapDevice.h"
#include "support/ChannelRepeats.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <algorithm>
#include <initializer_list>

#include <QComboBox>

// The sample's register-framing sensor catalogue, read once into g_GradBrennik.
inline void LoadBrennikSensors()
{
    static std::vector<GraduationGroup> brennik;
    if (brennik.empty()) {
        const QString folder = TempInstallation::SourceDir() + QStringLiteral("/data/ConfigFile/ConfigXML/");
        std::vector<GraduationGroup> ostra, zindel, wend;
        CConfigXml::ReadGraduationXml(folder + QStringLiteral("GraduationXml.xml"), ostra, brennik, zindel, wend);
    }
    g_GradBrennik = brennik;
}

// A register-framing request as the simulated devices log it.
inline std::optional<devsim::RegisterAccess> RegisterAccessOfFrame(const Bytes& frame)
{
    using Kind = devsim::RegisterAccess::Kind;
    const std::optional<FrameRequest> r = RequestOfFrame(frame);
    if (!r || frame.size() != kRegisterFrameSize)
        return std::nullopt;
    Kind kind = Kind::Write;
    switch (r->command) {
    case 12: case 22: case 32: kind = Kind::Read; break;
    case 0: kind = Kind::LinkCheck; break;
    case 91: kind = Kind::Commit; break;
    case 92: kind = Kind::Discard; break;
    case 55: case 56: case 57: kind = Kind::Output; break;
    default: break;
    }
    return devsim::RegisterAccess{kind, r->command, r->address, r->value, false};
}

class RegisterPagesTest : public ::testing::Test
{
protected:
    static constexpr int kCom = 7;

    void SetUp() override
    {
        ASSERT_TRUE(inst.IsValid());
        ASSERT_TRUE(english.Load(QStringLiteral("English"), QCoreApplication::applicationDirPath()));
        SetResourceModule(&english);
        ASSERT_FALSE(SampleSeries().empty());
        LoadBrennikSensors();
        ASSERT_FALSE(g_GradBrennik.empty());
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
        m_Device.reset();
        SetResourceModule(nullptr);
        g_Selection = SelectionRecord{};
        g_FrameInfo.Release.clear();
    }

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
        EXPECT_TRUE(OpenLinePort(kCom, "COMforBrennik", 19200));
        return d;
    }
    // The device Start<Device> started.
    template <class Device>
    SimulatedDevice<Device>& Started()
    {
        return static_cast<SimulatedDevice<Device>&>(*m_Device.m_device);
    }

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

    static void Type(CConfigObjProcess& item, const QString& text)
    {
        ASSERT_NE(item.m_pEdit, nullptr) << item.m_Key.toStdString();
        item.m_pEdit->setText(text);
    }
    // Picks a combo entry as the user does (the user-only signal fires).
    static void Choose(CConfigObjProcess& item, const QString& text)
    {
        ASSERT_NE(item.m_pCombo, nullptr) << item.m_Key.toStdString();
        const int index = item.m_pCombo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        item.m_pCombo->setCurrentIndex(index);
        emit item.m_pCombo->activated(index);
    }
    static QString Shown(const CConfigObjProcess& item)
    {
        if (item.m_pEdit)
            return item.m_pEdit->text();
        if (item.m_pCombo && !item.m_pCombo->isEditable() && item.m_pCombo->currentIndex() < 0)
            return item.m_pCombo->placeholderText();
        if (item.m_pCombo)
            return item.m_pCombo->currentText();
        return QString();
    }
    static QString Text(int id) { return LoadLangString(id); }
    static QStringList ComboTexts(const CConfigObjProcess& item)
    {
        QStringList texts;
        for (int i = 0; item.m_pCombo && i < item.m_pCombo->count(); ++i)
            texts << item.m_pCombo->itemText(i);
        return texts;
    }
    static std::vector<QString> Keys(const CMyDlgVP& page)
    {
        std::vector<QString> keys;
        for (const CConfigObjProcess* item : page.m_Group.m_Items)
            keys.push_back(item->m_Key);
        return keys;
    }
    std::pair<QString, QString> LastBox() const { return {boxes.Last().text, boxes.Last().caption}; }
    // The device's log and the channel's repeats start again.
    void ResetLog()
    {
        m_Device.m_device->ResetLog();
        repeats.Clear();
    }
    // The channel's repeats as steps of a log (describe: a logged request as a step, or none).
    template <class T, class Describe>
    std::vector<RepeatedStep<T>> RepeatedSteps(Describe describe) const
    {
        return repeats.Steps<T>([&](const Bytes& frame) -> std::optional<T> {
            const std::optional<devsim::RegisterAccess> a = RegisterAccessOfFrame(frame);
            return a ? describe(*a) : std::nullopt;
        });
    }
    // The addresses read since the last ResetLog, in order.
    std::vector<unsigned> Reads() const
    {
        std::vector<unsigned> reads;
        for (const devsim::RegisterAccess& a : m_Device->Accesses())
            if (a.kind == devsim::RegisterAccess::Kind::Read)
                reads.push_back(a.address);
        return reads;
    }
    // Reads() against the addresses the program reads, an address repeated only where the
    // channel sent its read again.
    testing::AssertionResult ReadsAre(const std::vector<unsigned>& actual, const std::vector<unsigned>& expected) const
    {
        return SameSteps(actual, expected, RepeatedSteps<unsigned>([](const devsim::RegisterAccess& a) -> std::optional<unsigned> {
            if (a.kind != devsim::RegisterAccess::Kind::Read)
                return std::nullopt;
            return a.address;
        }));
    }
    // The addresses written since the last ResetLog, in order.
    std::vector<unsigned> WrittenInOrder() const
    {
        std::vector<unsigned> addresses;
        for (const devsim::RegisterAccess& a : m_Device->Writes())
            addresses.push_back(a.address);
        return addresses;
    }
    // The channel's repeats of writes as the addresses they wrote.
    std::vector<RepeatedStep<unsigned>> RepeatedWrites() const
    {
        return RepeatedSteps<unsigned>([](const devsim::RegisterAccess& a) -> std::optional<unsigned> {
            if (a.kind != devsim::RegisterAccess::Kind::Write)
                return std::nullopt;
            return a.address;
        });
    }
    // WrittenInOrder() against the addresses the program writes, an address repeated only where
    // the channel sent its write again.
    testing::AssertionResult WrittenAre(const std::vector<unsigned>& expected) const
    {
        return SameSteps(WrittenInOrder(), expected, RepeatedWrites());
    }
    // WrittenInOrder() with the copies the channel's repeats added taken out.
    std::vector<unsigned> WrittenOnce() const { return WithoutRepeats(WrittenInOrder(), RepeatedWrites()); }
    // The device's commits, discards or both against what the program sends: at most as many
    // more as the channel sent one of them again.
    testing::AssertionResult CommitsAre(int expected) const { return EndsAre({Kind::Commit}, expected); }
    testing::AssertionResult DiscardsAre(int expected) const { return EndsAre({Kind::Discard}, expected); }
    testing::AssertionResult CommitsAndDiscardsAre(int expected) const
    {
        return EndsAre({Kind::Commit, Kind::Discard}, expected);
    }
    // The device's log as text, for failure output.
    std::string Log() const { return m_Device ? m_Device->LogText().join('\n').toStdString() : std::string(); }

    using Kind = devsim::RegisterAccess::Kind;
    testing::AssertionResult EndsAre(std::initializer_list<Kind> kinds, int expected) const
    {
        const auto counted = [&](Kind kind) { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); };
        int actual = 0, repeated = 0;
        for (const devsim::RegisterAccess& a : m_Device->Accesses())
            actual += counted(a.kind);
        for (const CDeviceComm::Repeat& r : repeats.Reports()) {
            const std::optional<devsim::RegisterAccess> a = RegisterAccessOfFrame(r.request);
            repeated += a && counted(a->kind);
        }
        if (actual >= expected && actual <= expected + repeated)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the device took " << actual << ", expected " << expected
                                           << " and the channel's " << repeated << " repeats of them at most";
    }

    TempInstallation inst;
    LanguageModule english;
    RegularMainWindow window;
    MessageBoxRecorder boxes;
    ChannelRepeats repeats;
    QTreeWidget tree;
    CMyProgressCtrl progress;
    HeldDevice<devsim::RegisterMapDevice, RegisterPagesTest> m_Device;
};
