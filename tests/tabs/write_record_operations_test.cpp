// The channel's one record of the working registers in operations other than configuration
// downloads (an Ostra calibration point's Save and RTD measurement with its switch of 272, a
// Brennik output point's Save and diagnosis switch, a Wend measurement that stores its measuring
// input type, an Ostra monitor range Save), judged by the simulated device's working and stored
// memory: an operation that fails in any way (a reply lost after the device took the write, the
// line cut after a write, a write refused, a register silenced, a put-back that fails, a store
// whose reply is lost) leaves nothing that a later store keeps, and no written mark. While a
// put-back is held every store is refused. What follows once the device answers again (the same
// operation; a later one that stores; the same operation failing at its store, then a later
// store) ends with the old values or the asked ones. A measurement whose put-back fails after it
// stored its measuring input type says so, and owes the store that kept it. Whatever the failure
// said, the refusal, the closing and the start's box say the same of the debt. No point shows its
// written mark before its store is confirmed, and a failed Save's status says that it failed.
#include "lines/common/RegisterPagesFixture.h"

#include "app/HeldValuesQuestion.h"
#include "devsim/BrennikDevice.h"
#include "devsim/WendDevice.h"
#include "lines/brennik/SetBrennikCalibrateDlg.h"
#include "lines/common/RegularItems.h"
#include "lines/ostra/MonitorOstraDlg.h"
#include "lines/ostra/SettingOstraCalibrateDlg.h"
#include "lines/wend/SetWendCalibrateDlg.h"
#include "platform/Sleep.h"
#include "tabs/ConfigDlg.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QPushButton>
#include <functional>
#include <sstream>

// Named: the folder's tests are compiled together, and other tables have their own faults.
namespace record_operations {

using devsim::Fault;
using Request = devsim::Simulator::RequestName;

class WriteRecordOperations;

struct Operation
{
    const char* id;  // the test's name
    const char* name;
    // Starts the device and the page, and types the operation's new values.
    std::function<void(WriteRecordOperations&)> open;
    Request write;  // a write the operation sends after another write of its own
    int skip;       // requests of that name that go through before a fault placed on it
    Request store;
    int attempts;   // of the line's write primitive
    // The technician's action; true when the page says it succeeded.
    std::function<bool(WriteRecordOperations&)> run;
    // A later operation that stores and asks for no new value.
    std::function<bool(WriteRecordOperations&)> later;
    // While a put-back is held and the line answers: an operation whose store is refused.
    std::function<bool(WriteRecordOperations&)> refusedStore;
    // After the action succeeded: the device holds what it asked for, and a Save marks its
    // points written.
    std::function<void(WriteRecordOperations&)> expectAsked;
    // The box of a held put-back; a measurement that stored its measuring type leaves it stored
    // and owes that store (9702).
    int heldBox;
    // A Save's status after it failed (0: the operation has none).
    int failedStatus = 0;
};

struct FaultCase
{
    const char* id;  // the test's name
    const char* name;
    std::function<void(WriteRecordOperations&, const Operation&)> fault;
    std::function<void(WriteRecordOperations&, const Operation&)> heal;
    // The put-back itself fails: the session holds it until a store retries it.
    bool held;
    // The line answers other requests meanwhile.
    bool answers;
};

// The parameter: an operation and a fault, by their index in the tables.
class WriteRecordOperations : public RegisterPagesTest, public ::testing::WithParamInterface<std::tuple<int, int>>
{
public:
    // The working and the stored image of the device's memory.
    struct Images
    {
        std::vector<std::uint8_t> working, stored;
    };

    void SetUp() override
    {
        RegisterPagesTest::SetUp();
        SetSleepScale(0);
        g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
    }
    void TearDown() override
    {
        Close();
        SetSleepScale(1);
        g_LocalEntry.typeOfLanguadge.clear();
        RegisterPagesTest::TearDown();
    }
    void Close()
    {
        tab.reset();
        page.reset();
        g_DeviceComm.ClosePort();
        ostra.reset();
        DeviceHeldValues().TakeAll();
        SetBrennikCalibrateDlg::s_SetPointToggle = SelectionToggle{true};
        SetBrennikCalibrateDlg::s_ValueToggle = SelectionToggle{false};
        MonitOstraValueDlg::s_SelectAll = false;
    }

    devsim::OstraDevice& StartOstra()
    {
        UseModel(QStringLiteral("Ostra-R "));
        g_DeviceComm.ClosePort();
        m_Device.reset();
        ostra.reset();  // its link goes before the next one is made
        ostra = std::make_unique<devsim::OstraDevice>(inst.PortsFolder(), kCom);
        EXPECT_TRUE(OpenLinePort(kCom, "COMforRegular", 9600));
        sim = ostra.get();
        memory = &ostra->Memory();
        live = &ostra->Live();
        return *ostra;
    }
    template <class Device>
    SimulatedDevice<Device>& StartRegister(const char* model)
    {
        ostra.reset();
        UseModel(QString::fromUtf8(model));
        auto& device = Start<Device>();
        sim = &device;
        memory = &device.Memory();
        live = &device.Live();
        refuse = [&device](Request write, bool on) {
            if (on)
                device.SilenceAt(write.first, write.second);
            else
                device.ClearSilence();
        };
        return device;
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
    // Ticks only these points, clicking their boxes as the technician does.
    void Only(std::initializer_list<CSetObjProcess*> points)
    {
        for (CSetObjProcess* point : page->m_SetPoints.m_Items) {
            if (!point->m_pSelectBox)
                continue;
            const bool on = std::find(points.begin(), points.end(), point) != points.end();
            if (point->m_pSelectBox->isChecked() != on)
                point->m_pSelectBox->click();
        }
    }
    // The device takes no such write, and answers none.
    void Refuse(Request write, bool on)
    {
        if (ostra)
            live->SilenceWrites(write.second, on);
        else
            refuse(write, on);
    }
    static void Click(const CSetObjProcess& point) { qobject_cast<QPushButton*>(point.m_pButton)->click(); }
    QString Status() const { return page->m_pStatus ? page->m_pStatus->text() : QString(); }
    bool Saved() const { return Status() == Text(4152) || Status() == QLatin1String("Save Calibration Data Complete!"); }
    // The Ostra configuration tab's Upload, whose commit stores the working registers.
    bool OstraUpload()
    {
        tab = std::make_unique<ConfigDlg>();
        EXPECT_TRUE(tab->Create(nullptr));
        tab->show();
        EXPECT_TRUE(tab->BuildPages());
        tab->UploadButton()->click();
        return tab->StatusLine()->text() == Text(3102);
    }

    // The Brennik diagnosis switch closed as it was before (its byte 0), then stored.
    bool CloseBrennikDiagnosis()
    {
        auto& p = Shown<SetBrennikCalibrateDlg>();
        p.m_pCloseDiagnosis->click();
        return p.m_DiagnoseSwitch.m_pEdit->text() == QLatin1String("Diagnosis closed");
    }
    // A one-channel RTD transmitter whose points take 0 to 2000 ohm.
    static void OstraRtdVariant()
    {
        AnalogFeatureRecord& f = g_Selection.version.SOstraQarv;
        f.inputType = QStringLiteral("RTD");
        f.numOfCH = QStringLiteral("1In1Out");
        f.solutionMCU = QStringLiteral("C8051F350");
        f.CaliLimitRtdMax = 2000;
        f.CaliLimitRtdMin = 0;
        f.rtdCoef = 1.0;
    }
    // The sensor the monitor identified: the catalogue's first with this code, any span.
    static void IdentifyOstraSensor(int code)
    {
        for (const GraduationGroup& group : g_GradOstraQarv)
            for (const GraduationEntry& entry : group.entries)
                if (entry.inputTypeCode == code) {
                    OstraSensor() = entry;
                    OstraSensor().rangeMin = 0;
                    return;
                }
        ADD_FAILURE() << "no sensor " << code;
    }

    Images Snapshot() const
    {
        constexpr std::size_t kBytes = 0x1000;
        return {memory->Read(0, kBytes), memory->ReadStored(0, kBytes)};
    }
    // The bytes that differ, as "address: was -> is"; empty when none does.
    static std::string Diff(const std::vector<std::uint8_t>& was, const std::vector<std::uint8_t>& is)
    {
        std::ostringstream out;
        for (std::size_t i = 0; i < was.size() && i < is.size(); ++i)
            if (was[i] != is[i])
                out << i << ": " << int(was[i]) << " -> " << int(is[i]) << "; ";
        return out.str();
    }
    std::size_t BoxesWith(int id) const
    {
        std::size_t n = 0;
        for (const auto& box : boxes.Boxes())
            n += box.text == Text(id);
        return n;
    }
    std::size_t PutBackBoxes() const
    {
        return BoxesWith(9500) + BoxesWith(9501) + BoxesWith(9700) + BoxesWith(9702);
    }
    // The box of a held put-back, or, when the operation's store went out unconfirmed after
    // the cut, the one saying the store may have kept the new values.
    std::size_t HeldBoxes(int id) const { return BoxesWith(id) + (id == 9500 ? BoxesWith(9700) : 0); }
    bool AnyMark() const
    {
        for (const CSetObjProcess* point : page->m_SetPoints.m_Items)
            if (point->m_pWrittenMark && !point->m_pWrittenMark->isHidden())
                return true;
        return false;
    }
    std::string LastText() const { return boxes.Count() ? boxes.Last().text.toStdString() : std::string(); }

    devsim::Simulator* sim = nullptr;
    devsim::RegisterMemory* memory = nullptr;
    devsim::LiveRegisters* live = nullptr;
    // Silences a write of the register device, or lets it through again.
    std::function<void(Request, bool)> refuse;
    std::unique_ptr<devsim::OstraDevice> ostra;
    std::unique_ptr<CMySettingDlgVP> page;
    std::unique_ptr<ConfigDlg> tab;
};

// Places a fault on the operation's write after the requests it lets through. The first of
// those goes unanswered, so that the channel sends it again: the fault must still fall after it.
void AfterSkip(WriteRecordOperations& t, const Operation& op, Fault fault, int times)
{
    t.sim->PassAt(op.write, op.skip, Fault::Silence);
    t.sim->InjectFaultAt(op.write, fault, times);
}

const FaultCase kFaults[] = {
    {"ReplyLost", "reply lost after the device took the write",
     [](WriteRecordOperations& t, const Operation& op) { AfterSkip(t, op, Fault::ReplyLost, op.attempts); },
     [](WriteRecordOperations&, const Operation&) {}, false, true},
    {"LineCut", "line cut after a write",
     [](WriteRecordOperations& t, const Operation& op) { AfterSkip(t, op, Fault::CutAfter, 1); },
     [](WriteRecordOperations& t, const Operation&) { t.sim->Reconnect(); }, true, false},
    {"WriteRefused", "a write refused", [](WriteRecordOperations& t, const Operation& op) { t.Refuse(op.write, true); },
     [](WriteRecordOperations& t, const Operation& op) { t.Refuse(op.write, false); }, false, true},
    {"RegisterSilenced", "a register silenced", [](WriteRecordOperations& t, const Operation& op) { t.live->Silence(op.write.second); },
     [](WriteRecordOperations& t, const Operation& op) { t.live->Silence(op.write.second, false); }, false, true},
    // Taken unanswered, then never carried out again: reading back shows the new value.
    {"PutBackFails", "the put-back failing",
     [](WriteRecordOperations& t, const Operation& op) {
         AfterSkip(t, op, Fault::ReplyLost, op.attempts);
         t.sim->InjectFaultAt(op.write, Fault::Silence, -1);
     },
     [](WriteRecordOperations& t, const Operation&) { t.sim->ClearFaults(); }, true, true},
    {"StoreReplyLost", "a store whose reply is lost",
     [](WriteRecordOperations& t, const Operation& op) { t.sim->InjectFaultAt(op.store, Fault::ReplyLost, op.attempts); },
     [](WriteRecordOperations&, const Operation&) {}, false, true},
};

namespace brennikReg = devsim::brennik;
namespace wendReg = devsim::wend;

const Operation kOperations[] = {
    // The point's two halves, then the end command; the low half comes second.
    {"OstraCalibrationPoint", "an Ostra calibration point's Save",
     [](WriteRecordOperations& t) {
         t.StartOstra();
         t.OstraRtdVariant();
         auto& p = t.Show<SettingOstraCalibrateDlg>();
         t.Only({&p.m_CaliRtdCH1});
         p.m_CaliRtdCH1.m_pEdit->setText(QStringLiteral("1000.00"));
     },
     {1, 298}, 0, {13, 511}, 3,
     [](WriteRecordOperations& t) {
         t.Shown<SettingOstraCalibrateDlg>().m_pSave->click();
         return t.Saved();
     },
     [](WriteRecordOperations& t) { return t.OstraUpload(); },
     [](WriteRecordOperations& t) { return t.OstraUpload(); },
     [](WriteRecordOperations& t) {
         // 100000 = 1 x 65535 + 34465.
         EXPECT_EQ(t.memory->StoredU16(296), 1);
         EXPECT_EQ(t.memory->StoredU16(298), 34465);
         EXPECT_TRUE(t.AnyMark());
     },
     9500, 4153},
    // The mode byte (the 1-5 V range), then the point's float, then the store.
    {"BrennikOutputPoint", "a Brennik output point's Save",
     [](WriteRecordOperations& t) {
         auto& device = t.StartRegister<devsim::BrennikDevice>("Brennik-R ");
         BrennikFeatureRecord& f = g_Selection.version.SBrennik;
         f.CaliLimit1VMax = 1.2;
         f.CaliLimit1VMin = 0.8;
         auto& p = t.Show<SetBrennikCalibrateDlg>();
         p.m_pRange->setCurrentIndex(1);
         t.Only({&p.m_Cali4mA});
         // Another value than the device holds: a put-back is then seen in the memory.
         EXPECT_NE(device.Memory().Float(brennikReg::CaliOut4mA), 4.2f);
         p.m_Cali4mA.m_pEdit->setText(QStringLiteral("1.050"));
     },
     {31, brennikReg::CaliOut4mA}, 0, {91, 0}, 5,
     [](WriteRecordOperations& t) {
         t.Shown<SetBrennikCalibrateDlg>().m_pSave->click();
         return t.Saved();
     },
     [](WriteRecordOperations& t) { return t.CloseBrennikDiagnosis(); },
     [](WriteRecordOperations& t) { return t.CloseBrennikDiagnosis(); },
     [](WriteRecordOperations& t) {
         EXPECT_EQ(t.memory->ReadStored(brennikReg::OutputMode, 1)[0], 1);
         EXPECT_EQ(t.memory->StoredFloat(brennikReg::CaliOut4mA), 4.2f);
         EXPECT_TRUE(t.AnyMark());
     },
     9500, 4153},
    // The internal-diagnosis switch's own button: its byte, then the store.
    {"BrennikDiagnosisSwitch", "a Brennik diagnosis switch opened",
     [](WriteRecordOperations& t) {
         auto& device = t.StartRegister<devsim::BrennikDevice>("Brennik-R ");
         EXPECT_EQ(device.Memory().U8(brennikReg::DiagnoseSwitch), 0);
         t.Show<SetBrennikCalibrateDlg>();
     },
     {11, brennikReg::DiagnoseSwitch}, 0, {91, 0}, 5,
     [](WriteRecordOperations& t) {
         auto& p = t.Shown<SetBrennikCalibrateDlg>();
         p.m_pOpenDiagnosis->click();
         return p.m_DiagnoseSwitch.m_pEdit->text() == QLatin1String("Diagnosis open");
     },
     [](WriteRecordOperations& t) { return t.CloseBrennikDiagnosis(); },
     // An output point's Save: its values go in, the store is refused, they go back.
     [](WriteRecordOperations& t) {
         auto& p = t.Shown<SetBrennikCalibrateDlg>();
         t.Only({&p.m_Cali4mA});
         p.m_Cali4mA.m_pEdit->setText(QStringLiteral("4.000"));
         p.m_pSave->click();
         return t.Saved();
     },
     [](WriteRecordOperations& t) { EXPECT_EQ(t.memory->ReadStored(brennikReg::DiagnoseSwitch, 1)[0], 1); },
     9500},
    // Switches the mode and the input type, stores them, reads, and switches the type again:
    // faults fall on the second type write, after the measuring type was stored.
    {"WendRtdMeasurement", "a Wend RTD measurement",
     [](WriteRecordOperations& t) {
         auto& device = t.StartRegister<devsim::WendDevice>("Wend-U ");
         WendFeatureRecord& f = g_Selection.version.SWend;
         f.sensortype = QStringLiteral("R");
         f.inputcount = 1;
         f.outputcount = 1;
         f.CaliLimit4mAMax = 4.1;
         f.CaliLimit4mAMin = 3.9;
         device.Memory().SetU8(wendReg::SensorHigh1, 2);
         device.Memory().SetU8(wendReg::SensorLow1, 7);
         t.Show<SetWendCalibrateDlg>();
     },
     {11, wendReg::SensorLow1}, 1, {91, 0}, 5,
     [](WriteRecordOperations& t) {
         auto& p = t.Shown<SetWendCalibrateDlg>();
         t.Only({&p.m_CaliRtdCH1});
         WriteRecordOperations::Click(p.m_CaliRtdCH1);
         return !p.m_CaliRtdCH1.m_pEdit->text().trimmed().isEmpty();
     },
     // The resistance measurement: it too switches the type, stores, and puts it back.
     [](WriteRecordOperations& t) {
         auto& p = t.Shown<SetWendCalibrateDlg>();
         t.Only({&p.m_CaliRCH1});
         WriteRecordOperations::Click(p.m_CaliRCH1);
         return !p.m_CaliRCH1.m_pEdit->text().trimmed().isEmpty();
     },
     // An output point's Save: its value goes in, the store is refused, the value goes back.
     [](WriteRecordOperations& t) {
         auto& p = t.Shown<SetWendCalibrateDlg>();
         t.Only({&p.m_Cali4mACH1});
         p.m_Cali4mACH1.m_pEdit->setText(QStringLiteral("4.000"));
         p.m_pSave->click();
         return t.Saved();
     },
     [](WriteRecordOperations& t) {
         EXPECT_EQ(t.memory->ReadStored(wendReg::SensorHigh1, 1)[0], 2);
         EXPECT_EQ(t.memory->ReadStored(wendReg::SensorLow1, 1)[0], 7);
     },
     9702},
    // Switches 272 to the RTD mode, reads the counts, switches it back, then stores: faults
    // fall on the switch.
    {"OstraRtdMeasurement", "an Ostra RTD measurement",
     [](WriteRecordOperations& t) {
         devsim::OstraDevice& device = t.StartOstra();
         t.OstraRtdVariant();
         device.SetCount(10, 358, 64, 30000);
         device.SetCount(10, 360, 64, 60000);
         device.Memory().SetU16(272, 0x0508);
         t.Show<SettingOstraCalibrateDlg>();
     },
     {1, 272}, 0, {13, 511}, 3,
     [](WriteRecordOperations& t) {
         auto& p = t.Shown<SettingOstraCalibrateDlg>();
         t.Only({&p.m_CaliRtdCH1});
         WriteRecordOperations::Click(p.m_CaliRtdCH1);
         return !p.m_CaliRtdCH1.m_pEdit->text().isEmpty();
     },
     [](WriteRecordOperations& t) { return t.OstraUpload(); },
     [](WriteRecordOperations& t) { return t.OstraUpload(); },
     [](WriteRecordOperations& t) { EXPECT_EQ(t.memory->StoredU16(272), 0x0508); },
     9500},
    // The upper end, then the lower, then one store.
    {"OstraMonitorRange", "an Ostra monitor range Save",
     [](WriteRecordOperations& t) {
         t.StartOstra();
         t.IdentifyOstraSensor(8);
         auto& p = t.Show<MonitOstraValueDlg>();
         t.Only({&p.m_UpperCH1, &p.m_LowerCH1});
         p.m_UpperCH1.m_pEdit->setText(QStringLiteral("150"));
         p.m_LowerCH1.m_pEdit->setText(QStringLiteral("-50"));
     },
     {1, 284}, 0, {13, 511}, 3,
     [](WriteRecordOperations& t) {
         t.Shown<MonitOstraValueDlg>().SaveButton()->click();
         return t.Saved();
     },
     [](WriteRecordOperations& t) { return t.OstraUpload(); },
     [](WriteRecordOperations& t) { return t.OstraUpload(); },
     [](WriteRecordOperations& t) {
         EXPECT_EQ(t.memory->StoredU16(286), 450);
         EXPECT_EQ(t.memory->StoredU16(284), 250);
         EXPECT_TRUE(t.AnyMark());
     },
     9500, 9530},
};

// After the device answers again: the same operation; a later store; or (after a put-back was
// held) the same operation failing at its store, then a later store.
enum class Then { Retry, Later, FailAtStore };

std::string ThenName(Then then)
{
    switch (then) {
    case Then::Retry:
        return ", then retried";
    case Then::Later:
        return ", then a later store";
    case Then::FailAtStore:
        return ", then retried failing at its store, then a later store";
    }
    return {};
}

// What a failure said of the values it left held, and what is said of that debt afterwards:
// the refusal of a store, the closing (and a start that does not go on), and whether the
// start's box speaks of a store that may have kept them (then it never advises forgetting).
struct DebtTexts
{
    int failure, refusal, closing;
    bool mayHaveStored;
};
const DebtTexts kDebtTexts[] = {
    {9500, 9410, 9503, false},
    {9700, 9701, 9703, true},
    {9702, 9702, 9703, true},
};

// One operation and fault per test, so that the table's rows run side by side.
TEST_P(WriteRecordOperations, AFailedOperationLeavesNothingALaterStoreKeeps)
{
    const Operation& op = kOperations[std::get<0>(GetParam())];
    const FaultCase& f = kFaults[std::get<1>(GetParam())];
    for (const Then then : {Then::Retry, Then::Later, Then::FailAtStore}) {
        if (then == Then::FailAtStore && !f.held)
            continue;
        SCOPED_TRACE(std::string(op.name) + ", " + f.name + ThenName(then));
        op.open(*this);
        const Images before = Snapshot();
        ASSERT_EQ(Diff(before.working, before.stored), "");

        f.fault(*this, op);
        boxes.Clear();
        // No point is marked written while a box of the failure is up.
        bool markedUnderBox = false;
        boxes.OnShow([&](const RecordedBox&) { markedUnderBox = markedUnderBox || AnyMark(); });
        EXPECT_FALSE(op.run(*this));
        boxes.OnShow(nullptr);
        EXPECT_FALSE(markedUnderBox);
        if (op.failedStatus != 0) {
            EXPECT_EQ(Status(), Text(op.failedStatus));
        }
        const Images failed = Snapshot();
        // The exception: a measurement that stored its measuring type and could not
        // put it back leaves it stored, and says so.
        if (!f.held || op.heldBox != 9702) {
            EXPECT_EQ(Diff(before.stored, failed.stored), "");
        }
        if (!f.held) {
            EXPECT_EQ(Diff(before.working, failed.working), "");
        }
        EXPECT_EQ(DeviceHeldValues().Holds(), f.held);
        EXPECT_EQ(PutBackBoxes(), f.held ? 1u : 0u) << LastText();
        EXPECT_EQ(HeldBoxes(op.heldBox), f.held ? 1u : 0u) << LastText();
        EXPECT_LE(boxes.Count(), 2u) << LastText();
        EXPECT_FALSE(AnyMark());
        // The texts the same debt gives later: the closing's and a refused start's, and
        // whether the start's box may advise forgetting.
        const DebtTexts* texts = nullptr;
        for (const DebtTexts& t : kDebtTexts)
            if (BoxesWith(t.failure) > 0)
                texts = &t;
        if (f.held) {
            ASSERT_NE(texts, nullptr) << LastText();
            EXPECT_EQ(DebtText(DeviceHeldValues().AllDebts().at(0), DebtSaid::ClosingHeader), LoadLangString(texts->closing));
            ASSERT_EQ(DeviceHeldValues().AllDebts().size(), 1u);
            EXPECT_EQ(DeviceHeldValues().AllDebts()[0].MayHaveStored(), texts->mayHaveStored);
        }

        // Every store is refused until the put-back goes in, and says why, as the failure did.
        if (f.held && f.answers) {
            boxes.Clear();
            EXPECT_FALSE(op.refusedStore(*this));
            EXPECT_EQ(BoxesWith(texts->refusal), 1u) << LastText();
            EXPECT_EQ(Diff(failed.stored, Snapshot().stored), "");
            EXPECT_TRUE(DeviceHeldValues().Holds());
        }

        f.heal(*this, op);
        boxes.Clear();
        if (then == Then::Retry) {
            EXPECT_TRUE(op.run(*this)) << LastText();
            const Images after = Snapshot();
            EXPECT_EQ(Diff(after.working, after.stored), "");
            op.expectAsked(*this);
        } else {
            if (then == Then::FailAtStore) {
                // Its writes replace the held values; its own put-back restores the
                // values from before the first failure, never a leftover.
                sim->InjectFaultAt(op.store, Fault::Silence, -1);
                EXPECT_FALSE(op.run(*this));
                sim->ClearFaults();
                boxes.Clear();
            }
            EXPECT_TRUE(op.later(*this)) << LastText();
            const Images after = Snapshot();
            EXPECT_EQ(Diff(before.stored, after.stored), "");
            EXPECT_EQ(Diff(before.working, after.working), "");
        }
        EXPECT_FALSE(DeviceHeldValues().Holds());
        EXPECT_EQ(boxes.Count(), 0u) << LastText();
        Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WriteRecordOperations,
                         ::testing::Combine(::testing::Range(0, int(std::size(kOperations))),
                                            ::testing::Range(0, int(std::size(kFaults)))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(kOperations[std::get<0>(info.param)].id) + "_"
                                    + kFaults[std::get<1>(info.param)].id;
                         });

}  // namespace record_operations
