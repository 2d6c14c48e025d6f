/*
 * Shows the calibration points stored in the device as text. OnInitDialog gives each of the four
 * items a reader built by Resistance, Millivolt or Output, and lays it out with a label. A reader
 * fetches its registers through ReadWord or ReadSplit, formats the number and returns false with
 * the text untouched when a read fails. The input readers look up the input type at each run,
 * whereas the labels are fixed when the page is built.
 */
#include "lines/yelvan/DebugYelvanDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "platform/Numbers.h"

namespace {

bool CurrentInput()
{
    return g_Selection.version.SYelvan.inputType == QLatin1String("mA");
}

bool ReadWord(CDeviceComm& comm, int address, int* value)
{
    std::uint16_t raw = 0;
    if (!comm.ReadU16(address, 2, &raw))
        return false;
    *value = raw;
    return true;
}

// The calibration page stores these points as remainder (low register) and quotient (low byte
// of the high register) of a division by 65535.
bool ReadSplit(CDeviceComm& comm, int lowAddress, int highAddress, long* joined)
{
    // Low 5 and high 1 join to 5 + 65535 = 65540; high 257 gives the same, since only its
    // remainder by 256 counts.
    int low = 0, high = 0;
    if (!ReadWord(comm, lowAddress, &low) || !ReadWord(comm, highAddress, &high))
        return false;
    *joined = long(low) + long(high % 256) * 65535L;
    return true;
}

CReadBackItem::Reader Resistance()
{
    return [](CDeviceComm& comm, QString& text) {
        if (CurrentInput()) {
            int value = 0;
            if (!ReadWord(comm, 318, &value))
                return false;
            // On a current input the stored word is shown as it is, without a scale.
            text = CFormat("%d", value);
            return true;
        }
        long joined = 0;
        if (!ReadSplit(comm, 296, 298, &joined))
            return false;
        // The joined number is in hundredths: 30010 is shown as 300.10.
        text = CFormat("%.2f", double(joined) / 100.0);
        return true;
    };
}

CReadBackItem::Reader Millivolt()
{
    return [](CDeviceComm& comm, QString& text) {
        if (CurrentInput()) {
            int value = 0;
            if (!ReadWord(comm, 350, &value))
                return false;
            text = CFormat("%d", value);
            return true;
        }
        long joined = 0;
        if (!ReadSplit(comm, 312, 314, &joined))
            return false;
        text = CFormat("%ld", joined);
        return true;
    };
}

CReadBackItem::Reader Output(int address)
{
    // The address is captured by value because the reader runs after this function has returned.
    return [=](CDeviceComm& comm, QString& text) {
        int value = 0;
        if (!ReadWord(comm, address, &value))
            return false;
        // Stored in thousandths: 4000 is shown as 4.000.
        text = CFormat("%.3f", value / 1000.0);
        return true;
    };
}

}  // namespace

CDebugYelvanGetPara::CDebugYelvanGetPara(QWidget* parent) : CMyDebugGetParaDlgVP(kTemplateId, parent) {}

CDebugYelvanGetPara::~CDebugYelvanGetPara() = default;

bool CDebugYelvanGetPara::OnInitDialog()
{
    CMyDebugGetParaDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3800);
    m_Group.m_Items.clear();
    m_RtdCH1.SetReader(Resistance());
    m_MVCH1.SetReader(Millivolt());
    m_4mACH1.SetReader(Output(320));
    m_20mACH1.SetReader(Output(322));

    const bool current = CurrentInput();
    PageLayout layout(this);
    layout.AddReadBack(this, m_RtdCH1,
                       ItemDecl("DebugRtdCH1", 3813)
                           .Label(current ? LoadLangString(3204) : QString::fromUtf8("300.1Ω")));
    layout.AddReadBack(this, m_MVCH1,
                       ItemDecl("DebugMVCH1", 3831).Label(current ? LoadLangString(4052) : QStringLiteral("100mV")));
    layout.AddReadBack(this, m_4mACH1, ItemDecl("Debug4mACH1", 3816).Label(LoadLangString(3207)));
    layout.AddReadBack(this, m_20mACH1, ItemDecl("Debug20mACH1", 3817).Label(LoadLangString(3208)));
    layout.AddUploadBar(this, 3804);
    return true;
}
