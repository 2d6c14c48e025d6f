// The read-back pages of the debug tab against simulated devices: for each line and variant the
// rows and labels the page builds, the registers an upload reads in order and the texts it shows;
// a silent device, a second press and the labels that pick the Lumbo registers.
#include "lines/common/ReadBackFixture.h"

#include "lines/lumbo/DebugLumboDlg.h"

#include <QComboBox>
#include <QTimer>
#include <functional>
#include <string_view>

using devsim::RegisterMemory;

namespace {

// One page variant and what its upload must do. The key selects the page, variant fills the
// version record before the page is built, and presets fills the registers of the started device.
// Rows hold name, label and shown text in page order; reads hold pairs of access code and register
// in the order of the requests.
struct ReadBackCase
{
    const char* name;
    const char* key;
    // Chooses which kind of simulated device is started. It does not fix the access code: the
    // Yelvan cases set it and still read with code 2.
    bool registerFraming;
    std::function<void(ModelVersionRecord&)> variant;
    std::function<void(RegisterMemory&)> presets;
    std::vector<ReadBackRow> rows;
    std::vector<Access> reads;
};

// For labels with Ω or the full-width colon, which fromLatin1 would break into several wrong
// characters.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// Expands a register list into reads with access code 2, in the given order: {36, 38} becomes {2,
// 36}, {2, 38}.
std::vector<Access> Regular(std::initializer_list<int> registers)
{
    std::vector<Access> log;
    for (int r : registers)
        log.push_back({2, r});
    return log;
}

// The same for float registers, read with access code 32. Pages that mix codes, such as Brennik
// with 32, 22 and 12, spell their pairs out in the case.
std::vector<Access> Floats(std::initializer_list<int> registers)
{
    std::vector<Access> log;
    for (int r : registers)
        log.push_back({32, r});
    return log;
}

// The chip and the Wispen flag decide registers as well as texts: a 1In1Out Aducm361 reads its
// output from 288 and 290, but with the Wispen flag from 320 and 322.
void Ostra(ModelVersionRecord& v, const char* type, const char* layout, const char* chip, bool wispen = false)
{
    v.SOstraQarv.inputType = QString::fromLatin1(type);
    v.SOstraQarv.numOfCH = QString::fromLatin1(layout);
    v.SOstraQarv.solutionMCU = QString::fromLatin1(chip);
    v.SOstraQarv.IsQarvWispen = wispen;
}

// The layout decides what registers 36 and 38 mean. For 1In1Out they are the only output, shown in
// volts at half the count, 4001 as 2.000. For 2In2Out they are the second output, in mA at the
// full count, 4000 as 4.000, and the first output moves to 32 and 34.
void Rundel(ModelVersionRecord& v, const char* layout, const char* chip)
{
    v.SRundel.numOfCH = QString::fromLatin1(layout);
    v.SRundel.solutionMCU = QString::fromLatin1(chip);
}

// Wend takes its channel counts as numbers, not as a layout text. The outputs add the 10kΩ and
// 2.2kΩ rows too, which appear even when no sensor type is set.
void Wend(ModelVersionRecord& v, const char* type, int inputs, int outputs)
{
    v.SWend.sensortype = QString::fromLatin1(type);
    v.SWend.inputcount = inputs;
    v.SWend.outputcount = outputs;
}

const std::vector<ReadBackCase>& Cases()
{
    // Built once, at the first call, and kept until the program ends, so references to a case stay
    // valid across tests. The texts from LoadLangString are fetched at that moment too and do not
    // follow a later change of language, so the first call belongs inside a test, after the
    // fixture's set-up.
    static const std::vector<ReadBackCase> cases = {
        {"Ostra RTD one channel", "DebugGetPara_Ostra_Qarv", false,
         [](ModelVersionRecord& v) { Ostra(v, "RTD", "1In1Out", "C8051F350"); },
         [](RegisterMemory& m) { m.SetU16(296, 0x0300); m.SetU16(298, 30010); m.SetU16(320, 4000); m.SetU16(322, 20000); },
         {{"DebugRtdCH1", U("CH1：300.1Ω"), "300.10"}, {"Debug4mACH1", U("CH1：4mA"), "4.000"},
          {"Debug20mACH1", U("CH1：20mA"), "20.000"}},
         Regular({296, 298, 320, 322})},
        // The Aducm361 keeps the high part in the second register; only the pair's second byte counts.
        {"Ostra TC two channels, Aducm361", "DebugGetPara_Ostra_Qarv", false,
         [](ModelVersionRecord& v) { Ostra(v, "TC", "2In2Out", "Aducm361"); },
         [](RegisterMemory& m) {
             // 298 and 306 are the high parts here. For channel 1 that gives 0 + 1 x 65535 =
             // 65535, shown in hundredths as 655.35. Channel 2 has no high part, and its 30010 is
             // shown as 300.10.
             m.SetU16(298, 0x0001); m.SetU16(296, 0); m.SetU16(306, 0); m.SetU16(304, 30010);
             // 0x0101 proves that the upper byte is dropped: only the 1 below it counts, giving
             // 65535, where the whole word would multiply by 257. Millivolts are shown unscaled
             // with one decimal, so 100 reads 100.0.
             m.SetU16(314, 0x0101); m.SetU16(312, 0); m.SetU16(318, 0); m.SetU16(316, 100);
             // Currents are stored in thousandths: 4001 reads 4.001. The second output lies below
             // the first, at 288 and 290, but is read after it.
             m.SetU16(320, 4001); m.SetU16(322, 19999); m.SetU16(288, 4000); m.SetU16(290, 20000);
         },
         {{"DebugRtdCH1", U("CH1：300.1Ω"), "655.35"}, {"DebugRtdCH2", U("CH2：300.1Ω"), "300.10"},
          {"DebugMVCH1", U("CH1：100mV"), "65535.0"}, {"DebugMVCH2", U("CH2：100mV"), "100.0"},
          {"Debug4mACH1", U("CH1：4mA"), "4.001"}, {"Debug20mACH1", U("CH1：20mA"), "19.999"},
          {"Debug4mACH2", U("CH2：4mA"), "4.000"}, {"Debug20mACH2", U("CH2：20mA"), "20.000"}},
         Regular({298, 296, 306, 304, 314, 312, 318, 316, 320, 322, 288, 290})},
        // The single output of an Aducm361 that is not a Wispen lies in the second channel's registers.
        {"Ostra R, 1In1Out Aducm361", "DebugGetPara_Ostra_Qarv", false,
         [](ModelVersionRecord& v) { Ostra(v, "R", "1In1Out", "Aducm361"); },
         [](RegisterMemory& m) { m.SetU16(298, 0); m.SetU16(296, 1000); m.SetU16(288, 4000); m.SetU16(290, 20000); },
         {{"DebugRtdCH1", U("CH1:10kΩ"), "10.00"}, {"Debug4mACH1", U("CH1：4mA"), "4.000"},
          {"Debug20mACH1", U("CH1：20mA"), "20.000"}},
         Regular({298, 296, 288, 290})},
        {"Ostra without a type, Wispen", "DebugGetPara_Ostra_Qarv", false,
         [](ModelVersionRecord& v) { Ostra(v, "", "1In1Out", "Aducm361", true); }, [](RegisterMemory&) {},
         {{"DebugRtdCH1", U("CH1：300.1Ω"), "0.00"}, {"Debug4mACH1", U("CH1：4mA"), "0.000"},
          {"Debug20mACH1", U("CH1：20mA"), "0.000"}},
         Regular({298, 296, 320, 322})},
        {"Ostra mV, 1In2Out", "DebugGetPara_Ostra_Qarv", false,
         [](ModelVersionRecord& v) { Ostra(v, "mV", "1In2Out", "C8051F350"); },
         [](RegisterMemory& m) { m.SetU16(312, 0x0000); m.SetU16(314, 100); },
         {{"DebugMVCH1", U("CH1：100mV"), "100.0"}, {"Debug4mACH1", U("CH1：4mA"), "0.000"},
          {"Debug20mACH1", U("CH1：20mA"), "0.000"}, {"Debug4mACH2", U("CH2：4mA"), "0.000"},
          {"Debug20mACH2", U("CH2：20mA"), "0.000"}},
         Regular({312, 314, 320, 322, 288, 290})},
        // The first output counts in half steps (remainder dropped).
        {"Rundel 1In1Out Aducm361", "DebugGetPara_Rundel_Qarv", false,
         [](ModelVersionRecord& v) { Rundel(v, "1In1Out", "Aducm361"); },
         [](RegisterMemory& m) { m.SetU16(36, 4001); m.SetU16(38, 20000); },
         {{"Debug4mACH1", U("CH1：2V"), "2.000"}, {"Debug20mACH1", U("CH1：10V"), "10.000"}}, Regular({36, 38})},
        {"Rundel 2In2Out", "DebugGetPara_Rundel_Qarv", false,
         [](ModelVersionRecord& v) { Rundel(v, "2In2Out", "Aducm361"); },
         [](RegisterMemory& m) { m.SetU16(32, 8000); m.SetU16(34, 40001); m.SetU16(36, 4000); m.SetU16(38, 20000); },
         {{"Debug4mACH1", U("CH1：2V"), "4.000"}, {"Debug20mACH1", U("CH1：10V"), "20.000"},
          {"Debug4mACH2", U("CH2：4mA"), "4.000"}, {"Debug20mACH2", U("CH2：20mA"), "20.000"}},
         Regular({32, 34, 36, 38})},
        // A bipolar input: signed from 32767 on, its points at +1 V and +10 V, no voltage points (six reads, eight rows).
        {"Hesk bipolar input", "DebugGetPara_Hesk", false,
         [](ModelVersionRecord& v) { v.SHesk.inputType = "PV"; v.SHesk.outputType = "mA"; },
         [](RegisterMemory& m) {
             // From 32767 on, 65536 is subtracted: 65535 becomes -1 and 32767 becomes -32769. The
             // bipolar output case below shows the other side of the boundary, where 32766 is
             // still positive.
             m.SetU16(290, 65535); m.SetU16(292, 32767); m.SetU16(302, 4000); m.SetU16(304, 20000);
             // Voltage outputs are divided by 2500: 2500 gives 1.000 and 25000 gives 10.000. A
             // bipolar output is divided the same way after the sign is applied: 32766 gives
             // 13.106, and 65534 counts as -2 and gives -0.001.
             m.SetU16(306, 2500); m.SetU16(308, 25000);
         },
         {{"DebugInput4mA", "1V", "-1"}, {"DebugInput20mA", "10V", "-32769"}, {"DebugInput1V", "1V", LoadLangString(3830)},
          {"DebugInput10V", "10V", LoadLangString(3830)}, {"DebugOutput4mA", "4mA", "4.000"},
          {"DebugOutput20mA", "20mA", "20.000"}, {"DebugOutput1V", "1V", "1.000"},
          {"DebugOutput10V", "10V", "10.000"}},
         Regular({290, 292, 302, 304, 306, 308})},
        {"Hesk bipolar output", "DebugGetPara_Hesk", false,
         [](ModelVersionRecord& v) { v.SHesk.inputType = "mA"; v.SHesk.outputType = "PV"; },
         [](RegisterMemory& m) { m.SetU16(282, 4000); m.SetU16(284, 32766); m.SetU16(310, 32766); m.SetU16(312, 65534); },
         {{"DebugInput4mA", "4mA", "4000"}, {"DebugInput20mA", "20mA", "32766"}, {"DebugInput1V", "1V", "0"},
          {"DebugInput10V", "10V", "0"}, {"DebugOutput4mA", "1V", "13.106"},
          {"DebugOutput20mA", "10V", "-0.001"}, {"DebugOutput1V", "1V", LoadLangString(9740)},
          {"DebugOutput10V", "10V", LoadLangString(9740)}},
         Regular({282, 284, 286, 288, 310, 312})},
        {"Lumbo three outputs", "DebugGetPara_Lumbo", false,
         [](ModelVersionRecord& v) { v.SLumbo.numOfCH = "1In3Out"; },
         [](RegisterMemory& m) { m.SetU16(284, 20000); m.SetU16(320, 19990); },
         {{"DebugInput20mA", "Input 20mA", "20000"}, {"Debug4mACH1", "CH1:4mA", "0.000"},
          {"Debug20mACH1", "CH1:20mA", "0.000"}, {"Debug4mACH2", "CH2:4mA", "0.000"},
          {"Debug20mACH2", "CH2:20mA", "0.000"}, {"Debug4mACH3", "CH3:4mA", "0.000"},
          {"Debug20mACH3", "CH3:20mA", "19.990"}},
         Regular({284, 302, 304, 310, 312, 318, 320})},
        {"Lumbo unknown layout", "DebugGetPara_Lumbo", false,
         [](ModelVersionRecord& v) { v.SLumbo.numOfCH = "2In2Out"; }, [](RegisterMemory&) {},
         {{"DebugInput20mA", "Input 20mA", "0"}, {"Debug4mACH1", "CH1:4mA", "0.000"},
          {"Debug20mACH1", "CH1:20mA", "0.000"}},
         Regular({284, 302, 304})},
        {"Pelko", "DebugGetPara_Pelko", false, [](ModelVersionRecord&) {},
         [](RegisterMemory& m) { m.SetU16(658, 0); m.SetU16(660, 0x0FA0); m.SetU16(662, 65535); },
         {{"Debug0mA", "0mA", "0"}, {"Debug4mA", "4mA", "4000"}, {"Debug20mA", "20mA", "65535"}},
         Regular({658, 660, 662})},
        // Six floats, two checksums and the switch byte.
        {"Brennik", "DebugGetPara_Brennik", true, [](ModelVersionRecord&) {},
         [](RegisterMemory& m) {
             // The page reads in the order of its rows, not of the addresses: 74, 66, 18, 22, then
             // 90 and 94.
             m.SetFloat(74, 300.1f); m.SetFloat(66, 100.0f); m.SetFloat(18, 4.0f); m.SetFloat(22, 20.0f);
             // The checksums are shown as unsigned decimals, so 0xFFFF must read 65535 and not -1.
             m.SetFloat(90, 12.05f); m.SetFloat(94, 3.3f); m.SetU16(102, 0xFFFF); m.SetU16(104, 4660);
             // A switch byte of 0 reads Closed; the Dorsalo case uses 255 for Open.
             m.SetU8(98, 0);
         },
         {{"DebugRtd", U("RTD："), "300.100"}, {"DebugMV", U("mV："), "100.000"}, {"Debug4mA", U("4mA："), "4.000"},
          {"Debug20mA", U("20mA："), "20.000"}, {"DebugMasterVcc12V", "Master 12V: ", "12.050"},
          {"DebugMasterVcc3.3V", "Master 3.3V: ", "3.300"}, {"DebugMasterFlashCRC", "Master flash: ", "65535"},
          {"DebugSlaverFlashCRC", "Slave flash: ", "4660"}, {"DebugDiagnoseSwitch", "Diagnosis switch: ", "Closed"}},
         {{32, 74}, {32, 66}, {32, 18}, {32, 22}, {32, 90}, {32, 94}, {22, 102}, {22, 104}, {12, 98}}},
        {"Dorsalo", "DebugGetPara_Dorsalo", true, [](ModelVersionRecord&) {},
         [](RegisterMemory& m) { m.SetFloat(212, 4.5f); m.SetFloat(180, 3.9f); m.SetU8(312, 255); },
         {{"DebugRtd", U("RTD："), "0.000"}, {"DebugMV", U("mV："), "0.000"}, {"Debug4mA", U("CH1 4mA："), "4.500"},
          {"Debug20mA", U("CH1 20mA："), "0.000"}, {"Debug4mA", U("CH2 4mA："), "3.900"},
          {"Debug20mA", U("CH2 20mA："), "0.000"}, {"DebugDiagnoseSwitch", "Diagnosis switch: ", "Open"}},
         {{32, 136}, {32, 140}, {32, 212}, {32, 216}, {32, 180}, {32, 184}, {12, 312}}},
        {"Nimbo", "DebugGetPara_Nimbo", true, [](ModelVersionRecord&) {},
         [](RegisterMemory& m) { m.SetFloat(92, 300.1f); m.SetFloat(40, 20.0f); },
         {{"DebugRtd", U("RTD："), "300.100"}, {"DebugMV", U("mV："), "0.000"}, {"Debug4mA", U("4mA："), "0.000"},
          {"Debug20mA", U("20mA："), "20.000"}},
         Floats({92, 84, 36, 40})},
        // Two-word values: low + (high mod 256) x 65535.
        {"Yelvan", "DebugGetPara_Yelvan", true, [](ModelVersionRecord& v) { v.SYelvan.inputType = "RTD"; },
         [](RegisterMemory& m) {
             // RTD: 0x0101 mod 256 is 1, so 100 + 1 x 65535 = 65635, shown in hundredths as
             // 656.35. Millivolts: 5 + 2 x 65535 = 131075, shown without scaling. Here the low
             // word comes first, unlike the Aducm361 pairs of Ostra.
             m.SetU16(296, 100); m.SetU16(298, 0x0101); m.SetU16(312, 5); m.SetU16(314, 2); m.SetU16(320, 4000);
             m.SetU16(322, 20000);
         },
         {{"DebugRtdCH1", U("300.1Ω"), "656.35"}, {"DebugMVCH1", "100mV", "131075"},
          {"Debug4mACH1", "Output 4mA", "4.000"}, {"Debug20mACH1", "Output 20mA", "20.000"}},
         Regular({296, 298, 312, 314, 320, 322})},
        {"Yelvan current input", "DebugGetPara_Yelvan", true, [](ModelVersionRecord& v) { v.SYelvan.inputType = "mA"; },
         [](RegisterMemory& m) { m.SetU16(318, 4000); m.SetU16(350, 20000); },
         {{"DebugRtdCH1", "Input 4mA", "4000"}, {"DebugMVCH1", "Input 20mA", "20000"},
          {"Debug4mACH1", "Output 4mA", "0.000"}, {"Debug20mACH1", "Output 20mA", "0.000"}},
         Regular({318, 350, 320, 322})},
        {"Wend RTD", "DebugGetPara_Wend", true, [](ModelVersionRecord& v) { Wend(v, "RTD", 1, 1); },
         [](RegisterMemory& m) { m.SetFloat(384, 300.1f); m.SetFloat(392, 10000.0f); },
         {{"DebugRtdCH1", U("CH1：300.1Ω"), "300.100"}, {"Debug4mACH1", U("CH1：4mA"), "0.000"},
          {"Debug10kCH1", U("CH1：10kΩ"), "10000.000"}, {"Debug20mACH1", U("CH1：20mA"), "0.000"}},
         Floats({384, 472, 392, 476})},
        {"Wend V, two channels", "DebugGetPara_Wend", true, [](ModelVersionRecord& v) { Wend(v, "V", 2, 2); },
         [](RegisterMemory& m) { m.SetFloat(404, 5.0f); m.SetFloat(428, 4.99996f); },
         {{"DebugMVCH1", U("CH1：5V"), "5.0000"}, {"DebugMVCH2", U("CH2：5V"), "5.0000"},
          {"Debug4mACH1", U("CH1：4mA"), "0.000"}, {"Debug10kCH1", U("CH1：10kΩ"), "0.000"},
          {"Debug20mACH1", U("CH1：20mA"), "0.000"}, {"Debug2.2kCH2", U("CH2：2.2kΩ"), "0.000"},
          {"Debug4mACH2", U("CH2：4mA"), "0.000"}, {"Debug20mACH2", U("CH2：20mA"), "0.000"}},
         Floats({404, 428, 472, 392, 476, 432, 504, 508})},
        {"Wend R", "DebugGetPara_Wend", true, [](ModelVersionRecord& v) { Wend(v, "R", 1, 1); },
         [](RegisterMemory& m) { m.SetFloat(408, 2500.0f); },
         {{"DebugRtdCH1", U("CH1：300.1Ω"), "0.000"}, {"DebugMVCH1", U("CH1：2.5KΩ"), "2500.000"},
          {"Debug4mACH1", U("CH1：4mA"), "0.000"}, {"Debug10kCH1", U("CH1：10kΩ"), "0.000"},
          {"Debug20mACH1", U("CH1：20mA"), "0.000"}},
         Floats({384, 408, 472, 392, 476})},
        {"Wend without a type, two outputs", "DebugGetPara_Wend", true, [](ModelVersionRecord& v) { Wend(v, "", 2, 2); },
         [](RegisterMemory&) {},
         {{"Debug4mACH1", U("CH1：4mA"), "0.000"}, {"Debug10kCH1", U("CH1：10kΩ"), "0.000"},
          {"Debug20mACH1", U("CH1：20mA"), "0.000"}, {"Debug2.2kCH2", U("CH2：2.2kΩ"), "0.000"},
          {"Debug4mACH2", U("CH2：4mA"), "0.000"}, {"Debug20mACH2", U("CH2：20mA"), "0.000"}},
         Floats({472, 392, 476, 432, 504, 508})},
    };
    return cases;
}

// The first case of the page key.
const ReadBackCase& CaseOf(const char* key)
{
    // The comparison through string_view is by content; two char pointers would compare by
    // address. Where several cases share a key, the order of the table decides, so for Rundel this
    // gives 1In1Out.
    for (const ReadBackCase& c : Cases())
        if (std::string_view(c.key) == key)
            return c;
    // A key that is not in the table yields the first case, Ostra RTD, and no error, so keys must
    // be spelled exactly as in the table.
    return Cases().front();
}

// Open prepares everything in the order the page needs: version record, device with its registers,
// then the page. The tests only press the button and look at the rows and the log of accesses.
class ReadBackPages : public ReadBackTest
{
protected:
    // The case's page on a fresh device with its presets.
    CMyDebugGetParaDlgVP* Open(const ReadBackCase& c)
    {
        // The record is global. Without the reset, fields set by an earlier case, such as the
        // Wispen flag, would still hold for the next one.
        g_Selection.version = ModelVersionRecord{};
        g_Selection.version.typeDlgDebugGetPara = QString::fromLatin1(c.key);
        c.variant(g_Selection.version);
        // The device starts and gets its values before the page is shown. Since every Open starts
        // a device, faults have to be injected after it, not before.
        if (c.registerFraming)
            c.presets(StartRegister().Memory());
        else
            c.presets(StartRegular().Memory());
        return ShowPages();
    }
};

}  // namespace

// The cases run one after another in a single test; the trace names the one that fails. A fatal
// assertion ends the whole loop, the other checks let it go on.
TEST_F(ReadBackPages, EachLineReadsItsRegistersInOrderAndShowsTheirTexts)
{
    for (const ReadBackCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        CMyDebugGetParaDlgVP* page = Open(c);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(UploadButton(page), nullptr);
        UploadButton(page)->click();
        // The rows can be compared right after the click because the upload runs to its end inside
        // it.
        EXPECT_EQ(Rows(*page), c.rows);
        EXPECT_TRUE(AccessesAre(c.reads));
        EXPECT_EQ(page->m_pStatus->text(), "Upload Complete!");
        // A complete upload ends at 0x7FFF whatever the number of rows, not at a multiple of the
        // step per row.
        EXPECT_EQ(page->m_pProgress->value(), 0x7FFF);
        EXPECT_EQ(boxes.Count(), 0u);
        // Nothing of the tab writes to the device.
        for (const Access& a : Accesses())
            EXPECT_TRUE(a.first == 2 || a.first == 12 || a.first == 22 || a.first == 32) << a.first;
    }
}

TEST_F(ReadBackPages, SilenceStopsTheUploadAtThatValue)
{
    // The third value of the Brennik page (4 mA point) gets no reply: the first two stay shown.
    const ReadBackCase& brennik = CaseOf("DebugGetPara_Brennik");
    CMyDebugGetParaDlgVP* page = Open(brennik);
    ASSERT_NE(page, nullptr);
    // The fourth row, behind the failing one, gets a text of its own, which shows that the upload
    // neither fills nor clears rows it does not reach.
    page->m_Group.m_Items[3]->m_pEdit->setText(QStringLiteral("typed"));
    // Only reads with code 32 at register 18 stay unanswered, so 74 and 66 before it still deliver
    // their values.
    Device().InjectFaultAt(32, 18, devsim::Fault::Silence, -1);  // the 4 mA point's register
    UploadButton(page)->click();
    const std::vector<ReadBackRow> rows = Rows(*page);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0].text, "300.100");
    EXPECT_EQ(rows[1].text, "100.000");
    // The row of the failing value ends up empty, in contrast to the untouched row after it.
    EXPECT_EQ(rows[2].text, "");
    EXPECT_EQ(rows[3].text, "typed");
    EXPECT_EQ(page->m_pStatus->text(), Text(3811) + "Upload Failure");
    // Nine rows share the bar: 0x8000 / 9 is 3640 in whole numbers, and two finished values make
    // 7280. The failing value adds nothing.
    EXPECT_EQ(page->m_pProgress->value(), 2 * (0x8000 / 9));
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, Text(3177));
    // No read after the failing value.
    for (const Access& a : Accesses())
        EXPECT_TRUE(a == Access(32, 74) || a == Access(32, 66) || a == Access(32, 18)) << a.second;

    // In Chinese the failure text follows the caption directly, too.
    Device().ClearFaults();
    // The language is set before Open so that the page is built under it.
    g_LocalEntry.typeOfLanguadge = QStringLiteral("Chinese");
    const ReadBackCase& rundel = CaseOf("DebugGetPara_Rundel_Qarv");
    page = Open(rundel);
    ASSERT_NE(page, nullptr);
    // Without a register the fault hits the very first read, so the progress below stays at 0.
    Device().InjectFault(devsim::Fault::Silence, -1);
    UploadButton(page)->click();
    // The first output's rows have no caption: the default single space names the value.
    EXPECT_EQ(page->m_pStatus->text(), QString::fromUtf8(" 上传失败"));
    EXPECT_EQ(page->m_pProgress->value(), 0);
}

TEST_F(ReadBackPages, APressDuringARunningUploadIsRefused)
{
    const ReadBackCase& pelko = CaseOf("DebugGetPara_Pelko");
    CMyDebugGetParaDlgVP* page = Open(pelko);
    ASSERT_NE(page, nullptr);
    bool refused = false;
    // Pressed again while the first read waits for its reply.
    QTimer::singleShot(0, page, [&] {
        refused = !page->OnBnClickedUploadPara();
        EXPECT_EQ(page->m_pStatus->text(), "Uploading...");
    });
    EXPECT_TRUE(page->OnBnClickedUploadPara());
    EXPECT_TRUE(refused);
    // The refused press leaves no trace: each register is read once, and the first upload still
    // completes without a box.
    EXPECT_TRUE(AccessesAre(Regular({658, 660, 662})));
    EXPECT_EQ(page->m_pStatus->text(), "Upload Complete!");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ReadBackPages, LumboLabelsPickTheRegistersAtEachRead)
{
    // A copy, because the table is shared and const. The new variant asks for four outputs, which
    // no case in the table has, so the copy's rows and reads no longer apply and are not used.
    ReadBackCase c = CaseOf("DebugGetPara_Lumbo");
    c.variant = [](ModelVersionRecord& v) { v.SLumbo.numOfCH = "1In4Out"; };
    // The combo boxes and row members exist on the Lumbo page class only; the cast gives null if
    // another page was opened.
    auto* page = dynamic_cast<DebugLumboGetParaDlg*>(Open(c));
    ASSERT_NE(page, nullptr);
    // One row for the input and two for each of the four outputs.
    ASSERT_EQ(page->m_Group.m_Items.size(), 9u);
    EXPECT_EQ(page->m_InputType->count(), 2);
    EXPECT_EQ(page->m_InputType->itemText(0), Text(3314));

    // Voltage picked on the input and on CH4; the labels change, the shown values stay.
    page->m_InputType->setCurrentIndex(1);
    page->OnCbnSelchangeInputType();
    page->m_ChannelType[3]->setCurrentIndex(1);
    // The handler counts channels from 1 while the arrays count from 0, so 4 goes with index 3.
    page->OnCbnSelchangeTypeCH(4);
    // The input label is a fixed Chinese text after a change, although this test does not switch
    // the language.
    EXPECT_EQ(PageLayout::RowLabel(page->m_Input20mA), QString::fromUtf8("输入10V"));
    EXPECT_EQ(PageLayout::RowLabel(page->m_Low[3]), "CH4:1V");
    EXPECT_EQ(PageLayout::RowLabel(page->m_High[3]), "CH4:10V");
    // Picking another type only relabels the rows; the device is not asked until the button is
    // pressed.
    EXPECT_TRUE(Accesses().empty());
    UploadButton(page)->click();
    // The voltage input is read from 288 in place of 284, and CH4 on voltage from 336 and 338. The
    // other three channels keep the registers they have on current.
    EXPECT_TRUE(AccessesAre(Regular({288, 302, 304, 310, 312, 318, 320, 336, 338})));

    // Back to current: the input label is the literal current text, and 284 is read again.
    page->m_InputType->setCurrentIndex(0);
    page->OnCbnSelchangeInputType();
    EXPECT_EQ(PageLayout::RowLabel(page->m_Input20mA), QString::fromUtf8("输入20mA"));
    // The log is emptied first; otherwise its front would still be the 288 of the first upload.
    ResetRequests();
    UploadButton(page)->click();
    ASSERT_FALSE(Accesses().empty());
    EXPECT_EQ(Accesses().front(), Access(2, 284));
    // Only the input went back to current. CH4 is still on voltage, so the last read remains 338.
    EXPECT_EQ(Accesses().back(), Access(2, 338));
}
