/*
 * Lays out a page of calibration points read back from the device and shown with three decimals.
 * OnInitDialog gives each item a reader closure that holds its register addresses, then adds the
 * rows and the upload bar. The first output's closures consult the feature record at each read,
 * whereas the choice of rows is made once, when the page is built.
 */
#include "lines/rundel/DebugRundelDlg.h"

#include "config/FeatureRecords.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/common/RegularItems.h"
#include "platform/Numbers.h"

namespace {

// The single output of an Aducm361 "1In1Out" (not Wispen) keeps its points where the second
// channel's are otherwise.
bool SingleOutputInSecondRegisters()
{
    const AnalogFeatureRecord& f = RundelFeature();
    return f.numOfCH == QLatin1String("1In1Out") && f.solutionMCU == QLatin1String("Aducm361")
           && !f.IsQarvWispen;
}

// The first output counts in half steps.
CReadBackItem::Reader FirstOutput(int address, int singleOutputAddress)
{
    // Captured by value because the closure outlives this call and its parameters.
    return [=](CDeviceComm& comm, QString& text) {
        int raw = 0;
        // On a device that meets the condition, FirstOutput(32, 36) reads 36, otherwise 32. A
        // failed read leaves text unchanged.
        if (!ReadRegularU16(comm, SingleOutputInSecondRegisters() ? singleOutputAddress : address, &raw))
            return false;
        // The integer division drops an odd half step: raw 4001 becomes 2000 and shows as 2.000.
        text = CFormat("%.3f", (raw / 2) / 1000.0);
        return true;
    };
}

CReadBackItem::Reader SecondOutput(int address)
{
    return [=](CDeviceComm& comm, QString& text) {
        int raw = 0;
        if (!ReadRegularU16(comm, address, &raw))
            return false;
        // Whole steps here, without halving: raw 4000 shows as 4.000.
        text = CFormat("%.3f", raw / 1000.0);
        return true;
    };
}

}  // namespace

CDebugRundelGetPara::CDebugRundelGetPara(QWidget* parent) : CMyDebugGetParaDlgVP(kTemplateId, parent) {}

CDebugRundelGetPara::~CDebugRundelGetPara() = default;

bool CDebugRundelGetPara::OnInitDialog()
{
    CMyDebugGetParaDlgVP::OnInitDialog();
    m_Group.m_NameCn = QString::fromUtf8("标定参数上传");
    m_Group.m_Items.clear();
    m_4mACH1.SetReader(FirstOutput(32, 36));
    m_20mACH1.SetReader(FirstOutput(34, 38));
    m_4mACH2.SetReader(SecondOutput(36));
    m_20mACH2.SetReader(SecondOutput(38));

    PageLayout layout(this);
    // The first output's rows have no caption: a failure names no value.
    layout.AddReadBack(this, m_4mACH1, ItemDecl("Debug4mACH1", 0).Label(QString::fromUtf8("CH1：2V")));
    layout.AddReadBack(this, m_20mACH1, ItemDecl("Debug20mACH1", 0).Label(QString::fromUtf8("CH1：10V")));
    // Registers 36 and 38 belong to the first output only on a "1In1Out" device, where these rows
    // are absent, so no register is shown under both outputs.
    if (RundelFeature().numOfCH != QLatin1String("1In1Out")) {
        layout.AddReadBack(this, m_4mACH2, ItemDecl("Debug4mACH2", 3818).Label(QString::fromUtf8("CH2：4mA")));
        layout.AddReadBack(this, m_20mACH2, ItemDecl("Debug20mACH2", 3819).Label(QString::fromUtf8("CH2：20mA")));
    }
    layout.AddUploadBar(this, 3804);
    return true;
}
