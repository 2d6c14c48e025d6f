#include "lines/hesk/DebugHeskDlg.h"

#include "config/ConfigGlobals.h"
#include "framework/DecimalValues.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "platform/Numbers.h"

namespace {

constexpr int kNotMeasured = 3830;
constexpr int kNotUsedOnOutput = 9740;
// The output's calibration points: current in thousandths of a mA, voltage (also the bipolar
// points at +1 V and +10 V) in 1/2500 V, as the calibration stores them.
constexpr int kCurrentScale = 1000;
constexpr int kVoltageScale = 2500;

bool InputBipolar()
{
    return g_Selection.version.SHesk.inputType == QLatin1String("PV");
}

bool OutputBipolar()
{
    return g_Selection.version.SHesk.outputType == QLatin1String("PV");
}

// Input points are raw counts, output points scaled (divisor 0: raw).
QString PointText(int value, int divisor)
{
    return divisor == 0 ? CFormat("%d", value) : RawToDecimal(value, {1, 0, divisor, 3});
}

// A current point: the bipolar register (signed, at its own scale) on a "PV" side, else the
// unipolar one.
CReadBackItem::Reader Point(bool (*bipolar)(), int bipolarAddress, int address, int divisor, int bipolarDivisor)
{
    return [=](CDeviceComm& comm, QString& text) {
        const bool pv = bipolar();
        int raw = 0;
        if (!ReadRegularU16(comm, pv ? bipolarAddress : address, &raw))
            return false;
        const int value = pv ? SignedFrom32767(raw) : raw;
        text = PointText(value, pv ? bipolarDivisor : divisor);
        return true;
    };
}

// A voltage point, not applicable on a "PV" side (nothing is read): notApplicable says so.
CReadBackItem::Reader VoltagePoint(bool (*bipolar)(), int address, int divisor, int notApplicable)
{
    return [=](CDeviceComm& comm, QString& text) {
        if (bipolar()) {
            text = LoadLangString(notApplicable);
            return true;
        }
        int raw = 0;
        if (!ReadRegularU16(comm, address, &raw))
            return false;
        text = PointText(raw, divisor);
        return true;
    };
}

}  // namespace

DebugHeskGetParaDlg::DebugHeskGetParaDlg(QWidget* parent) : CMyDebugGetParaDlgVP(kTemplateId, parent) {}

DebugHeskGetParaDlg::~DebugHeskGetParaDlg() = default;

bool DebugHeskGetParaDlg::OnInitDialog()
{
    CMyDebugGetParaDlgVP::OnInitDialog();
    m_Group.m_NameCn = QString::fromUtf8("标定参数上传");
    m_Group.m_Items.clear();
    m_Input4mA.SetReader(Point(InputBipolar, 290, 282, 0, 0));
    m_Input20mA.SetReader(Point(InputBipolar, 292, 284, 0, 0));
    m_Input1V.SetReader(VoltagePoint(InputBipolar, 286, 0, kNotMeasured));
    m_Input10V.SetReader(VoltagePoint(InputBipolar, 288, 0, kNotMeasured));
    m_Output4mA.SetReader(Point(OutputBipolar, 310, 302, kCurrentScale, kVoltageScale));
    m_Output20mA.SetReader(Point(OutputBipolar, 312, 304, kCurrentScale, kVoltageScale));
    m_Output1V.SetReader(VoltagePoint(OutputBipolar, 306, kVoltageScale, kNotUsedOnOutput));
    m_Output10V.SetReader(VoltagePoint(OutputBipolar, 308, kVoltageScale, kNotUsedOnOutput));

    // A bipolar side is calibrated at +1 V and +10 V: its two points say so.
    const QString pvLow = QStringLiteral("1V"), pvHigh = QStringLiteral("10V");
    const QString low = QStringLiteral("4mA"), high = QStringLiteral("20mA");
    PageLayout layout(this);
    layout.AddTitle(LoadLangString(3800));
    layout.AddTitle(LoadLangString(4078));
    const bool pvIn = InputBipolar();
    layout.AddReadBack(this, m_Input4mA, ItemDecl("DebugInput4mA", 3200).Label(pvIn ? pvLow : low));
    layout.AddReadBack(this, m_Input20mA, ItemDecl("DebugInput20mA", 3806).Label(pvIn ? pvHigh : high));
    layout.AddReadBack(this, m_Input1V, ItemDecl("DebugInput1V", 3807).Label(QStringLiteral("1V")));
    layout.AddReadBack(this, m_Input10V, ItemDecl("DebugInput10V", 3808).Label(QStringLiteral("10V")));
    layout.AddTitle(LoadLangString(4079));
    const bool pvOut = OutputBipolar();
    layout.AddReadBack(this, m_Output4mA, ItemDecl("DebugOutput4mA", 3202).Label(pvOut ? pvLow : low));
    layout.AddReadBack(this, m_Output20mA, ItemDecl("DebugOutput20mA", 3203).Label(pvOut ? pvHigh : high));
    layout.AddReadBack(this, m_Output1V, ItemDecl("DebugOutput1V", 3820).Label(QStringLiteral("1V")));
    layout.AddReadBack(this, m_Output10V, ItemDecl("DebugOutput10V", 3821).Label(QStringLiteral("10V")));
    layout.AddUploadBar(this, 3804);
    return true;
}
