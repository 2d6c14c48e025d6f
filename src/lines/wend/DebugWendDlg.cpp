/*
 * Builds a page that reads calibration values back from the device, with rows chosen by the sensor
 * type and by the input and output counts held in g_Selection. OnInitDialog first gives every item
 * its reader and then lays out the rows that apply to the selected device. SecondPoint picks the
 * register and number format by sensor type, while SecondPointLabels picks the caption by the same
 * type, so a change to one usually needs a matching change to the other.
 */
#include "lines/wend/DebugWendDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/wend/WendRegisters.h"
#include "platform/Numbers.h"

namespace {

QString SensorType()
{
    return g_Selection.version.SWend.sensortype;
}

// The match is exact and case-sensitive, so "RTD" does not cover "RTDTC"; a list has to name both
// where both are meant.
bool TypeIn(std::initializer_list<const char*> types)
{
    const QString type = SensorType();
    for (const char* t : types)
        if (type == QLatin1String(t))
            return true;
    return false;
}

// The second input point: current and voltage inputs show four decimals.
CReadBackItem::Reader SecondPoint(bool firstChannel)
{
    // The sensor type is looked up when the reader runs; only firstChannel is fixed when it is
    // made. On a failed read the text stays as it was.
    return [firstChannel](CDeviceComm& comm, QString& text) {
        const QString type = SensorType();
        int address = wend::kDebugSecondCH2;
        if (firstChannel) {
            if (type == QLatin1String("mA"))
                address = wend::kDebugMilliampCH1;
            else if (type == QLatin1String("V"))
                address = wend::kDebugVoltCH1;
            else if (type == QLatin1String("R"))
                address = wend::kDebugResistanceCH1;
            else
                address = wend::kDebugSecondCH1;
        }
        float value = 0;
        if (!comm.ReadFloat(address, 32, &value))
            return false;
        // The format follows the type for both channels: 15 becomes "15.0000" on an mA input, 100
        // becomes "100.000" on an mV one.
        const bool fine = type == QLatin1String("mA") || type == QLatin1String("V");
        text = fine ? CFormat("%.4f", double(value)) : CFormat("%.3f", double(value));
        return true;
    };
}

// The labels of the second input points name the type's calibration point.
std::pair<const char*, const char*> SecondPointLabels()
{
    const QString type = SensorType();
    if (type == QLatin1String("mA"))
        return {"CH1：15mA", "CH2：15mA"};
    if (type == QLatin1String("V"))
        return {"CH1：5V", "CH2：5V"};
    if (type == QLatin1String("R"))
        return {"CH1：2.5KΩ", "CH2：3KΩ"};
    return {"CH1：100mV", "CH2：100mV"};
}

}  // namespace

DebugWendGetPara::DebugWendGetPara(QWidget* parent) : CMyDebugGetParaDlgVP(kTemplateId, parent) {}

DebugWendGetPara::~DebugWendGetPara() = default;

bool DebugWendGetPara::OnInitDialog()
{
    CMyDebugGetParaDlgVP::OnInitDialog();
    m_Group.m_NameCn = QString::fromUtf8("标定参数上传");
    m_Group.m_Items.clear();
    m_RtdCH1.SetReader(FloatReader(wend::kDebugRtdCH1));
    m_RtdCH2.SetReader(FloatReader(wend::kDebugRtdCH2));
    m_MVCH1.SetReader(SecondPoint(true));
    m_MVCH2.SetReader(SecondPoint(false));
    m_4mACH1.SetReader(FloatReader(wend::kDebug4mACH1));
    m_22kRtdCH1.SetReader(FloatReader(wend::kDebug10kCH1));
    m_20mACH1.SetReader(FloatReader(wend::kDebug20mACH1));
    m_22kRtdCH2.SetReader(FloatReader(wend::kDebug22kCH2));
    m_4mACH2.SetReader(FloatReader(wend::kDebug4mACH2));
    m_20mACH2.SetReader(FloatReader(wend::kDebug20mACH2));

    const WendFeatureRecord& f = g_Selection.version.SWend;
    // Any count other than 2 leaves just the channel 1 rows. The two counts are independent, so a
    // device with one input and two outputs still gets the CH2 output rows.
    const bool twoInputs = f.inputcount == 2, twoOutputs = f.outputcount == 2;
    auto label = [](const char* text) { return QString::fromUtf8(text); };
    PageLayout layout(this);
    layout.AddTitle(LoadLangString(3800));
    // "TC", "RTDTC" and "R" stand in this list and the next, so they get both input points; "RTD"
    // gets this one alone, and "mA", "V" and "mV" just the next.
    if (TypeIn({"RTD", "TC", "R", "RTDTC"})) {
        layout.AddReadBack(this, m_RtdCH1, ItemDecl("DebugRtdCH1", 3813).Label(label("CH1：300.1Ω")));
        if (twoInputs)
            layout.AddReadBack(this, m_RtdCH2, ItemDecl("DebugRtdCH2", 3814).Label(label("CH2：300.1Ω")));
    }
    if (TypeIn({"TC", "RTDTC", "mA", "V", "R", "mV"})) {
        const auto [first, second] = SecondPointLabels();
        layout.AddReadBack(this, m_MVCH1, ItemDecl("DebugMVCH1", 3831).Label(label(first)));
        if (twoInputs)
            layout.AddReadBack(this, m_MVCH2, ItemDecl("DebugMVCH2", 3815).Label(label(second)));
    }
    layout.AddReadBack(this, m_4mACH1, ItemDecl("Debug4mACH1", 3816).Label(label("CH1：4mA")));
    layout.AddReadBack(this, m_22kRtdCH1, ItemDecl("Debug10kCH1", 3218).Label(label("CH1：10kΩ")));
    layout.AddReadBack(this, m_20mACH1, ItemDecl("Debug20mACH1", 3817).Label(label("CH1：20mA")));
    if (twoOutputs) {
        layout.AddReadBack(this, m_22kRtdCH2, ItemDecl("Debug2.2kCH2", 3219).Label(label("CH2：2.2kΩ")));
        layout.AddReadBack(this, m_4mACH2, ItemDecl("Debug4mACH2", 3818).Label(label("CH2：4mA")));
        layout.AddReadBack(this, m_20mACH2, ItemDecl("Debug20mACH2", 3819).Label(label("CH2：20mA")));
    }
    layout.AddUploadBar(this, 3804);
    return true;
}
