// The debug tab through the real main window in the "Factory" release (the Hesk-PV in "Test"
// too): start communication with a simulated device of each family, upload its read-back page and
// compare with what the device holds; the calculators the model's version names.
#include "ShellFixture.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/HeskDevice.h"
#include "devsim/LineIdentity.h"
#include "devsim/OstraDevice.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/common/ReadBackItems.h"
#include "lines/dorsalo/DebugDorsaloDlg.h"
#include "support/ChannelRepeats.h"
#include "tabs/DebugCalculatorFreq.h"
#include "tabs/DebugOstraCalculatorDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace {


// MakeDevice turns each kind into a simulator class. Register and Yelvan share RegisterDevice; a
// Yelvan additionally gets AnswerStoreProbe.
enum class Kind { Ostra, Rundel, Regular, Register, Yelvan };

// One row describes one run of Start: feature and chip select the model, kind selects the
// simulator, and presets fill its memory. The loop over the families then compares the row named
// by key with text; a test that does its own checks leaves those two unused.
struct Family
{
    const char* feature;
    const char* chip;
    Kind kind;
    // Runs after the simulator is built and before the shell starts, so the values are in place
    // before any upload.
    std::function<void(devsim::RegisterMemory&)> presets;
    const char* key;  // a row whose text is checked
    const char* text;
};

// Returns the simulator as its base class, so the register memory is handed out separately while
// the concrete type is still known. The pointer points into the returned device and dies with it;
// moving the unique_ptr does not move the device, so the pointer stays good.
std::unique_ptr<devsim::Simulator> MakeDevice(Kind kind, const QString& ports, devsim::RegisterMemory** memory)
{
    switch (kind) {
    case Kind::Ostra: {
        auto d = std::make_unique<devsim::OstraDevice>(ports, kCom);
        *memory = &d->Memory();
        return d;
    }
    case Kind::Rundel: {
        auto d = std::make_unique<devsim::RundelDevice>(ports, kCom);
        *memory = &d->Memory();
        return d;
    }
    case Kind::Regular: {
        auto d = std::make_unique<devsim::RegularDevice>(ports, kCom);
        *memory = &d->Memory();
        return d;
    }
    case Kind::Register:
    case Kind::Yelvan: {
        auto d = std::make_unique<devsim::RegisterDevice>(ports, kCom);
        d->SetRule(2, {devsim::RegisterDevice::Kind::Read, 2});
        if (kind == Kind::Yelvan)
            devsim::AnswerStoreProbe(*d);
        *memory = &d->Memory();
        return d;
    }
    }
    // Each enumerator returns inside the switch, so only a value outside the enum gets here. A new
    // Kind needs its own case that also sets *memory.
    return nullptr;
}

// The status text is spelled out here for both languages, chosen by the configured one, and Upload
// compares it exactly. A changed wording has to be changed here too.
QString CompleteText()
{
    return g_LocalEntry.typeOfLanguadge == QLatin1String("English") ? QStringLiteral("Upload Complete!")
                                                                    : QString::fromUtf8("标定数据上传完毕！");
}

// Holds one shell and one simulated device at a time. Start builds both and returns the page,
// Upload presses its button, and Shown reads a row back. Tests that need another release or device
// class fill owned and device themselves.
class DebugEndToEnd : public ::testing::Test
{
protected:
    // Starts the first model of the feature key against the device; the debug tab's page.
    CMyDebugGetParaDlgVP* Start(const Family& f)
    {
        // The port object is global and outlives each shell, so it is closed before the device
        // behind it goes. Both owners are emptied before make_unique below, because a plain
        // assignment would build the new shell while the old one still existed. This lets a loop
        // call Start repeatedly in one test.
        g_DeviceComm.ClosePort();
        device.reset();
        owned.reset();
        owned = std::make_unique<ShellFixture>(QStringLiteral("Factory"));
        ShellFixture& shell = *owned;
        // The device needs the ports folder of the new installation, so it comes after the
        // fixture, yet before the shell starts and looks for a port.
        device = MakeDevice(f.kind, shell.installation.PortsFolder(), &memory);
        f.presets(*memory);
        // The order matters and the chain stops at the first failure: start the program, choose
        // the model, then the port. The caller sees a null page and has to assert on it.
        if (!shell.Start() || !shell.SelectModelByFeature(QString::fromLatin1(f.feature), QString::fromLatin1(f.chip))
            || !shell.SelectPort(kCom))
            return nullptr;
        owned->Dlg().ModelSelect().OnBnClickedStart();
        EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
        // The current port becoming the chosen one is taken as the sign that communication began.
        // The box check above does not stop the function, so this one keeps a failed start from
        // returning a page.
        if (g_CurrentPort != kCom)
            return nullptr;
        return owned->Dlg().Debug().CurrentPage();
    }
    // The status is read straight after click(), so the upload has to be finished when the
    // button's handler returns. The ASSERT leaves only this helper; a caller that must stop as
    // well wraps the call in ASSERT_NO_FATAL_FAILURE.
    void Upload(CMyDebugGetParaDlgVP* page)
    {
        auto* button = page->findChild<QPushButton*>(QStringLiteral("upload"));
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(page->m_pStatus->text(), CompleteText()) << owned->boxes.Last().text.toStdString();
    }
    // A missing row or edit yields a marker text, so the comparison fails with a readable message
    // instead of dereferencing null.
    static QString Shown(CMyDebugGetParaDlgVP* page, const char* key)
    {
        CConfigObjProcess* item = page->m_Group.Find(QString::fromLatin1(key));
        return item && item->m_pEdit ? item->m_pEdit->text() : QStringLiteral("<no row>");
    }

    // Same order as at the top of Start: port, device, then the shell whose ports folder the
    // device was given.
    void TearDown() override
    {
        g_DeviceComm.ClosePort();
        device.reset();
        owned.reset();
    }

    // Declared before device, so even plain member destruction removes the device first and the
    // shell after it.
    std::unique_ptr<ShellFixture> owned;
    std::unique_ptr<devsim::Simulator> device;
    // Borrowed from device and valid only until device is reset. Start sets it; tests that build
    // their own device leave it null.
    devsim::RegisterMemory* memory = nullptr;
};

}  // namespace

TEST_F(DebugEndToEnd, OstraPageAndAccuracyCalculator)
{
    CMyDebugGetParaDlgVP* page = Start({"Feature_Ostra_Qarv", "C8051F350", Kind::Ostra,
                                        [](devsim::RegisterMemory& m) {
                                            // The page shows these registers in thousandths: 4012
                                            // becomes 4.012 and 19988 becomes 19.988.
                                            m.SetU16(320, 4012);
                                            m.SetU16(322, 19988);
                                        },
                                        "", ""});
    ASSERT_NE(page, nullptr);
    Upload(page);
    EXPECT_EQ(Shown(page, "Debug4mACH1"), "4.012");
    EXPECT_EQ(Shown(page, "Debug20mACH1"), "19.988");

    auto* calculator = dynamic_cast<CDebugOstraCalculatorDlg*>(owned->Dlg().Debug().CurrentCalculator());
    ASSERT_NE(calculator, nullptr);
    EXPECT_FALSE(calculator->isHidden());
    calculator->m_Upload->click();
    EXPECT_EQ(calculator->m_Status->text(), LoadLangString(3960));
    EXPECT_EQ(calculator->m_Model->text(), g_Selection.modelName);
    EXPECT_EQ(calculator->m_InputHigh->text(), "100");  // Pt100 range 0 to 100 ℃
    EXPECT_EQ(calculator->m_InputLow->text(), "0");
    EXPECT_EQ(calculator->m_OutputHigh->text(), "20.000");
    EXPECT_EQ(calculator->m_OutputLow->text(), "4.000");
    calculator->m_Standard->setText(QStringLiteral("12"));
    calculator->m_Actual->setText(QStringLiteral("12.016"));
    // Coefficient and relative error are filled in only if the upload left them empty, so a value
    // it supplied is kept.
    if (calculator->m_Coefficient->text().isEmpty())
        calculator->m_Coefficient->setText(QStringLiteral("1"));
    if (calculator->m_Relative->text().isEmpty())
        calculator->m_Relative->setText(QStringLiteral("0.1"));
    calculator->m_Compute->click();
    // The output spans 4 to 20, which is 16, and the reading is off by 12.016 - 12 = 0.016. That
    // is 0.016 / 16 = 0.100% of the span, and 0.1% of the 0 to 100 ℃ input range is 0.100℃. Only
    // the end of the text is compared.
    EXPECT_TRUE(calculator->m_Result->text().endsWith(QString::fromUtf8("0.100%/0.100℃")))
        << calculator->m_Result->text().toStdString();
}

TEST_F(DebugEndToEnd, EveryFamilyUploadsWhatTheDeviceHolds)
{
    // The scale differs by family: the Rundel's 8000 shows as 4.000, so one unit is 1/2000, the
    // Yelvan's 4001 as 4.001, and the Hesk and Lumbo rows show the bare count. Float registers
    // appear with three decimals, which hides the rounding of a value such as 300.1f.
    const Family families[] = {
        {"Feature_Rundel_Qarv", "", Kind::Rundel,
         [](devsim::RegisterMemory& m) { m.SetU16(32, 8000); m.SetU16(36, 8000); }, "Debug4mACH1", "4.000"},
        {"Feature_Hesk", "", Kind::Regular, [](devsim::RegisterMemory& m) { m.SetU16(282, 3999); m.SetU16(290, 3999); },
         "DebugInput4mA", "3999"},
        {"Feature_Lumbo", "", Kind::Regular, [](devsim::RegisterMemory& m) { m.SetU16(284, 20010); },
         "DebugInput20mA", "20010"},
        {"Feature_Brennik", "", Kind::Register, [](devsim::RegisterMemory& m) { m.SetFloat(74, 300.1f); },
         "DebugRtd", "300.100"},
        {"Feature_Nimbo", "", Kind::Register, [](devsim::RegisterMemory& m) { m.SetFloat(36, 4.002f); },
         "Debug4mA", "4.002"},
        {"Fearture_Yelvan", "", Kind::Yelvan, [](devsim::RegisterMemory& m) { m.SetU16(320, 4001); },
         "Debug4mACH1", "4.001"},
        {"Fearture_Wend", "", Kind::Register, [](devsim::RegisterMemory& m) { m.SetFloat(476, 20.004f); },
         "Debug20mACH1", "20.004"},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.feature);
        CMyDebugGetParaDlgVP* page = Start(f);
        // A null page ends the whole test, so the families after it are not tried; the trace names
        // the one that failed.
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->isHidden());
        Upload(page);
        EXPECT_EQ(Shown(page, f.key), f.text);
    }
}

// The Hesk-PV, both sides bipolar, in both releases with the debug tab: the output's points as
// the calibration stored them (1/2500 V, calibrated at +1 V and +10 V), each row named by its
// point; the voltage rows say they are not used on this output, and on the input not measured.
TEST_F(DebugEndToEnd, HeskPvReadBackShowsThePointsAtTheirStoredScale)
{
    for (const char* release : {"Factory", "Test"}) {
        SCOPED_TRACE(release);
        // Start is not used because the release varies, the model is chosen by name and the device
        // is a HeskDevice. The teardown order is the same as there.
        g_DeviceComm.ClosePort();
        device.reset();
        owned.reset();
        owned = std::make_unique<ShellFixture>(QString::fromLatin1(release));
        auto hesk = std::make_unique<devsim::HeskDevice>(owned->installation.PortsFolder(), kCom);
        // 2501 / 2500 = 1.0004, which the three decimals of the row cut to 1.000; 25005 / 2500 =
        // 10.002 shows in full.
        hesk->Memory().SetU16(310, 2501);   // 1.0004 V
        hesk->Memory().SetU16(312, 25005);  // 10.002 V
        // The memory has to be filled before this move, which leaves hesk null.
        device = std::move(hesk);
        ASSERT_TRUE(owned->Start());
        ASSERT_TRUE(SelectModelByName(*owned, QStringLiteral("Hesk-PV")));
        ASSERT_TRUE(owned->SelectPort(kCom));
        owned->Dlg().ModelSelect().OnBnClickedStart();
        ASSERT_EQ(owned->boxes.Count(), 0u) << owned->boxes.Last().text.toStdString();
        CMyDebugGetParaDlgVP* page = owned->Dlg().Debug().CurrentPage();
        ASSERT_NE(page, nullptr);
        ASSERT_NO_FATAL_FAILURE(Upload(page));
        struct Row
        {
            const char* key;
            const char* label;
            QString text;  // empty: the input's counts, not checked here
        };
        // Built inside the loop, after the shell has started, so LoadLangString is asked under the
        // running release.
        const Row rows[] = {
            {"DebugInput4mA", "1V", {}},
            {"DebugInput20mA", "10V", {}},
            {"DebugInput1V", "1V", LoadLangString(3830)},
            {"DebugInput10V", "10V", LoadLangString(3830)},
            {"DebugOutput4mA", "1V", QStringLiteral("1.000")},
            {"DebugOutput20mA", "10V", QStringLiteral("10.002")},
            {"DebugOutput1V", "1V", LoadLangString(9740)},
            {"DebugOutput10V", "10V", LoadLangString(9740)},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.key);
            CConfigObjProcess* item = page->m_Group.Find(QString::fromLatin1(r.key));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(PageLayout::RowLabel(*item), QString::fromLatin1(r.label));
            // Rows without an expected text have only their existence and label checked.
            if (!r.text.isEmpty()) {
                EXPECT_EQ(Shown(page, r.key), r.text);
            }
        }
    }
}

TEST_F(DebugEndToEnd, BrennikCalculatorUploadsTheDevicesRange)
{
    CMyDebugGetParaDlgVP* page = Start({"Feature_Brennik", "", Kind::Register,
                                        [](devsim::RegisterMemory& m) {
                                            m.SetU8(1, 3);  // a sensor class the catalogue has no code for
                                            m.SetU8(107, 32);  // the range in ℃
                                            // The registers feed the calculator's fields: 58 and
                                            // 62 are the upper and lower input, 82 and 86 the
                                            // upper and lower output. The checks below expect
                                            // 150.0 with two decimals and 4.0 with three.
                                            m.SetFloat(58, 150.0f);
                                            m.SetFloat(62, -50.0f);
                                            m.SetFloat(82, 20.0f);
                                            m.SetFloat(86, 4.0f);
                                        },
                                        "", ""});
    ASSERT_NE(page, nullptr);
    auto* calculator = dynamic_cast<CDebugOstraCalculatorDlg*>(owned->Dlg().Debug().CurrentCalculator());
    ASSERT_NE(calculator, nullptr);
    // The cast above cannot tell the calculators apart, since Ostra, Lumbo and Brennik tests all
    // expect the same dialog class. The name in the version record decides, and another name ends
    // the test as skipped, not failed.
    if (g_Selection.version.typeDlgDebugCalculator != QLatin1String("DebugCalculator_Brennik"))
        GTEST_SKIP() << "the sample's first Brennik model has no Brennik calculator";
    calculator->m_Upload->click();
    EXPECT_EQ(calculator->m_Status->text(), LoadLangString(3960));
    // Follows from sensor class 3 set in register 1: with no code in the catalogue, the field says
    // so instead of giving a number.
    EXPECT_EQ(calculator->m_Coefficient->text(), "unknown");
    EXPECT_EQ(calculator->m_InputHigh->text(), "150.00");
    EXPECT_EQ(calculator->m_OutputLow->text(), "4.000");
}

// The Dorsalo shares its identity check with the Brennik: chosen by name, against its own device.
TEST_F(DebugEndToEnd, DorsaloUploadsBothChannelsPoints)
{
    // Built by hand because MakeDevice has no kind for this device and Start selects by feature
    // only.
    owned = std::make_unique<ShellFixture>(QStringLiteral("Factory"));
    ShellFixture& shell = *owned;
    auto dorsalo = std::make_unique<devsim::DorsaloDevice>(shell.installation.PortsFolder(), kCom);
    devsim::RegisterMemory& m = dorsalo->Memory();
    m.SetFloat(136, 300.1f);
    m.SetFloat(140, 100.05f);
    m.SetFloat(212, 4.002f);
    m.SetFloat(216, 20.004f);
    m.SetFloat(180, 3.998f);
    m.SetFloat(184, 19.996f);
    m.SetU8(312, 255);
    // Keeps the concrete type within reach after ownership moves to device as a plain Simulator.
    // The object itself stays where it is, so d and m remain valid until device is reset.
    devsim::DorsaloDevice& d = *dorsalo;
    device = std::move(dorsalo);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectModelByName(shell, QStringLiteral("Dorsalo-R ")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    auto* page = dynamic_cast<DebugDorsaloGetParaDlg*>(shell.Dlg().Debug().CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isHidden());
    // Comes after communication has started and just before the upload, whose writes are checked
    // at the end.
    d.ResetLog();
    Upload(page);
    // All six values differ, so a swapped channel or point shows up. Channel 1 comes from 212 and
    // 216, channel 2 from the lower addresses 180 and 184.
    const std::pair<CReadBackItem*, const char*> rows[] = {
        {&page->m_Rtd, "300.100"},    {&page->m_MV, "100.050"},     {&page->m_4mACH1, "4.002"},
        {&page->m_20mACH1, "20.004"}, {&page->m_4mACH2, "3.998"},   {&page->m_20mACH2, "19.996"}};
    for (const auto& [item, text] : rows)
        EXPECT_EQ(item->m_pEdit->text(), QString::fromUtf8(text)) << item->m_Key.toStdString();
    EXPECT_EQ(page->m_DiagnoseSwitch.m_pEdit->text(), SwitchText(255));
    // A read-back only: nothing written.
    EXPECT_TRUE(d.Live().WriteAddresses().empty());
}

// The Lumbo keeps no range the calculator could read: only its input type, the unit the figures
// are typed in.
TEST_F(DebugEndToEnd, LumboCalculatorReadsOnlyItsInputType)
{
    CMyDebugGetParaDlgVP* page =
        Start({"Feature_Lumbo", "", Kind::Regular, [](devsim::RegisterMemory& m) { m.SetU16(280, 0x0100); }, "", ""});
    ASSERT_NE(page, nullptr);
    auto* calculator = dynamic_cast<CDebugOstraCalculatorDlg*>(owned->Dlg().Debug().CurrentCalculator());
    ASSERT_NE(calculator, nullptr);
    // Clears the requests made while communication started, so the count below covers the
    // calculator's upload alone.
    device->ResetRequests();
    const ChannelRepeats repeats;
    calculator->m_Upload->click();
    // The Ostra and Brennik calculators, which do load a range, end with 3960 instead.
    EXPECT_EQ(calculator->m_Status->text(), LoadLangString(3961));
    EXPECT_TRUE(repeats.CountIs(device->RequestCount(), 1));
    // The unit follows from the 0x0100 preset in register 280, the one thing this upload takes
    // from the device.
    EXPECT_EQ(calculator->Unit(), QStringLiteral("V"));
    EXPECT_EQ(calculator->m_InputHighUnit->text(), QStringLiteral("V"));
}

TEST_F(DebugEndToEnd, PelkoPageAndFrequencyCalculator)
{
    // 0x0FA0 is 4000, and the page shows it as the bare count, not as 4.000.
    CMyDebugGetParaDlgVP* page = Start({"Feature_Nabbit", "", Kind::Regular,
                                        [](devsim::RegisterMemory& m) { m.SetU16(660, 0x0FA0); }, "", ""});
    ASSERT_NE(page, nullptr);
    Upload(page);
    EXPECT_EQ(Shown(page, "Debug4mA"), "4000");
    auto* calculator = dynamic_cast<Debug_Calculator_Freq*>(owned->Dlg().Debug().CurrentCalculator());
    ASSERT_NE(calculator, nullptr);
    EXPECT_FALSE(calculator->isHidden());
    calculator->m_InputHigh.m_pEdit->setText(QStringLiteral("1000"));
    calculator->m_InputLow.m_pEdit->setText(QStringLiteral("0"));
    calculator->m_OutputHigh.m_pEdit->setText(QStringLiteral("20"));
    calculator->m_OutputLow.m_pEdit->setText(QStringLiteral("4"));
    // The handler is called directly, without a button, so its return value can be checked before
    // the results are read.
    EXPECT_TRUE(calculator->OnBnClickedStartCalc());
    // Half of the output span above its lower end: 4 + 0.5 * (20 - 4) = 12.
    EXPECT_EQ(calculator->m_OutPerc50.m_pEdit->text(), "12.000");
    EXPECT_EQ(calculator->m_DeadH.m_pEdit->text(), "40.000");
}
