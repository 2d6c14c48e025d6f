// Held values belong to the unit that owes them, wherever it is and whatever is started in
// between: a failed download leaves a value held on one unit (its write taken, its put-back
// unanswered), the line answers again, and the technician picks models, moves the unit, starts
// other units. The simulated devices' working and stored images judge: the owing unit, started
// again, ends as before the failure, and no other unit gets anything of it.
#include "AutomationFixture.h"

#include "app/HeldValuesQuestion.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/BrennikDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/WendDevice.h"
#include "framework/LangString.h"
#include "lines/brennik/CfgBrennikOutputInfoDlg.h"
#include "lines/common/DeviceNumberPlaces.h"
#include "lines/common/RegularItems.h"
#include "lines/dorsalo/CfgDorsaloOutputInfoDlgs.h"
#include "lines/nimbo/CfgNimboInputInfoDlg.h"
#include "devsim/NimboDevice.h"
#include "lines/ostra/ConfigOstraDevInfoDlg.h"
#include "lines/ostra/ConfigOstraOutputDlg.h"
#include "lines/ostra/SettingOstraCalibrateDlg.h"
#include "lines/rundel/ConfigRundelDlgs.h"
#include "lines/rundel/SettingRundelCalibrateDlg.h"
#include "lines/wend/ConfigWendOutputInfoDlg.h"
#include "support/StandardError.h"
#include "tabs/SettingDlg.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

using devsim::Fault;

namespace {

constexpr unsigned kOstraOutHigh = 396;
constexpr int kOtherCom = kCom + 1;

using Image = decltype(std::declval<devsim::RegisterMemory&>().Read(0, 0));
using Images = std::pair<Image, Image>;

devsim::RegisterMemory& MemoryOf(devsim::Simulator& device)
{
    if (auto* regular = dynamic_cast<devsim::RegularDevice*>(&device))
        return regular->Memory();
    return dynamic_cast<devsim::RegisterDevice&>(device).Memory();
}

Images ImagesOf(devsim::Simulator& device)
{
    devsim::RegisterMemory& memory = MemoryOf(device);
    return {memory.Read(0, 0x200), memory.ReadStored(0, 0x200)};
}

// The same unit on a port: its working and stored images kept.
template <class Make>
std::unique_ptr<devsim::Simulator> Rebuilt(const Make& make, const Images& images, const QString& folder, int com)
{
    std::unique_ptr<devsim::Simulator> to = make(folder, com);
    MemoryOf(*to).Preset(0, images.second);
    MemoryOf(*to).Write(0, images.first);
    return to;
}

// The write is taken without its reply, and never answered again: its put-back fails.
void TakenThenSilent(devsim::Simulator& device, devsim::Simulator::RequestName write, int attempts)
{
    device.InjectFaultAt(write, Fault::ReplyLost, attempts);
    device.InjectFaultAt(write, Fault::Silence, -1);
}

// The start's question on whose held values these are.
std::size_t Questions(const MessageBoxRecorder& boxes)
{
    std::size_t n = 0;
    for (const RecordedBox& box : boxes.Boxes())
        n += box.buttons == MbButtons::Labelled;
    return n;
}

// The question's buttons, in order: put back (the picked line's own units only), another
// device, forget, start nothing.
std::vector<QString> QuestionButtons(bool putBack)
{
    std::vector<QString> texts;
    if (putBack)
        texts.push_back(LoadLangString(IDS_WHOSE_PUT_BACK));
    for (const int id : {IDS_WHOSE_ANOTHER, IDS_WHOSE_FORGET, IDS_WHOSE_CANCEL})
        texts.push_back(LoadLangString(id));
    return texts;
}

struct Session
{
    AutomationFixture f;
    explicit Session(const QString& release = QStringLiteral("Test")) : f(release) {}

    bool Start(const char* model, int com = kCom)
    {
        EXPECT_TRUE(SelectModelByName(f.shell, QString::fromLatin1(model)) && f.shell.SelectPort(com)) << model;
        f.shell.ClickStartButton();
        return g_Session.running && g_Session.port == com;
    }
    ConfigDlg& Uploaded()
    {
        ConfigDlg& tab = f.Dlg().Config();
        EXPECT_TRUE(f.shell.ClickTabOf(&tab));
        tab.UploadButton()->click();
        EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << f.shell.boxes.Last().text.toStdString();
        return tab;
    }
    void FailedDownload()
    {
        ConfigDlg& tab = f.Dlg().Config();
        tab.DownloadButton()->click();
        EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3104));
        EXPECT_TRUE(DeviceHeldValues().Holds());
    }
};

// The owing units' debts: a download whose one write is taken and never answered again.
struct Debt
{
    const char* model;
    std::function<std::unique_ptr<devsim::Simulator>(const QString&, int)> make;
    std::function<void(Session&, devsim::Simulator&)> fail;
};

const Debt kOstraDebt{"Ostra-R",
                      [](const QString& folder, int com) -> std::unique_ptr<devsim::Simulator> {
                          return std::make_unique<devsim::OstraDevice>(folder, com);
                      },
                      [](Session& s, devsim::Simulator& device) {
                          RetypeLine(FindShownPage<ConfigOstraOutputDlg>(s.f.Dlg().Config())->m_OutHigh.m_pEdit,
                                     QStringLiteral("19.000"));
                          TakenThenSilent(device, {1, kOstraOutHigh}, 3);
                          s.FailedDownload();
                      }};
const Debt kBrennikDebt{"Brennik-R",
                        [](const QString& folder, int com) -> std::unique_ptr<devsim::Simulator> {
                            return std::make_unique<devsim::BrennikDevice>(folder, com);
                        },
                        [](Session& s, devsim::Simulator& device) {
                            RetypeLine(FindShownPage<CfgBrennikOutputInfoDlg>(s.f.Dlg().Config())->m_OutHigh.m_pEdit,
                                       QStringLiteral("19.5"));
                            TakenThenSilent(device, {31, devsim::brennik::OutHigh}, 5);
                            s.FailedDownload();
                        }};
const Debt kDorsaloDebt{"Dorsalo-R",
                        [](const QString& folder, int com) -> std::unique_ptr<devsim::Simulator> {
                            return std::make_unique<devsim::DorsaloDevice>(folder, com);
                        },
                        [](Session& s, devsim::Simulator& device) {
                            RetypeLine(FindShownPage<CfgDorsaloOutputInfoCH1Dlg>(s.f.Dlg().Config())->m_OutHigh.m_pEdit,
                                       QStringLiteral("19.5"));
                            TakenThenSilent(device, {31, devsim::dorsalo::kCh1.outHigh}, 5);
                            s.FailedDownload();
                        }};
const Debt kWendDebt{"Wend-R",
                     [](const QString& folder, int com) -> std::unique_ptr<devsim::Simulator> {
                         return std::make_unique<devsim::WendDevice>(folder, com);
                     },
                     [](Session& s, devsim::Simulator& device) {
                         RetypeLine(FindShownPage<ConfigWendOutputInfoDlg>(s.f.Dlg().Config())->m_OutHigh.m_pEdit,
                                    QStringLiteral("19.5"));
                         TakenThenSilent(device, {31, devsim::wend::kOut1.outHigh}, 5);
                         s.FailedDownload();
                     }};

}  // namespace

// A model of another line picked by mistake while the owing unit stays on the port: its check
// sends nothing or passes that unit, and no number read at the picked line's place settles
// another line's debt, so the technician is asked before anything is stored. Cancel starts
// nothing; "another device" keeps the values for their unit. Started as itself again, the
// owing unit is asked about, and "put them back" gives them back.
TEST(HeldValuesAtTheStart, AnotherLinesModelPickedByMistakeDropsNothing)
{
    const struct
    {
        const Debt& debt;
        const char* picked;
        MbAnswer answer;
    } rows[] = {
        {kOstraDebt, "Sorrel-3", kAnotherDevice},    {kOstraDebt, "Jask-Zindel", kStartNothing},
        {kOstraDebt, "Jask-Pruvo", kAnotherDevice},  {kBrennikDebt, "Dorsalo-R", kAnotherDevice},
        {kBrennikDebt, "Cavel-2", kStartNothing},    {kBrennikDebt, "Nimbo-R", kAnotherDevice},
        {kBrennikDebt, "Wend-R", kAnotherDevice},
    };
    const SleepShortened quick;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.debt.model) + " owes, then " + row.picked);
        Session s;
        auto device = row.debt.make(s.f.shell.installation.PortsFolder(), kCom);
        ASSERT_TRUE(s.f.shell.Start());
        ASSERT_TRUE(s.Start(row.debt.model)) << s.f.shell.boxes.Last().text.toStdString();
        s.Uploaded();
        const Images before = ImagesOf(*device);
        row.debt.fail(s, *device);
        const Images failed = ImagesOf(*device);
        ASSERT_NE(failed.first, before.first);
        ASSERT_EQ(failed.second, before.second);
        device->ClearFaults();

        s.f.shell.boxes.Clear();
        s.f.shell.boxes.Answer(row.answer);
        s.Start(row.picked);
        EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
        const auto question = s.f.shell.boxes.Boxes().empty() ? RecordedBox{} : s.f.shell.boxes.Boxes().front();
        // Another line's values are never put back in the picked line's framing.
        EXPECT_EQ(question.ButtonTexts(), QuestionButtons(false));
        EXPECT_TRUE(question.text.contains(QStringLiteral("COM%1").arg(kCom)));
        EXPECT_EQ(ImagesOf(*device).second, before.second);
        EXPECT_TRUE(DeviceHeldValues().HoldsAny());

        s.f.shell.boxes.Clear();
        s.f.shell.boxes.Answer(kPutBackNow);
        EXPECT_TRUE(s.Start(row.debt.model)) << s.f.shell.boxes.Last().text.toStdString();
        EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
        EXPECT_EQ(ImagesOf(*device), before);
        EXPECT_FALSE(DeviceHeldValues().HoldsAny());
        DeviceHeldValues().TakeAll();
    }
}

// The owing unit asked about wherever it answers: on another port (the adapter came back as
// another COM number), with its number half changed by the failed download, after another unit
// of its line was started on its port, with no number known (the start's read failed); "put
// them back" ends it as before. Another unit whose number rules it out is not asked about, and
// no other unit gets its values.
TEST(HeldValuesAtTheStart, TheOwingUnitIsFoundWhereverItAnswers)
{
    enum class Way { MovedPort, HalfNumber, OtherUnitThenBack, OtherUnitThenBackElsewhere, NumberUnread };
    const struct
    {
        Way way;
        const char* name;
    } rows[] = {
        {Way::MovedPort, "moved to another port"},
        {Way::HalfNumber, "number half changed"},
        {Way::OtherUnitThenBack, "another unit, then back on the same port"},
        {Way::OtherUnitThenBackElsewhere, "another unit, then back on another port"},
        {Way::NumberUnread, "number read failed at the start"},
    };
    const SleepShortened quick;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Session s;
        const QString folder = s.f.shell.installation.PortsFolder();
        std::unique_ptr<devsim::Simulator> device = std::make_unique<devsim::OstraDevice>(folder, kCom);
        auto other = std::make_unique<devsim::OstraDevice>(folder, kOtherCom);
        other->Memory().SetU16(274, 4321);
        other->Memory().Preset(0, other->Memory().Read(0, 0x200));
        ASSERT_TRUE(s.f.shell.Start());
        if (row.way == Way::NumberUnread)
            device->InjectFaultAt({2, 274}, Fault::Silence, -1);
        ASSERT_TRUE(s.Start("Ostra-R")) << s.f.shell.boxes.Last().text.toStdString();
        device->ClearFaults();
        ConfigDlg& tab = s.Uploaded();
        const Images before = ImagesOf(*device);
        if (row.way == Way::HalfNumber) {
            // A new number: the low word goes back, the high word's write was taken.
            RetypeLine(FindShownPage<ConfigOstraDevInfoDlg>(tab)->m_DevID.m_pEdit, QStringLiteral("123456"));
            TakenThenSilent(*device, {1, 276}, 3);
            s.FailedDownload();
        } else {
            kOstraDebt.fail(s, *device);
        }
        device->ClearFaults();
        const Images failed = ImagesOf(*device);

        // Half the number in doubt: the mix read is one of the unit's possible numbers.
        const bool asked = row.way == Way::NumberUnread || row.way == Way::HalfNumber;
        int com = kCom;
        if (row.way == Way::MovedPort || row.way == Way::OtherUnitThenBackElsewhere) {
            other.reset();
            const Images images = ImagesOf(*device);
            device.reset();
            device = Rebuilt(kOstraDebt.make, images, folder, kOtherCom);
            com = kOtherCom;
        }
        if (row.way == Way::OtherUnitThenBack || row.way == Way::OtherUnitThenBackElsewhere ||
            row.way == Way::NumberUnread) {
            // Another unit of the line where the owing one was: its own number, values of its own.
            const Images owing = ImagesOf(*device);
            if (com == kCom)
                device.reset();
            auto another = std::make_unique<devsim::OstraDevice>(folder, kCom);
            another->Memory().SetU16(274, 1234);
            another->Memory().SetU16(kOstraOutHigh, 17000);
            another->Memory().Preset(0, another->Memory().Read(0, 0x200));
            const Images its = ImagesOf(*another);
            s.f.shell.boxes.Clear();
            // An unknown number is settled by the technician: this is another device.
            if (asked)
                s.f.shell.boxes.Answer(kAnotherDevice);
            EXPECT_TRUE(s.Start("Ostra-R")) << s.f.shell.boxes.Last().text.toStdString();
            EXPECT_EQ(Questions(s.f.shell.boxes), asked ? 1u : 0u);
            s.Uploaded();
            EXPECT_EQ(ImagesOf(*another), its);
            another.reset();
            if (com == kCom)
                device = Rebuilt(kOstraDebt.make, owing, folder, kCom);
        }
        ASSERT_EQ(ImagesOf(*device), failed);
        s.f.shell.boxes.Clear();
        s.f.shell.boxes.Answer(kPutBackNow);
        EXPECT_TRUE(s.Start("Ostra-R", com)) << s.f.shell.boxes.Last().text.toStdString();
        EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
        if (!s.f.shell.boxes.Boxes().empty()) {
            EXPECT_EQ(s.f.shell.boxes.Boxes().front().ButtonTexts(), QuestionButtons(true));
        }
        EXPECT_EQ(ImagesOf(*device), before);
        EXPECT_FALSE(DeviceHeldValues().HoldsAny());
        DeviceHeldValues().TakeAll();
    }
}

// No number known: the start's number read failed and a failed calibration Save wrote no number
// words. Every later start of the line asks; another unit answered so gets nothing, and the
// owing unit, said to be the one, ends as before the failure.
TEST(HeldValuesAtTheStart, AnUnknownNumberIsSettledByTheTechnician)
{
    const SleepShortened quick;
    Session s;
    const QString folder = s.f.shell.installation.PortsFolder();
    std::unique_ptr<devsim::Simulator> device = std::make_unique<devsim::RundelDevice>(folder, kCom);
    ASSERT_TRUE(s.f.shell.Start());
    device->InjectFaultAt({2, 2}, Fault::Silence, -1);
    ASSERT_TRUE(s.Start("Rundel-1")) << s.f.shell.boxes.Last().text.toStdString();
    device->ClearFaults();
    s.Uploaded();
    const Images before = ImagesOf(*device);
    const std::pair<unsigned, std::uint16_t> words[] = {{32u, MemoryOf(*device).U16(32)}, {36u, MemoryOf(*device).U16(36)}};
    ASSERT_TRUE(s.f.shell.ClickTabOf(&s.f.Dlg().Setting()));
    auto* page = dynamic_cast<SettingRundelCalibrateDlg*>(s.f.Dlg().Setting().CurrentPage());
    ASSERT_NE(page, nullptr);
    if (page->m_pRangeCH1)
        page->m_pRangeCH1->setCurrentIndex(0);
    page->m_Cali4mACH1.m_pEdit->setText(QStringLiteral("4.010"));
    page->SelectSetPoints(page->m_pSetPoints, false);
    page->m_Cali4mACH1.m_pSelectBox->setChecked(true);
    page->m_Cali4mACH1.EnableItemControls(true);
    // The first output's low point sits at 32 or 36 by the chip.
    TakenThenSilent(*device, {1, 32}, 3);
    TakenThenSilent(*device, {1, 36}, 3);
    page->m_pSave->click();
    ASSERT_TRUE(DeviceHeldValues().Holds());
    EXPECT_FALSE(DeviceHeldValues().Unstored().NumberKnown());
    device->ClearFaults();
    const Images failed = ImagesOf(*device);
    ASSERT_NE(failed.first, before.first);
    // No page item wrote the calibration word: the lines name it by its address and raw value.
    QStringList owed;
    for (const auto& [address, value] : words)
        if (MemoryOf(*device).U16(address) != value)
            owed << QStringLiteral("%1 = %2").arg(address).arg(value);
    ASSERT_EQ(owed.size(), 1);

    // Another unit of the line on the port, with a number and values of its own.
    device.reset();
    auto another = std::make_unique<devsim::RundelDevice>(folder, kCom);
    another->Memory().SetU16(2, 4321);
    for (const unsigned address : {32u, 36u})
        another->Memory().SetU16(address, another->Memory().U16(address) - 10);
    another->Memory().Preset(0, another->Memory().Read(0, 0x200));
    const Images its = ImagesOf(*another);
    s.f.shell.boxes.Clear();
    s.f.shell.boxes.Answer(kAnotherDevice);
    EXPECT_TRUE(s.Start("Rundel-1")) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
    const QString unitLine = s.f.shell.boxes.Last().text.split(QLatin1Char('\n')).front();
    EXPECT_TRUE(unitLine.endsWith(owed.front())) << unitLine.toStdString();
    s.Uploaded();
    EXPECT_EQ(ImagesOf(*another), its);
    EXPECT_TRUE(DeviceHeldValues().HoldsElsewhere());
    another.reset();

    device = Rebuilt([](const QString& f, int com) { return std::make_unique<devsim::RundelDevice>(f, com); }, failed,
                     folder, kCom);
    s.f.shell.boxes.Clear();
    s.f.shell.boxes.Answer(kPutBackNow);
    EXPECT_TRUE(s.Start("Rundel-1")) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
    EXPECT_EQ(ImagesOf(*device), before);
    EXPECT_FALSE(DeviceHeldValues().HoldsAny());
}

// Lines without a device number (Dorsalo, Wend): another unit of the line started on the port
// of a debt brings the question, and each answer does what it says.
TEST(HeldValuesAtTheStart, LinesWithoutANumberAskWhoseTheValuesAre)
{
    const SleepShortened quick;
    for (const Debt* debt : {&kDorsaloDebt, &kWendDebt}) {
        for (const MbAnswer answer : {kPutBackNow, kAnotherDevice, kForgetThem, kStartNothing}) {
            for (const int com : {kCom, kOtherCom}) {
                SCOPED_TRACE(std::string(debt->model) + ", answer " + std::to_string(int(answer)) + ", COM" +
                             std::to_string(com));
                Session s;
                const QString folder = s.f.shell.installation.PortsFolder();
                std::unique_ptr<devsim::Simulator> device = debt->make(folder, kCom);
                std::unique_ptr<devsim::Simulator> spare = debt->make(folder, kOtherCom);
                ASSERT_TRUE(s.f.shell.Start());
                ASSERT_TRUE(s.Start(debt->model)) << s.f.shell.boxes.Last().text.toStdString();
                s.Uploaded();
                const Images before = ImagesOf(*device);
                debt->fail(s, *device);
                device->ClearFaults();
                const Images failed = ImagesOf(*device);
                // Put back: the owing unit itself, wherever it is now; otherwise another unit.
                if (answer == kPutBackNow && com == kOtherCom) {
                    spare.reset();
                    device.reset();
                    device = Rebuilt(debt->make, failed, folder, kOtherCom);
                } else if (answer != kPutBackNow && com == kCom) {
                    device.reset();
                    device = debt->make(folder, kCom);
                }
                std::unique_ptr<devsim::Simulator>& answering = com == kCom || answer == kPutBackNow ? device : spare;
                const Images its = ImagesOf(*answering);
                answering->ResetRequests();
                s.f.shell.boxes.Clear();
                s.f.shell.boxes.Answer(answer);
                const bool started = s.Start(debt->model, com);
                EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
                const RecordedBox question = s.f.shell.boxes.Boxes().empty() ? RecordedBox{} : s.f.shell.boxes.Boxes().front();
                EXPECT_EQ(question.ButtonTexts(), QuestionButtons(true));
                EXPECT_TRUE(question.text.contains(LoadLangString(IDS_WHOSE_LINE_HAS_NO_NUMBER))) << question.text.toStdString();
                switch (answer) {
                case kPutBackNow:
                    EXPECT_TRUE(started);
                    EXPECT_EQ(ImagesOf(*answering), before);
                    EXPECT_FALSE(DeviceHeldValues().HoldsAny());
                    break;
                case kAnotherDevice:
                    EXPECT_TRUE(started);
                    EXPECT_EQ(ImagesOf(*answering), its);
                    EXPECT_TRUE(DeviceHeldValues().HoldsElsewhere());
                    break;
                case kForgetThem:
                    EXPECT_TRUE(started);
                    EXPECT_EQ(ImagesOf(*answering), its);
                    EXPECT_FALSE(DeviceHeldValues().HoldsAny());
                    break;
                default:
                    // Nothing is sent after the question: the line has no number to read.
                    EXPECT_EQ(answering->RequestCount(), 0);
                    EXPECT_EQ(ImagesOf(*answering), its);
                    EXPECT_TRUE(DeviceHeldValues().HoldsAny());
                    break;
                }
                DeviceHeldValues().TakeAll();
            }
        }
    }
}

// Closing with held values: the session unit's own box, then 9503 and one line per unit that
// holds some (port, model, number and each value it goes back to), the unit started last first.
TEST(HeldValuesAtTheStart, ClosingNamesEveryUnitThatHoldsValues)
{
    const SleepShortened quick;
    // The "User" release shows the device's own number, and a download writes it back as it was.
    Session s(QStringLiteral("User"));
    const QString folder = s.f.shell.installation.PortsFolder();
    devsim::OstraDevice first(folder, kCom);
    devsim::OstraDevice second(folder, kOtherCom);
    second.Memory().SetU16(274, 4321);
    second.Memory().SetU16(276, 0);
    first.Memory().SetU16(kOstraOutHigh, 20000);
    second.Memory().SetU16(kOstraOutHigh, 17500);
    ASSERT_TRUE(s.f.shell.Start());
    QStringList expected;
    for (auto [device, com, owed] : {std::tuple{&first, kCom, "输出上限 20.000 mA"},
                                     std::tuple{&second, kOtherCom, "输出上限 17.500 mA"}}) {
        ASSERT_TRUE(s.Start("Ostra-R", com)) << s.f.shell.boxes.Last().text.toStdString();
        s.Uploaded();
        const std::int32_t number = CDeviceNumberItem::Combine(device->Memory().U16(274), device->Memory().U16(276));
        expected.prepend(LoadLangString(IDS_HELD_UNIT)
                             .arg(com)
                             .arg(g_Selection.modelName, QString::number(number), QString::fromUtf8(owed)));
        kOstraDebt.fail(s, *device);
    }
    expected.prepend(LoadLangString(IDS_SWITCH_OFF_AND_ON));
    s.f.shell.boxes.Clear();
    s.f.Dlg().close();
    // The session's unit is asked about first (Enter keeps its values), then every unit is listed.
    ASSERT_EQ(s.f.shell.boxes.Count(), 2u);
    EXPECT_EQ(s.f.shell.boxes.Boxes().front().buttons, MbButtons::Labelled);
    EXPECT_EQ(s.f.shell.boxes.Last().text.toStdString(), expected.join(QStringLiteral("\n")).toStdString());
    DeviceHeldValues().TakeAll();
}

// What is owed is named as the page names it: the item's caption in the language shown now
// (it may have changed since the failure) and the text the item shows for the value that goes
// back, with its unit; never the register and its raw value.
TEST(HeldValuesAtTheStart, TheBoxAndTheClosingNameAnItemAsItsPageDoes)
{
    const struct
    {
        const char* release;
        const char* failedIn;
        const char* shownIn;
    } rows[] = {
        {"Test", "Chinese", "Chinese"},    {"Test", "Chinese", "English"}, {"Factory", "English", "English"},
        {"Factory", "English", "Chinese"}, {"User", "Chinese", "English"}, {"User", "English", "Chinese"},
    };
    const SleepShortened quick;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.release) + ", failed in " + row.failedIn + ", shown in " + row.shownIn);
        Session s(QString::fromLatin1(row.release));
        if (std::string(row.failedIn) == "English")
            s.f.shell.UseLanguage("English");
        devsim::OstraDevice device(s.f.shell.installation.PortsFolder(), kCom);
        device.Memory().SetU16(kOstraOutHigh, 20000);
        device.Memory().Preset(0, device.Memory().Read(0, 0x200));
        ASSERT_TRUE(s.f.shell.Start());
        ASSERT_EQ(g_LocalEntry.typeOfLanguadge, QString::fromLatin1(row.failedIn));
        ASSERT_TRUE(s.Start("Ostra-R")) << s.f.shell.boxes.Last().text.toStdString();
        s.Uploaded();
        kOstraDebt.fail(s, device);
        device.ClearFaults();
        if (std::string(row.shownIn) != row.failedIn)
            s.f.Dlg().ModelSelect().OnBnClickedLanguage();
        ASSERT_EQ(g_LocalEntry.typeOfLanguadge, QString::fromLatin1(row.shownIn));
        const QString owed = std::string(row.shownIn) == "English" ? QStringLiteral("Output upper limit 20.000 mA")
                                                                    : QStringLiteral("输出上限 20.000 mA");
        const QString raw = QStringLiteral("%1 = ").arg(kOstraOutHigh);

        // The number read gets no answer: the start asks; start nothing.
        device.InjectFaultAt({2, 274}, Fault::Silence, -1);
        s.f.shell.boxes.Clear();
        s.f.shell.boxes.Answer(MbAnswer::Cancel);
        s.Start("Ostra-R");
        ASSERT_EQ(Questions(s.f.shell.boxes), 1u);
        const QString question = s.f.shell.boxes.Boxes().front().text;
        EXPECT_EQ(question.count(owed), 1) << question.toStdString();
        EXPECT_FALSE(question.contains(raw)) << question.toStdString();

        // The closing's box names what is owed; its put-back goes unanswered: the list names
        // what is still owed.
        device.InjectFaultAt({1, kOstraOutHigh}, Fault::Silence, -1);
        const QString switchOffAndOn = LoadLangString(IDS_SWITCH_OFF_AND_ON);
        // The model too is named in the language shown now.
        QString model;
        for (const SeriesRecord& series : g_SeriesList)
            for (const ModelRecord& m : series.models)
                if (m.modelNameEng.startsWith(QStringLiteral("Ostra-R ")))
                    model = std::string(row.shownIn) == "English" ? m.modelNameEng : m.modelName;
        const QString unitPart = LoadLangString(IDS_HELD_UNIT).section(QStringLiteral("%3"), 0, 0).arg(kCom).arg(model);
        s.f.shell.boxes.Clear();
        s.f.shell.boxes.Answer(kPutBackNow);
        s.f.Dlg().close();
        ASSERT_EQ(s.f.shell.boxes.Count(), 2u);
        const QString asked = s.f.shell.boxes.Boxes().front().text;
        EXPECT_EQ(asked.count(owed), 1) << asked.toStdString();
        EXPECT_FALSE(asked.contains(raw)) << asked.toStdString();
        const QStringList closing = s.f.shell.boxes.Last().text.split(QLatin1Char('\n'));
        ASSERT_EQ(closing.size(), 2) << s.f.shell.boxes.Last().text.toStdString();
        EXPECT_EQ(closing[0], switchOffAndOn);
        EXPECT_TRUE(closing[1].startsWith(unitPart)) << closing[1].toStdString();
        EXPECT_TRUE(closing[1].endsWith(owed)) << closing[1].toStdString();
        EXPECT_FALSE(closing[1].contains(raw)) << closing[1].toStdString();
        EXPECT_EQ(MemoryOf(device).StoredU16(kOstraOutHigh), 20000);
        DeviceHeldValues().TakeAll();
    }
}

// A download answered No at the commit question: the device kept its stored values, so no item
// keeps its written mark and the status says so.
TEST(HeldValuesAtTheStart, ADiscardedDownloadLeavesNoMark)
{
    const SleepShortened quick;
    Session s(QStringLiteral("User"));
    devsim::BrennikDevice device(s.f.shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(s.f.shell.Start());
    ASSERT_TRUE(s.Start("Brennik-R"));
    ConfigDlg& tab = s.Uploaded();
    const Images before = ImagesOf(device);
    RetypeLine(FindShownPage<CfgBrennikOutputInfoDlg>(tab)->m_OutHigh.m_pEdit, QStringLiteral("19.5"));
    s.f.shell.boxes.Clear();
    s.f.shell.boxes.Answer(MbAnswer::No);
    tab.DownloadButton()->click();
    EXPECT_EQ(s.f.shell.boxes.Texts(), (std::vector<QString>{LoadLangString(3256), LoadLangString(3260)}));
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(IDS_DISCARDED_KEPT_STORED));
    for (CMyDlgVP* page : tab.ShownPages())
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            EXPECT_TRUE(!item->m_pWrittenMark || item->m_pWrittenMark->isHidden());
    EXPECT_EQ(ImagesOf(device), before);
}

namespace {

const auto kMakeOstra = [](const QString& folder, int com) -> std::unique_ptr<devsim::Simulator> {
    return std::make_unique<devsim::OstraDevice>(folder, com);
};
const auto kMakeRundel = [](const QString& folder, int com) -> std::unique_ptr<devsim::Simulator> {
    return std::make_unique<devsim::RundelDevice>(folder, com);
};

// A unit of a Regular line carrying this number at low/high, with a value of its own at one
// more address, stored.
std::unique_ptr<devsim::Simulator> UnitCarrying(const std::function<std::unique_ptr<devsim::Simulator>(const QString&, int)>& make,
                                                const QString& folder, int com, unsigned low, std::int32_t number,
                                                unsigned address, unsigned value)
{
    std::unique_ptr<devsim::Simulator> unit = make(folder, com);
    devsim::RegisterMemory& memory = MemoryOf(*unit);
    int lowWord = 0, highWord = 0;
    CDeviceNumberItem::Split(number, &lowWord, &highWord);
    memory.SetU16(low, std::uint16_t(lowWord));
    memory.SetU16(low + 2, std::uint16_t(highWord));
    memory.SetU16(address, std::uint16_t(value));
    memory.Preset(0, memory.Read(0, 0x200));
    return unit;
}

// Whether a Regular value write (command 1) to this address was sent since the requests were reset.
bool Wrote(const devsim::Simulator& device, unsigned address)
{
    for (const devsim::Bytes& request : device.Requests())
        if (request.size() >= 4 && request[1] == 1 && (unsigned(request[2]) << 8 | request[3]) == address)
            return true;
    return false;
}

// The number a Regular unit stores at low and low + 2.
unsigned StoredNumber(devsim::Simulator& device, unsigned low)
{
    return unsigned(MemoryOf(device).StoredU16(low)) | unsigned(MemoryOf(device).StoredU16(low + 2)) << 16;
}

// The write goes in and is answered; its put-back never is.
void PutBackUnanswered(devsim::Simulator& device, devsim::Simulator::RequestName write)
{
    device.InjectFaultAt(write, Fault::None, 1);
    device.InjectFaultAt(write, Fault::Silence, -1);
}

// A unit moved: it leaves its port and answers on another (its images kept).
void Move(std::unique_ptr<devsim::Simulator>& unit,
          const std::function<std::unique_ptr<devsim::Simulator>(const QString&, int)>& make, const QString& folder,
          int com)
{
    const Images images = ImagesOf(*unit);
    unit.reset();
    unit = Rebuilt(make, images, folder, com);
}

const char* const kFactoryAndTest[] = {"Factory", "Test"};
const char* const kEveryRelease[] = {"Factory", "Test", "User"};

}  // namespace

// An owing Ostra unit A known by its own number (1234567); its download wrote the fixed number's
// words and put them back confirmed. A unit B carrying the fixed number is ruled out by it and
// starts without a box on either port, getting nothing; A, started again, is asked about (a
// number never puts values back by itself) and "put them back" ends it as before.
TEST(HeldValuesByNumber, ANumberPutBackConfirmedRulesTheOthersOut)
{
    const SleepShortened quick;
    for (const char* release : {"User", "Factory", "Test"}) {
        SCOPED_TRACE(release);
        Session s{QString::fromLatin1(release)};
        const QString folder = s.f.shell.installation.PortsFolder();
        std::unique_ptr<devsim::Simulator> a = kMakeOstra(folder, kCom);
        std::unique_ptr<devsim::Simulator> b = UnitCarrying(kMakeOstra, folder, kOtherCom, 274, kOstraFixedNumber,
                                                            kOstraOutHigh, 17000);
        const Images bImages = ImagesOf(*b);
        ASSERT_TRUE(s.f.shell.Start());
        ASSERT_TRUE(s.Start("Ostra-R")) << s.f.shell.boxes.Last().text.toStdString();
        s.Uploaded();
        const Images before = ImagesOf(*a);
        a->ResetRequests();
        kOstraDebt.fail(s, *a);
        EXPECT_TRUE(Wrote(*a, 274) && Wrote(*a, 276));
        a->ClearFaults();

        s.f.shell.boxes.Clear();
        EXPECT_TRUE(s.Start("Ostra-R", kOtherCom)) << s.f.shell.boxes.Last().text.toStdString();
        EXPECT_EQ(Questions(s.f.shell.boxes), 0u);
        EXPECT_EQ(ImagesOf(*b), bImages);
        EXPECT_TRUE(DeviceHeldValues().HoldsElsewhere());

        // B on A's port.
        Move(a, kMakeOstra, folder, kOtherCom + 1);
        Move(b, kMakeOstra, folder, kCom);
        s.f.shell.boxes.Clear();
        EXPECT_TRUE(s.Start("Ostra-R", kCom)) << s.f.shell.boxes.Last().text.toStdString();
        EXPECT_EQ(Questions(s.f.shell.boxes), 0u);
        EXPECT_EQ(ImagesOf(*b), bImages);
        EXPECT_TRUE(DeviceHeldValues().HoldsElsewhere());

        b.reset();
        Move(a, kMakeOstra, folder, kCom);
        s.f.shell.boxes.Clear();
        s.f.shell.boxes.Answer(kPutBackNow);
        EXPECT_TRUE(s.Start("Ostra-R", kCom)) << s.f.shell.boxes.Last().text.toStdString();
        EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
        EXPECT_EQ(ImagesOf(*a), before);
        EXPECT_FALSE(DeviceHeldValues().Holds() || DeviceHeldValues().HoldsElsewhere());
        DeviceHeldValues().TakeAll();
    }
}

// The same, but one of A's number words in doubt (its put-back unanswered), or the download's
// store unanswered and unanswered again after the put-back with A switched off and on: the
// fixed number B answers with, or the one A comes up with, may be A's, so each start asks.
// "Start nothing" and "another device" leave both units as they were; "put them back" ends A
// as before its failure.
TEST(HeldValuesByNumber, ANumberInDoubtIsAsked)
{
    enum class Doubt { HighWordNotBack, StoreUnanswered };
    const SleepShortened quick;
    for (const char* release : kFactoryAndTest) {
        for (const Doubt doubt : {Doubt::HighWordNotBack, Doubt::StoreUnanswered}) {
            SCOPED_TRACE(std::string(release) + (doubt == Doubt::HighWordNotBack ? ", word not back" : ", store"));
            Session s{QString::fromLatin1(release)};
            const QString folder = s.f.shell.installation.PortsFolder();
            std::unique_ptr<devsim::Simulator> a = kMakeOstra(folder, kCom);
            std::unique_ptr<devsim::Simulator> b =
                UnitCarrying(kMakeOstra, folder, kOtherCom, 274, kOstraFixedNumber, kOstraOutHigh, 17000);
            const Images bImages = ImagesOf(*b);
            ASSERT_TRUE(s.f.shell.Start());
            ASSERT_TRUE(s.Start("Ostra-R")) << s.f.shell.boxes.Last().text.toStdString();
            s.Uploaded();
            const Images before = ImagesOf(*a);
            if (doubt == Doubt::HighWordNotBack) {
                PutBackUnanswered(*a, {1, 276});
                kOstraDebt.fail(s, *a);
            } else {
                // Carried out unanswered, then never answered nor carried out again.
                RetypeLine(FindShownPage<ConfigOstraOutputDlg>(s.f.Dlg().Config())->m_OutHigh.m_pEdit,
                           QStringLiteral("19.000"));
                a->InjectFaultAt({13, 511}, Fault::ReplyLost, 1);
                a->InjectFaultAt({13, 511}, Fault::Silence, -1);
                s.FailedDownload();
                ASSERT_EQ(StoredNumber(*a, 274), unsigned(kOstraFixedNumber));
                // Switched off and on: it comes up with what it stored.
                MemoryOf(*a).Write(0, ImagesOf(*a).second);
            }
            a->ClearFaults();
            const Images aImages = ImagesOf(*a);

            for (const MbAnswer answer : {kStartNothing, kAnotherDevice}) {
                s.f.shell.boxes.Clear();
                s.f.shell.boxes.Answer(answer);
                s.Start("Ostra-R", kOtherCom);
                EXPECT_EQ(Questions(s.f.shell.boxes), 1u) << int(answer);
                EXPECT_EQ(ImagesOf(*b), bImages);
                EXPECT_EQ(ImagesOf(*a), aImages);
                EXPECT_EQ(HeldLines(DeviceHeldValues()).size(), 1);
            }
            if (doubt == Doubt::HighWordNotBack && !s.f.shell.boxes.Boxes().empty()) {
                const RecordedBox question = s.f.shell.boxes.Boxes().front();
                EXPECT_TRUE(question.text.contains(LoadLangString(IDS_WHOSE_NUMBER_READ).arg(kOstraFixedNumber) +
                                                   QStringLiteral(" ") + LoadLangString(IDS_WHOSE_NUMBER_SHARED)))
                    << question.text.toStdString();
                // Its one number, the mix its words may hold, and what the download wrote.
                EXPECT_TRUE(question.text.contains(QStringLiteral("1234567 / 5297799 / 5290386")))
                    << question.text.toStdString();
            }

            s.f.shell.boxes.Clear();
            s.f.shell.boxes.Answer(kPutBackNow);
            EXPECT_TRUE(s.Start("Ostra-R", kCom)) << s.f.shell.boxes.Last().text.toStdString();
            EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
            EXPECT_EQ(ImagesOf(*a), before);
            EXPECT_EQ(ImagesOf(*b), bImages);
            EXPECT_FALSE(DeviceHeldValues().Holds() || DeviceHeldValues().HoldsElsewhere());
            DeviceHeldValues().TakeAll();
        }
    }
}

// Units downloaded once in these releases carry the fixed number, which tells none apart: an
// owing one is asked about whenever a device answering with it starts, and two owing at once
// are never one unit: one box each.
TEST(HeldValuesByNumber, TheFixedNumberTellsNoUnitApart)
{
    const SleepShortened quick;
    for (const char* release : kFactoryAndTest) {
        SCOPED_TRACE(release);
        Session s{QString::fromLatin1(release)};
        const QString folder = s.f.shell.installation.PortsFolder();
        std::unique_ptr<devsim::Simulator> a1 = kMakeOstra(folder, kCom);
        std::unique_ptr<devsim::Simulator> a2 =
            UnitCarrying(kMakeOstra, folder, kOtherCom, 274, 7777777, kOstraOutHigh, 18000);
        ASSERT_TRUE(s.f.shell.Start());
        Images before[2];
        int n = 0;
        for (auto [unit, com] : {std::pair{a1.get(), kCom}, std::pair{a2.get(), kOtherCom}}) {
            s.f.shell.boxes.Clear();
            // The first owing unit is known by the fixed number: the second's own number is not it.
            ASSERT_TRUE(s.Start("Ostra-R", com)) << s.f.shell.boxes.Last().text.toStdString();
            EXPECT_EQ(Questions(s.f.shell.boxes), 0u);
            ConfigDlg& tab = s.Uploaded();
            tab.DownloadButton()->click();
            ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106));
            ASSERT_EQ(StoredNumber(*unit, 274), unsigned(kOstraFixedNumber));
            before[n++] = ImagesOf(*unit);
            kOstraDebt.fail(s, *unit);
            unit->ClearFaults();
        }
        const Images a2Failed = ImagesOf(*a2);

        // A third unit carrying the fixed number, on the first one's port: one box per owing
        // unit, and it gets nothing.
        Move(a1, kMakeOstra, folder, kOtherCom + 1);
        std::unique_ptr<devsim::Simulator> b =
            UnitCarrying(kMakeOstra, folder, kCom, 274, kOstraFixedNumber, kOstraOutHigh, 17000);
        const Images bImages = ImagesOf(*b);
        s.f.shell.boxes.Clear();
        s.f.shell.boxes.Answer(kAnotherDevice);
        s.f.shell.boxes.Answer(kAnotherDevice);
        EXPECT_TRUE(s.Start("Ostra-R", kCom)) << s.f.shell.boxes.Last().text.toStdString();
        EXPECT_EQ(Questions(s.f.shell.boxes), 2u);
        EXPECT_EQ(ImagesOf(*b), bImages);
        EXPECT_EQ(HeldLines(DeviceHeldValues()).size(), 2);
        b.reset();
        Move(a1, kMakeOstra, folder, kCom);

        // Each owing unit, asked about first: its own go back, and the device is identified, so
        // the other's stay without a box.
        s.f.shell.boxes.Clear();
        s.f.shell.boxes.Answer(kPutBackNow);
        EXPECT_TRUE(s.Start("Ostra-R", kCom)) << s.f.shell.boxes.Last().text.toStdString();
        EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
        EXPECT_EQ(ImagesOf(*a1), before[0]);
        EXPECT_EQ(ImagesOf(*a2), a2Failed);
        s.f.shell.boxes.Clear();
        s.f.shell.boxes.Answer(kPutBackNow);
        EXPECT_TRUE(s.Start("Ostra-R", kOtherCom)) << s.f.shell.boxes.Last().text.toStdString();
        EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
        EXPECT_EQ(ImagesOf(*a2), before[1]);
        EXPECT_EQ(ImagesOf(*a1), before[0]);
        EXPECT_FALSE(DeviceHeldValues().Holds() || DeviceHeldValues().HoldsElsewhere());
        DeviceHeldValues().TakeAll();
    }
}

// A unit downloaded once in these releases, so known only by the fixed number, whose
// calibration Save failed with a point held: another downloaded unit, on the owing unit's port
// or on another, brings the box with the labelled buttons, and "another device" leaves the
// old point out of it. The owing unit, said to be the one, ends as before its failure.
TEST(HeldValuesByNumber, AFailedCalibrationSaveIsAskedAboutNotPutIntoAnotherUnit)
{
    constexpr unsigned kOutLowPoint = 320;  // Ostra-R's 4 mA calibration point
    const SleepShortened quick;
    for (const char* release : kFactoryAndTest) {
        for (const int otherCom : {kCom, kOtherCom}) {
            SCOPED_TRACE(std::string(release) + ", the other unit on COM" + std::to_string(otherCom));
            Session s{QString::fromLatin1(release)};
            const QString folder = s.f.shell.installation.PortsFolder();
            std::unique_ptr<devsim::Simulator> a = UnitCarrying(kMakeOstra, folder, kCom, 274, 1234567, kOutLowPoint, 4005);
            std::unique_ptr<devsim::Simulator> b =
                UnitCarrying(kMakeOstra, folder, kOtherCom, 274, kOstraFixedNumber, kOutLowPoint, 3990);
            const Images bImages = ImagesOf(*b);
            ASSERT_TRUE(s.f.shell.Start());
            ASSERT_TRUE(s.Start("Ostra-R")) << s.f.shell.boxes.Last().text.toStdString();
            ConfigDlg& tab = s.Uploaded();
            tab.DownloadButton()->click();
            ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106));
            ASSERT_EQ(StoredNumber(*a, 274), unsigned(kOstraFixedNumber));
            const Images before = ImagesOf(*a);

            ASSERT_TRUE(s.f.shell.ClickTabOf(&s.f.Dlg().Setting()));
            auto* page = dynamic_cast<SettingOstraCalibrateDlg*>(s.f.Dlg().Setting().CurrentPage());
            ASSERT_NE(page, nullptr);
            page->m_Cali4mACH1.m_pEdit->setText(QStringLiteral("4.010"));
            page->SelectSetPoints(page->m_pSetPoints, false);
            page->m_Cali4mACH1.m_pSelectBox->setChecked(true);
            page->m_Cali4mACH1.EnableItemControls(true);
            TakenThenSilent(*a, {1, kOutLowPoint}, 3);
            page->m_pSave->click();
            ASSERT_TRUE(DeviceHeldValues().Holds());
            a->ClearFaults();
            const Images failed = ImagesOf(*a);
            ASSERT_EQ(MemoryOf(*a).U16(kOutLowPoint), 4010);
            ASSERT_EQ(failed.second, before.second);

            if (otherCom == kCom) {
                Move(a, kMakeOstra, folder, kOtherCom + 1);
                Move(b, kMakeOstra, folder, kCom);
            }
            s.f.shell.boxes.Clear();
            s.f.shell.boxes.Answer(kAnotherDevice);
            EXPECT_TRUE(s.Start("Ostra-R", otherCom)) << s.f.shell.boxes.Last().text.toStdString();
            EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
            const RecordedBox question = s.f.shell.boxes.Boxes().empty() ? RecordedBox{} : s.f.shell.boxes.Boxes().front();
            EXPECT_EQ(question.ButtonTexts(), QuestionButtons(true));
            EXPECT_TRUE(question.text.contains(LoadLangString(IDS_WHOSE_NUMBER_READ).arg(kOstraFixedNumber) +
                                               QStringLiteral(" ") + LoadLangString(IDS_WHOSE_NUMBER_SHARED)))
                << question.text.toStdString();
            EXPECT_EQ(ImagesOf(*b), bImages);
            EXPECT_EQ(ImagesOf(*a), failed);
            EXPECT_EQ(HeldLines(DeviceHeldValues()).size(), 1);

            if (otherCom == kCom) {
                b.reset();
                Move(a, kMakeOstra, folder, kCom);
            }
            s.f.shell.boxes.Clear();
            s.f.shell.boxes.Answer(kPutBackNow);
            EXPECT_TRUE(s.Start("Ostra-R", kCom)) << s.f.shell.boxes.Last().text.toStdString();
            EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
            EXPECT_EQ(ImagesOf(*a), before);
            if (b) {
                EXPECT_EQ(ImagesOf(*b), bImages);
            }
            EXPECT_FALSE(DeviceHeldValues().Holds() || DeviceHeldValues().HoldsElsewhere());
            DeviceHeldValues().TakeAll();
        }
    }
}

// Two owing units with numbers of their own, both download failures that wrote the fixed
// number: started in either order, on their ports or swapped, each start asks about the one
// unit its number does not rule out, "put them back" ends it as before its failure, and
// nothing is merged.
TEST(HeldValuesByNumber, UnitsWithNumbersOfTheirOwnAreNeverMerged)
{
    const SleepShortened quick;
    for (const char* release : kFactoryAndTest) {
        for (const bool otherFirst : {false, true}) {
            for (const bool swapped : {false, true}) {
                SCOPED_TRACE(std::string(release) + (otherFirst ? ", 7777777 first" : ", 1234567 first") +
                             (swapped ? ", ports swapped" : ""));
                Session s{QString::fromLatin1(release)};
                const QString folder = s.f.shell.installation.PortsFolder();
                std::unique_ptr<devsim::Simulator> units[2] = {
                    kMakeOstra(folder, kCom), UnitCarrying(kMakeOstra, folder, kOtherCom, 274, 7777777, kOstraOutHigh, 18000)};
                ASSERT_TRUE(s.f.shell.Start());
                Images before[2];
                for (int i = 0; i < 2; ++i) {
                    ASSERT_TRUE(s.Start("Ostra-R", i == 0 ? kCom : kOtherCom)) << s.f.shell.boxes.Last().text.toStdString();
                    s.Uploaded();
                    before[i] = ImagesOf(*units[i]);
                    kOstraDebt.fail(s, *units[i]);
                    units[i]->ClearFaults();
                }
                if (swapped) {
                    Move(units[0], kMakeOstra, folder, kOtherCom + 1);
                    Move(units[1], kMakeOstra, folder, kCom);
                    Move(units[0], kMakeOstra, folder, kOtherCom);
                }
                for (const int i : {otherFirst ? 1 : 0, otherFirst ? 0 : 1}) {
                    const int com = (i == 0) != swapped ? kCom : kOtherCom;
                    s.f.shell.boxes.Clear();
                    s.f.shell.boxes.Answer(kPutBackNow);
                    EXPECT_TRUE(s.Start("Ostra-R", com)) << s.f.shell.boxes.Last().text.toStdString();
                    EXPECT_EQ(Questions(s.f.shell.boxes), 1u) << i;
                    EXPECT_EQ(ImagesOf(*units[i]), before[i]) << i;
                }
                EXPECT_EQ(ImagesOf(*units[0]), before[0]);
                EXPECT_FALSE(DeviceHeldValues().Holds() || DeviceHeldValues().HoldsElsewhere());
                DeviceHeldValues().TakeAll();
            }
        }
    }
}

// Rundel: a download that typed the number 2222 failed. Another unit carrying 2222 starts
// without a box when both number words went back confirmed (2222 rules the owing unit out), and
// with one when a word is in doubt; "another device" leaves it as it was. The owing unit's own
// start asks, and "put them back" ends it as before.
TEST(HeldValuesByNumber, ATypedRundelNumberRulesOutOnlyWhenItWentBack)
{
    const SleepShortened quick;
    for (const char* release : kFactoryAndTest) {
        for (const bool lowInDoubt : {false, true}) {
            SCOPED_TRACE(std::string(release) + (lowInDoubt ? ", low word in doubt" : ", both words back"));
            Session s{QString::fromLatin1(release)};
            const QString folder = s.f.shell.installation.PortsFolder();
            std::unique_ptr<devsim::Simulator> r1 = kMakeRundel(folder, kCom);
            std::unique_ptr<devsim::Simulator> other = UnitCarrying(kMakeRundel, folder, kOtherCom, 2, 2222, 6, 15000);
            const Images its = ImagesOf(*other);
            ASSERT_TRUE(s.f.shell.Start());
            ASSERT_TRUE(s.Start("Rundel-1")) << s.f.shell.boxes.Last().text.toStdString();
            ConfigDlg& tab = s.Uploaded();
            const Images before = ImagesOf(*r1);
            RetypeLine(FindShownPage<ConfigRundelDevInfoDlg>(tab)->m_DevID.m_pEdit, QStringLiteral("2222"));
            RetypeLine(FindShownPage<ConfigRundelOutputDlg>(tab)->m_OutBreak.m_pEdit, QStringLiteral("9.000"));
            if (lowInDoubt)
                PutBackUnanswered(*r1, {1, 2});
            TakenThenSilent(*r1, {1, 6}, 3);
            r1->ResetRequests();
            s.FailedDownload();
            EXPECT_TRUE(Wrote(*r1, 2) && Wrote(*r1, 4));
            r1->ClearFaults();
            const Images failed = ImagesOf(*r1);

            s.f.shell.boxes.Clear();
            if (lowInDoubt)
                s.f.shell.boxes.Answer(kAnotherDevice);
            EXPECT_TRUE(s.Start("Rundel-1", kOtherCom)) << s.f.shell.boxes.Last().text.toStdString();
            EXPECT_EQ(Questions(s.f.shell.boxes), lowInDoubt ? 1u : 0u);
            EXPECT_EQ(ImagesOf(*other), its);
            EXPECT_EQ(ImagesOf(*r1), failed);
            EXPECT_TRUE(DeviceHeldValues().HoldsElsewhere());

            s.f.shell.boxes.Clear();
            s.f.shell.boxes.Answer(kPutBackNow);
            EXPECT_TRUE(s.Start("Rundel-1", kCom)) << s.f.shell.boxes.Last().text.toStdString();
            EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
            EXPECT_EQ(ImagesOf(*r1), before);
            EXPECT_FALSE(DeviceHeldValues().Holds() || DeviceHeldValues().HoldsElsewhere());
            DeviceHeldValues().TakeAll();
        }
    }
}

// The question shown for real: Return or Escape as it opens starts nothing (nothing more is
// sent, the unit still owes); its buttons say their answers; the text says the number read
// got no answer and still offers the put-back.
TEST(HeldValuesByNumber, TheQuestionIsSafeAtTheKeyboard)
{
    const SleepShortened quick;
    Session s;
    const QString folder = s.f.shell.installation.PortsFolder();
    std::unique_ptr<devsim::Simulator> a = kMakeOstra(folder, kCom);
    ASSERT_TRUE(s.f.shell.Start());
    ASSERT_TRUE(s.Start("Ostra-R")) << s.f.shell.boxes.Last().text.toStdString();
    s.Uploaded();
    kOstraDebt.fail(s, *a);
    a->ClearFaults();
    const Images failed = ImagesOf(*a);
    a->InjectFaultAt({2, 274}, Fault::Silence, -1);

    // Through the recorder: the labelled buttons and the text.
    s.f.shell.boxes.Clear();
    s.f.shell.boxes.Answer(kStartNothing);
    s.Start("Ostra-R");
    ASSERT_EQ(Questions(s.f.shell.boxes), 1u);
    const RecordedBox question = s.f.shell.boxes.Boxes().front();
    EXPECT_EQ(question.ButtonTexts(), QuestionButtons(true));
    EXPECT_EQ(question.labels.safe, kStartNothing);
    EXPECT_TRUE(question.text.contains(LoadLangString(IDS_WHOSE_NUMBER_UNANSWERED))) << question.text.toStdString();

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Escape");
        std::vector<QString> shown;
        int boxes = 0;
        QPointer<QMessageBox> last;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == last)
                return;
            last = box;
            if (++boxes == 1)
                for (QAbstractButton* button : box->buttons())
                    shown.push_back(button->text());
            // As the keyboard would: to the widget with the focus.
            QWidget* target = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(target, key);
        });
        poll.start(10);
        const MessageBoxHandler recorder = SetMessageBoxHandler(nullptr);
        a->ResetRequests();
        s.Start("Ostra-R");
        SetMessageBoxHandler(recorder);
        poll.stop();
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(shown.size(), 4u);
        // Nothing but the number's read was sent: no put-back, no identity check.
        for (const devsim::Bytes& request : a->Requests())
            EXPECT_EQ(request.size() >= 2 ? request[1] : 0, 2);
        EXPECT_EQ(ImagesOf(*a), failed);
        EXPECT_EQ(HeldLines(DeviceHeldValues()).size(), 1);
    }
    DeviceHeldValues().TakeAll();
}

// ---- What a start reads, files and resumes: the cases the simulators' images judge ----

namespace {

constexpr unsigned kOstraOutLow = 394;

// The unit switched off and on: its working image is what it stored.
void SwitchedOffAndOn(devsim::Simulator& device)
{
    device.ClearFaults();
    MemoryOf(device).Write(0, ImagesOf(device).second);
}

// The box whose text holds this unit's line, among the start's questions.
bool AskedAbout(const MessageBoxRecorder& boxes, std::size_t question, const QString& line)
{
    std::size_t n = 0;
    for (const RecordedBox& box : boxes.Boxes())
        if (box.buttons == MbButtons::Labelled && n++ == question)
            return box.text.contains(line);
    return false;
}

}  // namespace

// Rundel: unit A (2222) owes after a failed download whose number words went back confirmed;
// unit B's download typed 2222 and failed with its number words' put-backs unanswered, so B
// answers 2222. B's start asks about each unit in a box of its own, nothing goes back before
// an answer, and the technician's answers decide: A's values stay with A, B's go back into B.
TEST(HeldValuesCases, ANumberAnotherOwingUnitMayCarryPutsNothingBack)
{
    const SleepShortened quick;
    Session s{QStringLiteral("Test")};
    const QString folder = s.f.shell.installation.PortsFolder();
    std::unique_ptr<devsim::Simulator> a = UnitCarrying(kMakeRundel, folder, kOtherCom, 2, 2222, 6, 15000);
    std::unique_ptr<devsim::Simulator> b = UnitCarrying(kMakeRundel, folder, kCom, 2, 7777, 6, 16000);
    ASSERT_TRUE(s.f.shell.Start());
    ASSERT_TRUE(s.Start("Rundel-1", kOtherCom)) << s.f.shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = s.Uploaded();
    const Images aBefore = ImagesOf(*a);
    RetypeLine(FindShownPage<ConfigRundelOutputDlg>(tab)->m_OutBreak.m_pEdit, QStringLiteral("10.000"));
    TakenThenSilent(*a, {1, 6}, 3);
    s.FailedDownload();
    a->ClearFaults();
    const Images aFailed = ImagesOf(*a);

    s.f.shell.boxes.Clear();
    ASSERT_TRUE(s.Start("Rundel-1", kCom)) << s.f.shell.boxes.Last().text.toStdString();
    ASSERT_EQ(Questions(s.f.shell.boxes), 0u);
    s.Uploaded();
    const Images bBefore = ImagesOf(*b);
    RetypeLine(FindShownPage<ConfigRundelDevInfoDlg>(tab)->m_DevID.m_pEdit, QStringLiteral("2222"));
    RetypeLine(FindShownPage<ConfigRundelOutputDlg>(tab)->m_OutBreak.m_pEdit, QStringLiteral("9.000"));
    PutBackUnanswered(*b, {1, 2});
    PutBackUnanswered(*b, {1, 4});
    TakenThenSilent(*b, {1, 6}, 3);
    s.FailedDownload();
    b->ClearFaults();
    ASSERT_EQ(StoredNumber(*b, 2), 7777u);
    ASSERT_EQ(unsigned(MemoryOf(*b).U16(2)) | unsigned(MemoryOf(*b).U16(4)) << 16, 2222u);
    const QStringList lines = HeldLines(DeviceHeldValues());
    ASSERT_EQ(lines.size(), 2);  // B, the started unit, first

    s.f.shell.boxes.Clear();
    s.f.shell.boxes.Answer(kAnotherDevice);
    s.f.shell.boxes.Answer(kPutBackNow);
    EXPECT_TRUE(s.Start("Rundel-1", kCom)) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(Questions(s.f.shell.boxes), 2u);
    EXPECT_TRUE(AskedAbout(s.f.shell.boxes, 0, lines[1]));
    EXPECT_TRUE(AskedAbout(s.f.shell.boxes, 1, lines[0]));
    EXPECT_EQ(ImagesOf(*b), bBefore);
    EXPECT_EQ(ImagesOf(*a), aFailed);
    EXPECT_EQ(HeldLines(DeviceHeldValues()), QStringList{lines[1]});

    s.f.shell.boxes.Clear();
    s.f.shell.boxes.Answer(kPutBackNow);
    EXPECT_TRUE(s.Start("Rundel-1", kOtherCom)) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
    EXPECT_EQ(ImagesOf(*a), aBefore);
    EXPECT_EQ(ImagesOf(*b), bBefore);
    EXPECT_FALSE(DeviceHeldValues().HoldsAny());
    DeviceHeldValues().TakeAll();
}

// A failure with a number word in doubt, "put them back" at the unit's own start: the unit is
// known by the number it carries after the put-back, so its next failure is filed under that
// number, and its next start (which reads it) asks instead of taking it for another unit whose
// identity check would store what it owes.
TEST(HeldValuesCases, AfterAPutBackAtTheStartTheUnitIsKnownByItsNumberAgain)
{
    const struct
    {
        const char* release;
        const char* model;
    } rows[] = {{"Factory", "Ostra-R"}, {"Test", "Ostra-R"}, {"Factory", "Rundel-1"}, {"Test", "Rundel-1"}};
    const SleepShortened quick;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.release) + ", " + row.model);
        const bool ostra = std::string(row.model) == "Ostra-R";
        Session s{QString::fromLatin1(row.release)};
        const QString folder = s.f.shell.installation.PortsFolder();
        std::unique_ptr<devsim::Simulator> a = (ostra ? kMakeOstra : kMakeRundel)(folder, kCom);
        ASSERT_TRUE(s.f.shell.Start());
        ASSERT_TRUE(s.Start(row.model)) << s.f.shell.boxes.Last().text.toStdString();
        ConfigDlg& tab = s.Uploaded();
        const Images before = ImagesOf(*a);
        const auto fail = [&](bool numberInDoubt) {
            if (ostra) {
                if (numberInDoubt)
                    PutBackUnanswered(*a, {1, 276});
                kOstraDebt.fail(s, *a);
            } else {
                if (numberInDoubt) {
                    RetypeLine(FindShownPage<ConfigRundelDevInfoDlg>(tab)->m_DevID.m_pEdit, QStringLiteral("2222"));
                    PutBackUnanswered(*a, {1, 2});
                }
                RetypeLine(FindShownPage<ConfigRundelOutputDlg>(tab)->m_OutBreak.m_pEdit, QStringLiteral("9.000"));
                TakenThenSilent(*a, {1, 6}, 3);
                s.FailedDownload();
            }
            a->ClearFaults();
        };
        fail(true);
        for (int start = 0; start < 2; ++start) {
            s.f.shell.boxes.Clear();
            s.f.shell.boxes.Answer(kPutBackNow);
            EXPECT_TRUE(s.Start(row.model)) << s.f.shell.boxes.Last().text.toStdString();
            EXPECT_EQ(Questions(s.f.shell.boxes), 1u) << start;
            EXPECT_EQ(ImagesOf(*a), before) << start;
            EXPECT_FALSE(DeviceHeldValues().HoldsAny());
            if (start == 0) {
                s.Uploaded();
                if (!ostra)
                    RetypeLine(FindShownPage<ConfigRundelDevInfoDlg>(tab)->m_DevID.m_pEdit, QStringLiteral("1234567"));
                fail(false);
            }
        }
        DeviceHeldValues().TakeAll();
    }
}

// A owes on the session's port; B is put there instead. A start that reads B's number (which
// rules A out) and does not go on (its identity check fails, or the one box, about a third
// owing unit, is answered "start nothing") does not make A the session's unit again: the next
// Upload puts nothing of A's into B, and A keeps what it owes.
TEST(HeldValuesCases, AStartThatDoesNotGoOnGivesNoDebtToADeviceItRuledOut)
{
    enum class Way { CheckFails, StartNothing };
    const SleepShortened quick;
    for (const char* release : kFactoryAndTest) {
        for (const Way way : {Way::CheckFails, Way::StartNothing}) {
            SCOPED_TRACE(std::string(release) + (way == Way::CheckFails ? ", identity check fails" : ", start nothing"));
            Session s{QString::fromLatin1(release)};
            const QString folder = s.f.shell.installation.PortsFolder();
            std::unique_ptr<devsim::Simulator> a = kMakeOstra(folder, kCom);
            std::unique_ptr<devsim::Simulator> c =
                UnitCarrying(kMakeOstra, folder, kOtherCom, 274, kOstraFixedNumber, kOstraOutHigh, 18000);
            ASSERT_TRUE(s.f.shell.Start());
            if (way == Way::StartNothing) {
                // A third unit, known only by the fixed number, owes first.
                ASSERT_TRUE(s.Start("Ostra-R", kOtherCom)) << s.f.shell.boxes.Last().text.toStdString();
                s.Uploaded();
                kOstraDebt.fail(s, *c);
                c->ClearFaults();
            }
            s.f.shell.boxes.Clear();
            ASSERT_TRUE(s.Start("Ostra-R", kCom)) << s.f.shell.boxes.Last().text.toStdString();
            ASSERT_EQ(Questions(s.f.shell.boxes), 0u);
            s.Uploaded();
            const Images aBefore = ImagesOf(*a);
            kOstraDebt.fail(s, *a);
            a->ClearFaults();
            const Images aFailed = ImagesOf(*a);

            // A unplugged, B on the session's port.
            Move(a, kMakeOstra, folder, kOtherCom + 1);
            std::unique_ptr<devsim::Simulator> b = UnitCarrying(
                kMakeOstra, folder, kCom, 274, way == Way::CheckFails ? 7777777 : kOstraFixedNumber, kOstraOutHigh, 17000);
            const Images bImages = ImagesOf(*b);
            s.f.shell.boxes.Clear();
            if (way == Way::CheckFails)
                b->InjectFaultAt({13, 511}, Fault::ReplyLost, 10);
            else
                s.f.shell.boxes.Answer(kStartNothing);
            s.Start("Ostra-R", kCom);
            b->ClearFaults();
            EXPECT_EQ(Questions(s.f.shell.boxes), way == Way::CheckFails ? 0u : 1u);
            if (way == Way::CheckFails) {
                EXPECT_TRUE(s.f.shell.boxes.Last().text == LoadLangString(3030)) << s.f.shell.boxes.Last().text.toStdString();
            }
            ASSERT_TRUE(g_Session.running && g_Session.port == kCom);

            s.f.shell.boxes.Clear();
            s.Uploaded();
            EXPECT_EQ(ImagesOf(*b), bImages);
            EXPECT_EQ(HeldLines(DeviceHeldValues()).size(), way == Way::CheckFails ? 1 : 2);

            // A back on its port: asked about, and put back.
            b.reset();
            Move(a, kMakeOstra, folder, kCom);
            ASSERT_EQ(ImagesOf(*a), aFailed);
            s.f.shell.boxes.Clear();
            s.f.shell.boxes.Answer(kPutBackNow);
            EXPECT_TRUE(s.Start("Ostra-R", kCom)) << s.f.shell.boxes.Last().text.toStdString();
            EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
            EXPECT_EQ(ImagesOf(*a), aBefore);
            DeviceHeldValues().TakeAll();
        }
    }
}

// Ostra: OutHigh and OutLow downloaded, the store carried out but unanswered (and unanswered
// again), OutLow's put-back unanswered. The store may have kept both: both stay owed with the
// store, the failure says so, and, the unit switched off and on, its start's box (which does not
// advise forgetting them) or the closing puts both back and stores them.
TEST(HeldValuesCases, AStoreThatMayHaveGoneInKeepsEverythingItMayHaveKeptOwed)
{
    enum class Then { Start, Close };
    const struct
    {
        const char* release;
        Then then;
    } rows[] = {{"User", Then::Start}, {"Factory", Then::Start}, {"Factory", Then::Close}};
    const SleepShortened quick;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.release) + (row.then == Then::Start ? ", start" : ", close"));
        Session s{QString::fromLatin1(row.release)};
        const QString folder = s.f.shell.installation.PortsFolder();
        std::unique_ptr<devsim::Simulator> a = kMakeOstra(folder, kCom);
        ASSERT_TRUE(s.f.shell.Start());
        ASSERT_TRUE(s.Start("Ostra-R")) << s.f.shell.boxes.Last().text.toStdString();
        ConfigDlg& tab = s.Uploaded();
        const Images before = ImagesOf(*a);
        auto* output = FindShownPage<ConfigOstraOutputDlg>(tab);
        RetypeLine(output->m_OutHigh.m_pEdit, QStringLiteral("19.000"));
        RetypeLine(output->m_OutLow.m_pEdit, QStringLiteral("4.500"));
        a->InjectFaultAt({13, 511}, Fault::ReplyLost, 1);
        a->InjectFaultAt({13, 511}, Fault::Silence, -1);
        PutBackUnanswered(*a, {1, kOstraOutLow});
        s.f.shell.boxes.Clear();
        s.FailedDownload();
        EXPECT_EQ(MemoryOf(*a).StoredU16(kOstraOutHigh), 19000);
        EXPECT_TRUE(s.f.shell.boxes.Last().text.contains(LoadLangString(IDS_STORE_MAY_HAVE_KEPT)))
            << s.f.shell.boxes.Last().text.toStdString();
        const QStringList lines = HeldLines(DeviceHeldValues());
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains(QStringLiteral("20.000 mA"))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("4.000 mA"))) << lines[0].toStdString();
        SwitchedOffAndOn(*a);

        s.f.shell.boxes.Clear();
        if (row.then == Then::Start) {
            // The number the store that went in kept: in "Factory", the fixed one.
            const unsigned number = StoredNumber(*a, 274);
            QString read = LoadLangString(IDS_WHOSE_NUMBER_READ).arg(number);
            if (number == unsigned(kOstraFixedNumber))
                read += QStringLiteral(" ") + LoadLangString(IDS_WHOSE_NUMBER_SHARED);
            s.f.shell.boxes.Answer(kPutBackNow);
            EXPECT_TRUE(s.Start("Ostra-R")) << s.f.shell.boxes.Last().text.toStdString();
            ASSERT_EQ(Questions(s.f.shell.boxes), 1u);
            EXPECT_EQ(s.f.shell.boxes.Boxes().front().text.toStdString(),
                      LoadLangString(IDS_WHOSE_HELD_STORED).arg(kCom).arg(read, lines[0]).toStdString());
        } else {
            // The closing's box offers no forgetting; put back, the store goes after the values.
            const std::vector<QString> buttons{LoadLangString(IDS_WHOSE_PUT_BACK), LoadLangString(IDS_CLOSING_KEEP)};
            const QString opening = LoadLangString(IDS_CLOSING_HELD_STORED).section(QLatin1Char('%'), 0, 0);
            s.f.shell.boxes.Answer(kPutBackNow);
            s.f.Dlg().close();
            ASSERT_EQ(s.f.shell.boxes.Count(), 1u) << s.f.shell.boxes.Last().text.toStdString();
            EXPECT_EQ(s.f.shell.boxes.Last().ButtonTexts(), buttons);
            EXPECT_TRUE(s.f.shell.boxes.Last().text.startsWith(opening)) << s.f.shell.boxes.Last().text.toStdString();
        }
        EXPECT_EQ(ImagesOf(*a), before);
        EXPECT_FALSE(DeviceHeldValues().HoldsAny());
        DeviceHeldValues().TakeAll();
    }
}

// A held value is named as the device held it: Nimbo's upper range limit in the PV unit the
// device had when the download began (°C), not the °F picked for it; an Ostra device number
// word in doubt as the one number it makes, never its register and raw word, also when the
// unit's number is unknown and the other word was never written.
TEST(HeldValuesCases, HeldValuesAreNamedAsTheDeviceHeldThem)
{
    const SleepShortened quick;
    {
        SCOPED_TRACE("Nimbo-R, picked °F");
        Session s{QStringLiteral("Test")};
        devsim::NimboDevice device(s.f.shell.installation.PortsFolder(), kCom);
        ASSERT_TRUE(s.f.shell.Start());
        ASSERT_TRUE(s.Start("Nimbo-R")) << s.f.shell.boxes.Last().text.toStdString();
        ConfigDlg& tab = s.Uploaded();
        auto* page = FindShownPage<CfgNimboInputInfoDlg>(tab);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->m_TemUpper.UnitText(), QString::fromUtf8("℃"));
        const int fahrenheit = page->m_PvUnit.m_pCombo->findText(QString::fromUtf8("℉"));
        ASSERT_GE(fahrenheit, 0);
        page->m_PvUnit.m_pCombo->setCurrentIndex(fahrenheit);
        emit page->m_PvUnit.m_pCombo->activated(fahrenheit);
        ASSERT_EQ(page->m_TemUpper.UnitText(), QString::fromUtf8("℉"));
        RetypeLine(page->m_TemUpper.m_pEdit, QStringLiteral("150"));
        TakenThenSilent(device, {31, devsim::nimbo::TemUpper}, 5);
        s.FailedDownload();
        const QStringList lines = HeldLines(DeviceHeldValues());
        ASSERT_EQ(lines.size(), 1);
        const QString owed = LoadLangString(3303).trimmed() + QString::fromUtf8(" 100.00 ℃");
        EXPECT_TRUE(lines[0].contains(owed)) << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(QString::fromUtf8("℉"))) << lines[0].toStdString();
        DeviceHeldValues().TakeAll();
    }
    {
        SCOPED_TRACE("Ostra-R, a number word in doubt");
        Session s{QStringLiteral("Test")};
        std::unique_ptr<devsim::Simulator> a = kMakeOstra(s.f.shell.installation.PortsFolder(), kCom);
        ASSERT_TRUE(s.f.shell.Start());
        ASSERT_TRUE(s.Start("Ostra-R")) << s.f.shell.boxes.Last().text.toStdString();
        s.Uploaded();
        PutBackUnanswered(*a, {1, 276});
        kOstraDebt.fail(s, *a);
        const QStringList lines = HeldLines(DeviceHeldValues());
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains(LoadLangString(3154).trimmed() + QStringLiteral(" 1234567"))) << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(QStringLiteral("276 = "))) << lines[0].toStdString();
        DeviceHeldValues().TakeAll();
    }
    {
        // The number unread at the start, and the download failed at the low word: the high word
        // was never written, yet the low one is named by the number the two made before.
        SCOPED_TRACE("Ostra-R, the number unknown, the low word alone in doubt");
        Session s{QStringLiteral("Test")};
        std::unique_ptr<devsim::Simulator> a = kMakeOstra(s.f.shell.installation.PortsFolder(), kCom);
        ASSERT_TRUE(s.f.shell.Start());
        a->InjectFaultAt({2, 274}, Fault::Silence, -1);
        ASSERT_TRUE(s.Start("Ostra-R")) << s.f.shell.boxes.Last().text.toStdString();
        a->ClearFaults();
        ConfigDlg& tab = s.Uploaded();
        RetypeLine(FindShownPage<ConfigOstraDevInfoDlg>(tab)->m_DevID.m_pEdit, QStringLiteral("1200000"));
        TakenThenSilent(*a, {1, 274}, 3);
        s.FailedDownload();
        EXPECT_FALSE(DeviceHeldValues().Unstored().NumberKnown());
        const QStringList lines = HeldLines(DeviceHeldValues());
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains(LoadLangString(3154).trimmed() + QStringLiteral(" 1234567"))) << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(QStringLiteral("274 = "))) << lines[0].toStdString();
        DeviceHeldValues().TakeAll();
    }
}

// A discard the device carried out without answering, never answered again: it stored
// nothing, so the values that went back are owed by no one and no box speaks of a store.
TEST(HeldValuesCases, AnUnconfirmedDiscardStoresNothing)
{
    const SleepShortened quick;
    Session s(QStringLiteral("User"));
    devsim::BrennikDevice device(s.f.shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(s.f.shell.Start());
    ASSERT_TRUE(s.Start("Brennik-R"));
    ConfigDlg& tab = s.Uploaded();
    const Images before = ImagesOf(device);
    RetypeLine(FindShownPage<CfgBrennikOutputInfoDlg>(tab)->m_OutHigh.m_pEdit, QStringLiteral("19.5"));
    device.InjectFaultAt({92, 0}, Fault::ReplyLost, 5);
    device.InjectFaultAt({92, 0}, Fault::Silence, -1);
    s.f.shell.boxes.Clear();
    s.f.shell.boxes.Answer(MbAnswer::No);
    tab.DownloadButton()->click();
    device.ClearFaults();
    EXPECT_FALSE(DeviceHeldValues().HoldsAny());
    EXPECT_EQ(ImagesOf(device), before);
    for (const QString& text : s.f.shell.boxes.Texts())
        EXPECT_FALSE(text.contains(LoadLangString(IDS_STORE_MAY_HAVE_KEPT))) << text.toStdString();
}

namespace {

// The closing box: labelled, the one that names the session's unit.
const RecordedBox* ClosingBox(const MessageBoxRecorder& boxes)
{
    for (const RecordedBox& box : boxes.Boxes())
        if (box.buttons == MbButtons::Labelled)
            return &box;
    return nullptr;
}

// A plain Ostra debt on the session's port: A (1234567) fails a download on COM7.
struct OwingOstra
{
    Session s;
    std::unique_ptr<devsim::Simulator> a;
    Images before, failed;
    QString line;
    explicit OwingOstra(const char* release) : s{QString::fromLatin1(release)}
    {
        a = kMakeOstra(s.f.shell.installation.PortsFolder(), kCom);
        EXPECT_TRUE(s.f.shell.Start());
        EXPECT_TRUE(s.Start("Ostra-R")) << s.f.shell.boxes.Last().text.toStdString();
        s.Uploaded();
        before = ImagesOf(*a);
        kOstraDebt.fail(s, *a);
        a->ClearFaults();
        failed = ImagesOf(*a);
        line = HeldLines(DeviceHeldValues()).value(0);
    }
};

}  // namespace

// The window closes with the session's unit owing, the unit still on its port: a box of its own
// says the window is closing, what the number read gave and the unit with its values; only
// "put them back now" writes anything. Enter, Escape and a box nobody attends keep them (listed,
// lost at exit); "forget them" drops them without a word more.
TEST(HeldValuesAtClosing, TheSessionUnitGoesBackOnlyOnTheTechniciansWord)
{
    enum class Answer { Unattended, Enter, PutBack, Keep, Forget };
    const struct
    {
        const char* release;
        Answer answer;
    } rows[] = {{"Factory", Answer::Unattended}, {"Test", Answer::Enter}, {"Test", Answer::PutBack},
                {"User", Answer::Keep},          {"Factory", Answer::Forget}, {"User", Answer::PutBack}};
    const SleepShortened quick;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.release) + ", answer " + std::to_string(int(row.answer)));
        OwingOstra o(row.release);
        o.s.f.shell.boxes.Clear();
        if (row.answer == Answer::PutBack)
            o.s.f.shell.boxes.Answer(kPutBackNow);
        else if (row.answer == Answer::Keep)
            o.s.f.shell.boxes.Answer(kKeepThem);
        else if (row.answer == Answer::Forget)
            o.s.f.shell.boxes.Answer(kForgetThem);
        std::optional<UnattendedBoxes> nobody;
        if (row.answer == Answer::Unattended)
            nobody.emplace();
        // The texts as shown: the window's end unloads the language.
        const QString number = QString::number(MemoryOf(*o.a).U16(274) | MemoryOf(*o.a).U16(276) << 16);
        const QString asked = LoadLangString(IDS_CLOSING_HELD_VALUES).arg(kCom).arg(LoadLangString(IDS_WHOSE_NUMBER_READ).arg(number), o.line);
        const std::vector<QString> buttons{LoadLangString(IDS_WHOSE_PUT_BACK), LoadLangString(IDS_CLOSING_KEEP), LoadLangString(IDS_WHOSE_FORGET)};
        const QString listing = QStringList({LoadLangString(IDS_SWITCH_OFF_AND_ON), o.line}).join(QStringLiteral("\n"));
        o.s.f.Dlg().close();
        nobody.reset();
        if (row.answer == Answer::Unattended) {
            // Answered and listed without a person: nothing shown here, nothing written.
            EXPECT_EQ(o.s.f.shell.boxes.Count(), 0u);
            EXPECT_EQ(ImagesOf(*o.a), o.failed);
            EXPECT_TRUE(DeviceHeldValues().Holds());
            DeviceHeldValues().TakeAll();
            continue;
        }
        const RecordedBox* box = ClosingBox(o.s.f.shell.boxes);
        ASSERT_NE(box, nullptr) << o.s.f.shell.boxes.Last().text.toStdString();
        EXPECT_EQ(box->text.toStdString(), asked.toStdString());
        EXPECT_EQ(box->ButtonTexts(), buttons);
        EXPECT_EQ(box->labels.safe, kKeepThem);
        const bool back = row.answer == Answer::PutBack;
        EXPECT_EQ(ImagesOf(*o.a), back ? o.before : o.failed);
        const bool listed = row.answer == Answer::Enter || row.answer == Answer::Keep;
        EXPECT_EQ(DeviceHeldValues().Holds(), listed);
        ASSERT_EQ(o.s.f.shell.boxes.Count(), listed ? 2u : 1u) << o.s.f.shell.boxes.Last().text.toStdString();
        if (listed) {
            EXPECT_EQ(o.s.f.shell.boxes.Last().text, listing);
        }
        DeviceHeldValues().TakeAll();
    }
}

// A signal end, with someone at the screen who would answer "put them back now": the number
// is read, no box shows, nothing is written to the unit, and what the box would have said and
// the unit's line go to standard error; the values stay held.
TEST(HeldValuesAtClosing, ASignalEndAsksNobodyAndPutsNothingBack)
{
    const SleepShortened quick;
    for (const char* release : {"Factory", "User"}) {
        SCOPED_TRACE(release);
        OwingOstra o(release);
        o.s.f.shell.boxes.Clear();
        o.s.f.shell.boxes.Answer(kPutBackNow);
        o.a->ResetRequests();
        const QString number = QString::number(MemoryOf(*o.a).U16(274) | MemoryOf(*o.a).U16(276) << 16);
        const QString asked = LoadLangString(IDS_CLOSING_HELD_VALUES).arg(kCom).arg(LoadLangString(IDS_WHOSE_NUMBER_READ).arg(number), o.line);
        StandardError errors;
        SettleHeldValuesAtClosing(DeviceHeldValues(), &o.s.f.Dlg(), true);
        const QString said = errors.Lines().join(QLatin1Char('\n'));
        EXPECT_EQ(o.s.f.shell.boxes.Count(), 0u) << o.s.f.shell.boxes.Last().text.toStdString();
        bool numberRead = false, written = false;
        for (const devsim::Bytes& request : o.a->Requests()) {
            if (request.size() < 4)
                continue;
            numberRead = numberRead || (request[1] == 2 && (unsigned(request[2]) << 8 | request[3]) == 274);
            written = written || request[1] == 1 || request[1] == 13;
        }
        EXPECT_TRUE(numberRead);
        EXPECT_FALSE(written);
        EXPECT_EQ(ImagesOf(*o.a), o.failed);
        EXPECT_TRUE(DeviceHeldValues().Holds());
        EXPECT_TRUE(said.contains(QStringLiteral("Info: ") + asked)) << said.toStdString();
        EXPECT_TRUE(said.contains(o.line)) << said.toStdString();
        DeviceHeldValues().TakeAll();
    }
}

// A unit that may have stored is never offered "forget them" at the closing.
TEST(HeldValuesAtClosing, AUnitThatMayHaveStoredIsNotOfferedForgetting)
{
    UnstoredChanges unit;
    unit.storeAgain = {WriteBack{}};
    unit.port = kCom;
    const QString text = DebtText(unit, DebtSaid::ClosingBox, {kCom, QStringLiteral("read."), {}});
    EXPECT_EQ(text, LoadLangString(IDS_CLOSING_HELD_STORED).arg(kCom).arg(QStringLiteral("read."), DebtLine(unit)));
}

// A sets aside, B (7777777) put on the session's port with no start, the window closed: the
// number read there rules A out, so no box asks and nothing goes into B; A is listed. A line
// with no number asks: a box nobody attends keeps the values, and nothing is written.
TEST(HeldValuesAtClosing, ANumberRulingTheSessionUnitOutPutsNothingBack)
{
    const SleepShortened quick;
    for (const char* release : {"Factory", "Test", "User"}) {
        SCOPED_TRACE(release);
        OwingOstra o(release);
        const QString folder = o.s.f.shell.installation.PortsFolder();
        Move(o.a, kMakeOstra, folder, kOtherCom + 1);
        std::unique_ptr<devsim::Simulator> b = UnitCarrying(kMakeOstra, folder, kCom, 274, 7777777, kOstraOutHigh, 17000);
        const Images bImages = ImagesOf(*b);
        b->ResetRequests();
        o.s.f.shell.boxes.Clear();
        o.s.f.Dlg().close();
        EXPECT_EQ(ClosingBox(o.s.f.shell.boxes), nullptr) << o.s.f.shell.boxes.Boxes().front().text.toStdString();
        EXPECT_EQ(ImagesOf(*b), bImages);
        EXPECT_FALSE(Wrote(*b, kOstraOutHigh));
        EXPECT_EQ(ImagesOf(*o.a), o.failed);
        ASSERT_EQ(o.s.f.shell.boxes.Count(), 1u);
        EXPECT_TRUE(o.s.f.shell.boxes.Last().text.contains(o.line)) << o.s.f.shell.boxes.Last().text.toStdString();
        DeviceHeldValues().TakeAll();
    }
    {
        SCOPED_TRACE("Wend-R, no number on the line, Enter");
        Session s{QStringLiteral("Test")};
        std::unique_ptr<devsim::Simulator> a = kWendDebt.make(s.f.shell.installation.PortsFolder(), kCom);
        ASSERT_TRUE(s.f.shell.Start());
        ASSERT_TRUE(s.Start("Wend-R")) << s.f.shell.boxes.Last().text.toStdString();
        s.Uploaded();
        kWendDebt.fail(s, *a);
        a->ClearFaults();
        const Images failed = ImagesOf(*a);
        s.f.shell.boxes.Clear();
        s.f.Dlg().close();
        const RecordedBox* box = ClosingBox(s.f.shell.boxes);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text.contains(LoadLangString(IDS_WHOSE_LINE_HAS_NO_NUMBER))) << box->text.toStdString();
        EXPECT_EQ(ImagesOf(*a), failed);
        EXPECT_TRUE(DeviceHeldValues().Holds());
        DeviceHeldValues().TakeAll();
    }
}

// Rundel, Test: B (7777) was typed 2222 and its number words' put-backs went unanswered; then A
// (2222) failed on another port. B's start asks about B first: "put them back now" identifies
// the device, so no box follows (A's would have quoted 2222, a number B no longer carries), A's
// values stay owed and go nowhere, and the session goes on with B.
TEST(HeldValuesCases, AfterAPutBackAtTheStartNoOtherBoxFollows)
{
    const SleepShortened quick;
    // Not in User: its Rundel device number is read-only there, so B cannot be typed 2222.
    for (const char* release : kFactoryAndTest) {
        SCOPED_TRACE(release);
        Session s{QString::fromLatin1(release)};
        const QString folder = s.f.shell.installation.PortsFolder();
        std::unique_ptr<devsim::Simulator> a = UnitCarrying(kMakeRundel, folder, kOtherCom, 2, 2222, 6, 15000);
        std::unique_ptr<devsim::Simulator> b = UnitCarrying(kMakeRundel, folder, kCom, 2, 7777, 6, 16000);
        ASSERT_TRUE(s.f.shell.Start());
        ASSERT_TRUE(s.Start("Rundel-1", kCom)) << s.f.shell.boxes.Last().text.toStdString();
        ConfigDlg& tab = s.Uploaded();
        const Images bBefore = ImagesOf(*b);
        RetypeLine(FindShownPage<ConfigRundelDevInfoDlg>(tab)->m_DevID.m_pEdit, QStringLiteral("2222"));
        RetypeLine(FindShownPage<ConfigRundelOutputDlg>(tab)->m_OutBreak.m_pEdit, QStringLiteral("9.000"));
        PutBackUnanswered(*b, {1, 2});
        PutBackUnanswered(*b, {1, 4});
        TakenThenSilent(*b, {1, 6}, 3);
        s.FailedDownload();
        b->ClearFaults();

        // B may carry 2222: asked about at A's start, B is another device.
        s.f.shell.boxes.Answer(kAnotherDevice);
        ASSERT_TRUE(s.Start("Rundel-1", kOtherCom)) << s.f.shell.boxes.Last().text.toStdString();
        s.Uploaded();
        RetypeLine(FindShownPage<ConfigRundelOutputDlg>(tab)->m_OutBreak.m_pEdit, QStringLiteral("10.000"));
        TakenThenSilent(*a, {1, 6}, 3);
        s.FailedDownload();
        a->ClearFaults();
        const Images aFailed = ImagesOf(*a);
        const QStringList lines = HeldLines(DeviceHeldValues());
        ASSERT_EQ(lines.size(), 2);  // A, the started unit, first

        s.f.shell.boxes.Clear();
        s.f.shell.boxes.Answer(kPutBackNow);
        s.f.shell.boxes.Answer(kPutBackNow);
        EXPECT_TRUE(s.Start("Rundel-1", kCom)) << s.f.shell.boxes.Last().text.toStdString();
        EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
        EXPECT_TRUE(AskedAbout(s.f.shell.boxes, 0, lines[1]));
        EXPECT_EQ(ImagesOf(*b), bBefore);
        EXPECT_EQ(ImagesOf(*a), aFailed);
        EXPECT_EQ(HeldLines(DeviceHeldValues()), QStringList{lines[0]});
        s.f.shell.boxes.Clear();
        s.Uploaded();
        EXPECT_EQ(ImagesOf(*b), bBefore);
        DeviceHeldValues().TakeAll();
    }
}

// Y (Ostra, COM9) owes a store that may have gone in. A owes plain values on the session's port
// (COM7); A is moved to COM8 and B put on COM7. The start on COM8 asks about A, "put them back
// now", A's line does not answer: the start is refused with A's own advice (switch off and on),
// not Y's; the session's port does not get A back, so the next Upload there writes nothing of
// A's into B; and the closing lists each unit under its own kind's header.
TEST(HeldValuesCases, AStartRefusedOnAnotherPortGivesTheSessionPortNothing)
{
    const SleepShortened quick;
    for (const char* release : kEveryRelease) {
        SCOPED_TRACE(release);
        Session s{QString::fromLatin1(release)};
        const QString folder = s.f.shell.installation.PortsFolder();
        const int yCom = kOtherCom + 2;
        std::unique_ptr<devsim::Simulator> y = UnitCarrying(kMakeOstra, folder, yCom, 274, 2345678, kOstraOutHigh, 20000);
        // COM8 is listed from the shell's start on; A comes there later.
        std::unique_ptr<devsim::Simulator> placeholder = kMakeOstra(folder, kOtherCom);
        std::unique_ptr<devsim::Simulator> a = kMakeOstra(folder, kCom);
        ASSERT_TRUE(s.f.shell.Start());
        ASSERT_TRUE(s.Start("Ostra-R", yCom)) << s.f.shell.boxes.Last().text.toStdString();
        ConfigDlg& tab = s.Uploaded();
        RetypeLine(FindShownPage<ConfigOstraOutputDlg>(tab)->m_OutHigh.m_pEdit, QStringLiteral("19.000"));
        y->InjectFaultAt({13, 511}, Fault::ReplyLost, 1);
        y->InjectFaultAt({13, 511}, Fault::Silence, -1);
        PutBackUnanswered(*y, {1, kOstraOutHigh});
        s.FailedDownload();
        y->ClearFaults();
        ASSERT_TRUE(DeviceHeldValues().Unstored().MayHaveStored());
        const QString yLine = HeldLines(DeviceHeldValues()).value(0);

        ASSERT_TRUE(s.Start("Ostra-R", kCom)) << s.f.shell.boxes.Last().text.toStdString();
        s.Uploaded();
        kOstraDebt.fail(s, *a);
        a->ClearFaults();
        const Images aFailed = ImagesOf(*a);

        placeholder.reset();
        Move(a, kMakeOstra, folder, kOtherCom);
        std::unique_ptr<devsim::Simulator> b = UnitCarrying(kMakeOstra, folder, kCom, 274, 7777777, kOstraOutHigh, 17000);
        const Images bImages = ImagesOf(*b);
        a->InjectFaultAt({1, kOstraOutHigh}, Fault::Silence, -1);
        s.f.shell.boxes.Clear();
        s.f.shell.boxes.Answer(kPutBackNow);
        EXPECT_FALSE(s.Start("Ostra-R", kOtherCom));
        a->ClearFaults();
        EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
        EXPECT_EQ(s.f.shell.boxes.Last().text, LoadLangString(IDS_SWITCH_OFF_AND_ON));
        ASSERT_TRUE(g_Session.running && g_Session.port == kCom);
        EXPECT_FALSE(DeviceHeldValues().Holds());

        s.f.shell.boxes.Clear();
        s.Uploaded();
        EXPECT_EQ(ImagesOf(*b), bImages);
        EXPECT_EQ(ImagesOf(*a), aFailed);
        const QStringList lines = HeldLines(DeviceHeldValues());
        ASSERT_EQ(lines.size(), 2);

        const QString yHeader = LoadLangString(IDS_STORED_HELD_GO_BACK);
        const QString aHeader = LoadLangString(IDS_SWITCH_OFF_AND_ON);
        s.f.shell.boxes.Clear();
        s.f.Dlg().close();
        EXPECT_EQ(ClosingBox(s.f.shell.boxes), nullptr);
        ASSERT_EQ(s.f.shell.boxes.Count(), 1u);
        EXPECT_EQ(s.f.shell.boxes.Last().text.split(QLatin1Char('\n')),
                  lines[0] == yLine ? QStringList({yHeader, lines[0], aHeader, lines[1]})
                                    : QStringList({aHeader, lines[0], yHeader, lines[1]}));
        EXPECT_EQ(ImagesOf(*b), bImages);
        DeviceHeldValues().TakeAll();
    }
}

// A owes on the session's port; B, whose number does not answer, is put there. The start asks
// about A, is told "another device", and does not go on (its identity check fails): A is not
// the session's unit again, so the next Upload there writes nothing of A's into B.
TEST(HeldValuesCases, AStartThatDoesNotGoOnKeepsAnotherDeviceApart)
{
    const SleepShortened quick;
    for (const char* release : kEveryRelease) {
        SCOPED_TRACE(release);
        OwingOstra o(release);
        const QString folder = o.s.f.shell.installation.PortsFolder();
        Move(o.a, kMakeOstra, folder, kOtherCom + 1);
        std::unique_ptr<devsim::Simulator> b = UnitCarrying(kMakeOstra, folder, kCom, 274, 7777777, kOstraOutHigh, 17000);
        const Images bImages = ImagesOf(*b);
        b->InjectFaultAt({2, 274}, Fault::Silence, -1);
        b->InjectFaultAt({13, 511}, Fault::ReplyLost, 10);
        o.s.f.shell.boxes.Clear();
        o.s.f.shell.boxes.Answer(kAnotherDevice);
        o.s.Start("Ostra-R", kCom);
        b->ClearFaults();
        EXPECT_EQ(Questions(o.s.f.shell.boxes), 1u);
        EXPECT_EQ(o.s.f.shell.boxes.Last().text, LoadLangString(3030)) << o.s.f.shell.boxes.Last().text.toStdString();
        ASSERT_TRUE(g_Session.running && g_Session.port == kCom);
        EXPECT_FALSE(DeviceHeldValues().Holds());

        o.s.f.shell.boxes.Clear();
        o.s.Uploaded();
        EXPECT_EQ(ImagesOf(*b), bImages);
        EXPECT_EQ(HeldLines(DeviceHeldValues()), QStringList{o.line});
        DeviceHeldValues().TakeAll();
    }
}

namespace {

// A unit's OutHigh, working or stored, as its line keeps it.
struct OutHighPlace
{
    devsim::Simulator::RequestName write;
    bool wend;
    double In(devsim::Simulator& unit, bool stored) const
    {
        devsim::RegisterMemory& memory = MemoryOf(unit);
        const unsigned at = write.second;
        if (wend)
            return stored ? memory.StoredFloat(at) : memory.Float(at);
        return (stored ? memory.StoredU16(at) : memory.U16(at)) / 1000.0;
    }
    void Give(devsim::Simulator& unit, double value) const
    {
        devsim::RegisterMemory& memory = MemoryOf(unit);
        if (wend)
            memory.SetFloat(write.second, float(value));
        else
            memory.SetU16(write.second, std::uint16_t(std::lround(value * 1000)));
        memory.Preset(0, memory.Read(0, 0x200));
    }
};

}  // namespace

// C has owed since earlier; A, the session's unit on COM7, owes after a failed download (A's
// OutHigh goes back to 20.5, C's to 20.0). C is put on COM7 in A's place and the start there asks
// about C first: "put them back now", and C's line does not take them, so the start is refused.
// The answer placed C on COM7: A is not the session's unit there again, so neither the Upload nor
// the Download after it writes anything of A's into C.
TEST(HeldValuesCases, ARefusedPutBackOnTheSessionPortPlacesThatUnitThere)
{
    const struct
    {
        const char* release;
        const Debt& debt;
        OutHighPlace outHigh;
    } rows[] = {
        {"Test", kWendDebt, {{31, devsim::wend::kOut1.outHigh}, true}},
        {"Factory", kOstraDebt, {{1, kOstraOutHigh}, false}},
        {"User", kWendDebt, {{31, devsim::wend::kOut1.outHigh}, true}},
    };
    const SleepShortened quick;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.debt.model) + " in " + row.release);
        const bool user = std::string(row.release) == "User";
        Session s{QString::fromLatin1(row.release)};
        const QString folder = s.f.shell.installation.PortsFolder();
        // Both carry the one number every Ostra of the release carries; a Wend has none.
        const auto make = [&](int com) {
            std::unique_ptr<devsim::Simulator> unit =
                row.outHigh.wend ? row.debt.make(folder, com)
                                 : UnitCarrying(kMakeOstra, folder, com, 274, 5290386, kOstraOutHigh, 20000);
            if (user)
                static_cast<devsim::RegisterMapDevice&>(*unit).SetUserLocked(true);
            return unit;
        };
        const auto moved = [&](std::unique_ptr<devsim::Simulator>& unit, int com) {
            Move(unit, row.debt.make, folder, com);
            if (user)
                static_cast<devsim::RegisterMapDevice&>(*unit).SetUserLocked(true);
        };
        std::unique_ptr<devsim::Simulator> c = make(kOtherCom);
        std::unique_ptr<devsim::Simulator> a = make(kCom);
        row.outHigh.Give(*c, 20.0);
        row.outHigh.Give(*a, 20.5);
        ASSERT_TRUE(s.f.shell.Start());
        ASSERT_TRUE(s.Start(row.debt.model, kOtherCom)) << s.f.shell.boxes.Last().text.toStdString();
        s.Uploaded();
        row.debt.fail(s, *c);
        c->ClearFaults();
        s.f.shell.boxes.Clear();
        s.f.shell.boxes.Answer(kAnotherDevice);
        ASSERT_TRUE(s.Start(row.debt.model, kCom)) << s.f.shell.boxes.Last().text.toStdString();
        ASSERT_EQ(Questions(s.f.shell.boxes), 1u);
        s.Uploaded();
        row.debt.fail(s, *a);
        a->ClearFaults();
        ASSERT_EQ(HeldLines(DeviceHeldValues()).size(), 2);

        moved(a, kOtherCom + 1);
        moved(c, kCom);
        const Images cBefore = ImagesOf(*c);
        const double cOutHigh = row.outHigh.In(*c, false);
        c->InjectFaultAt(row.outHigh.write, Fault::Silence, -1);
        s.f.shell.boxes.Clear();
        s.f.shell.boxes.Answer(kPutBackNow);
        s.Start(row.debt.model, kCom);
        c->ClearFaults();
        EXPECT_EQ(Questions(s.f.shell.boxes), 1u);
        // The Ostra identity check stored where C was called another device, and no number rules C
        // out there: C owes that store too.
        EXPECT_EQ(s.f.shell.boxes.Last().text,
                  LoadLangString(row.outHigh.wend ? IDS_SWITCH_OFF_AND_ON : IDS_STORED_HELD_GO_BACK));
        ASSERT_TRUE(g_Session.running && g_Session.port == kCom);
        EXPECT_FALSE(DeviceHeldValues().Holds());

        // A Regular upload commits what it read: C's own working values, nothing of A's.
        s.f.shell.boxes.Clear();
        ConfigDlg& tab = s.Uploaded();
        EXPECT_EQ(ImagesOf(*c).first, cBefore.first);
        if (row.outHigh.wend) {
            EXPECT_EQ(ImagesOf(*c).second, cBefore.second);
        } else {
            EXPECT_DOUBLE_EQ(row.outHigh.In(*c, true), cOutHigh);
        }
        if (user)
            s.f.shell.boxes.Answer(MbAnswer::Yes);
        tab.DownloadButton()->click();
        EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << s.f.shell.boxes.Last().text.toStdString();
        EXPECT_DOUBLE_EQ(row.outHigh.In(*c, false), cOutHigh);
        EXPECT_DOUBLE_EQ(row.outHigh.In(*c, true), cOutHigh);
        EXPECT_EQ(HeldLines(DeviceHeldValues()).size(), 2);
        DeviceHeldValues().TakeAll();
    }
}

// Two owing Wend units asked about at one start: "another device" for the first, "forget them"
// for the second forgets the second, the one its box named; the first keeps its values.
TEST(HeldValuesCases, ForgetThemForgetsTheUnitItsBoxNamed)
{
    const SleepShortened quick;
    Session s{QStringLiteral("Test")};
    const QString folder = s.f.shell.installation.PortsFolder();
    std::unique_ptr<devsim::Simulator> c = kWendDebt.make(folder, kOtherCom);
    std::unique_ptr<devsim::Simulator> a = kWendDebt.make(folder, kCom);
    ASSERT_TRUE(s.f.shell.Start());
    ASSERT_TRUE(s.Start("Wend-R", kOtherCom)) << s.f.shell.boxes.Last().text.toStdString();
    s.Uploaded();
    kWendDebt.fail(s, *c);
    c->ClearFaults();
    const QString cLine = HeldLines(DeviceHeldValues()).value(0);
    s.f.shell.boxes.Clear();
    s.f.shell.boxes.Answer(kAnotherDevice);
    ASSERT_TRUE(s.Start("Wend-R", kCom)) << s.f.shell.boxes.Last().text.toStdString();
    s.Uploaded();
    kWendDebt.fail(s, *a);
    a->ClearFaults();
    const Images aFailed = ImagesOf(*a);
    ASSERT_EQ(HeldLines(DeviceHeldValues()).size(), 2);

    s.f.shell.boxes.Clear();
    s.f.shell.boxes.Answer(kAnotherDevice);
    s.f.shell.boxes.Answer(kForgetThem);
    ASSERT_TRUE(s.Start("Wend-R", kCom)) << s.f.shell.boxes.Last().text.toStdString();
    ASSERT_EQ(Questions(s.f.shell.boxes), 2u);
    EXPECT_TRUE(s.f.shell.boxes.Boxes()[0].text.contains(cLine)) << s.f.shell.boxes.Boxes()[0].text.toStdString();
    EXPECT_EQ(HeldLines(DeviceHeldValues()), QStringList{cLine});
    EXPECT_EQ(ImagesOf(*a), aFailed);
    DeviceHeldValues().TakeAll();
}

// The closing box says what the number read as it opens gave: the start's read got no answer,
// the closing's reads the unit's own number.
TEST(HeldValuesAtClosing, TheBoxQuotesTheNumberReadAsItOpens)
{
    const SleepShortened quick;
    Session s{QStringLiteral("Test")};
    std::unique_ptr<devsim::Simulator> a =
        UnitCarrying(kMakeOstra, s.f.shell.installation.PortsFolder(), kCom, 274, 1234567, kOstraOutHigh, 20000);
    a->InjectFaultAt({2, 274}, Fault::Silence, -1);
    ASSERT_TRUE(s.f.shell.Start());
    ASSERT_TRUE(s.Start("Ostra-R")) << s.f.shell.boxes.Last().text.toStdString();
    a->ClearFaults();
    s.Uploaded();
    kOstraDebt.fail(s, *a);
    a->ClearFaults();
    // The texts as shown: the window's end unloads the language.
    const QString read = LoadLangString(IDS_WHOSE_NUMBER_READ).arg(1234567);
    s.f.shell.boxes.Clear();
    s.f.Dlg().close();
    const RecordedBox* box = ClosingBox(s.f.shell.boxes);
    ASSERT_NE(box, nullptr) << s.f.shell.boxes.Last().text.toStdString();
    EXPECT_TRUE(box->text.contains(read)) << box->text.toStdString();
    DeviceHeldValues().TakeAll();
}
