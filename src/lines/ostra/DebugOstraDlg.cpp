/*
 * Fills a read-back page with calibration points taken from the device. OnInitDialog gives each
 * item a reader, then lays out the rows that the input type and channel layout call for. A reader
 * is a lambda that holds its register addresses by value; when run, it checks the chip, swaps or
 * replaces addresses to suit and formats the text. If a register read fails, it returns false and
 * leaves the text alone.
 */
#include "lines/ostra/DebugOstraDlg.h"

#include "comm/DeviceComm.h"
#include "config/FeatureRecords.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/common/RegularItems.h"
#include "platform/Numbers.h"

namespace {

bool Aducm361()
{
    return OstraFeature().solutionMCU == QLatin1String("Aducm361");
}

// The calibration page stores these points as quotient and remainder of a division by 65535:
// the high part (second byte of a pair) and the low word. The Aducm361 keeps them the other
// way round.
bool ReadSplit(CDeviceComm& comm, int highAddress, int lowAddress, double* joined)
{
    // The addresses are by-value parameters, so the swap ends with this call and the pair held by
    // the reader keeps its order for the next run.
    if (Aducm361())
        std::swap(highAddress, lowAddress);
    int high = 0, low = 0;
    // The low word is not read when the high part fails, and joined is written only after both
    // succeed. A high part of 2 and a low word of 1000 give 2 × 65535 + 1000 = 132070.
    if (!ReadRegularSecondByte(comm, highAddress, &high) || !ReadRegularU16(comm, lowAddress, &low))
        return false;
    *joined = double(high) * 65535.0 + double(low);
    return true;
}

CReadBackItem::Reader Resistance(int highAddress, int lowAddress)
{
    return [=](CDeviceComm& comm, QString& text) {
        double joined = 0;
        if (!ReadSplit(comm, highAddress, lowAddress, &joined))
            return false;
        // The joined value counts hundredths: 30010 shows as 300.10.
        text = CFormat("%.2f", joined / 100.0);
        return true;
    };
}

CReadBackItem::Reader Millivolt(int highAddress, int lowAddress)
{
    return [=](CDeviceComm& comm, QString& text) {
        double joined = 0;
        if (!ReadSplit(comm, highAddress, lowAddress, &joined))
            return false;
        text = CFormat("%.1f", joined);
        return true;
    };
}

// Output points in 0.001 mA; the single output of an Aducm361 "1In1Out" (not Wispen) keeps
// its points in the second channel's registers.
CReadBackItem::Reader Output(int address, int singleOutputAddress = 0)
{
    return [=](CDeviceComm& comm, QString& text) {
        const AnalogFeatureRecord& f = OstraFeature();
        // A zero singleOutputAddress, the default, rules the replacement out, so the channel 2
        // points stay at their own address.
        const bool single = singleOutputAddress && f.numOfCH == QLatin1String("1In1Out") && Aducm361()
                            && !f.IsQarvWispen;
        int raw = 0;
        if (!ReadRegularU16(comm, single ? singleOutputAddress : address, &raw))
            return false;
        text = CFormat("%.3f", raw / 1000.0);
        return true;
    };
}

}  // namespace

CDebugOstraGetPara::CDebugOstraGetPara(QWidget* parent) : CMyDebugGetParaDlgVP(kTemplateId, parent) {}

CDebugOstraGetPara::~CDebugOstraGetPara() = default;

bool CDebugOstraGetPara::OnInitDialog()
{
    CMyDebugGetParaDlgVP::OnInitDialog();
    m_Group.m_NameCn = QString::fromUtf8("标定参数上传");
    m_Group.m_Items.clear();
    m_RtdCH1.SetReader(Resistance(296, 298));
    m_RtdCH2.SetReader(Resistance(304, 306));
    m_MVCH1.SetReader(Millivolt(312, 314));
    m_MVCH2.SetReader(Millivolt(316, 318));
    // 288 and 290 are both channel 1's alternative and channel 2's own registers. The two uses
    // never share a page: the alternative needs 1In1Out, and that layout gets no channel 2 rows.
    m_4mACH1.SetReader(Output(320, 288));
    m_20mACH1.SetReader(Output(322, 290));
    m_4mACH2.SetReader(Output(288));
    m_20mACH2.SetReader(Output(290));

    const AnalogFeatureRecord& f = OstraFeature();
    const QString& type = f.inputType;
    const bool twoInputs = f.numOfCH == QLatin1String("2In2Out");
    const bool resistance = type == QLatin1String("R");
    PageLayout layout(this);
    layout.AddTitle(LoadLangString(3800));
    // TC, UniV and JK pass this test and the next one, so they get resistance and millivolt rows;
    // mV gets no resistance row and R no millivolt row.
    if (type != QLatin1String("mV")) {
        const char* ch1 = resistance ? "CH1:10kΩ" : "CH1：300.1Ω";
        layout.AddReadBack(this, m_RtdCH1, ItemDecl("DebugRtdCH1", 3813).Label(QString::fromUtf8(ch1)));
        if (twoInputs) {
            const char* ch2 = resistance ? "CH2:10kΩ" : "CH2：300.1Ω";
            layout.AddReadBack(this, m_RtdCH2, ItemDecl("DebugRtdCH2", 3814).Label(QString::fromUtf8(ch2)));
        }
    }
    if (type == QLatin1String("mV") || type == QLatin1String("TC") || type == QLatin1String("UniV")
        || type == QLatin1String("JK")) {
        layout.AddReadBack(this, m_MVCH1, ItemDecl("DebugMVCH1", 3831).Label(QString::fromUtf8("CH1：100mV")));
        if (twoInputs)
            layout.AddReadBack(this, m_MVCH2, ItemDecl("DebugMVCH2", 3815).Label(QString::fromUtf8("CH2：100mV")));
    }
    layout.AddReadBack(this, m_4mACH1, ItemDecl("Debug4mACH1", 3816).Label(QString::fromUtf8("CH1：4mA")));
    layout.AddReadBack(this, m_20mACH1, ItemDecl("Debug20mACH1", 3817).Label(QString::fromUtf8("CH1：20mA")));
    // Outputs are judged apart from inputs: 1In2Out gets these rows although twoInputs is false.
    if (f.numOfCH != QLatin1String("1In1Out")) {
        layout.AddReadBack(this, m_4mACH2, ItemDecl("Debug4mACH2", 3818).Label(QString::fromUtf8("CH2：4mA")));
        layout.AddReadBack(this, m_20mACH2, ItemDecl("Debug20mACH2", 3819).Label(QString::fromUtf8("CH2：20mA")));
    }
    layout.AddUploadBar(this, 3804);
    return true;
}
