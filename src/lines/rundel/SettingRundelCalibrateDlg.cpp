/*
 * Builds a calibration page for one or two outputs, as the feature record says. A local lambda
 * sets up each point, adds its row and connects its button to the point's ReadFromDevice, while
 * saving goes through CheckAndSave. The two points of an output share one range combo, and a
 * change of its index renames both buttons. The points and the toggle are members that outlast a
 * build of the page, whereas the button and combo pointers are set in OnInitDialog and cleared in
 * OnDestroyPage.
 */
#include "lines/rundel/SettingRundelCalibrateDlg.h"

#include "config/FeatureRecords.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/common/RegularItems.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Gives the points a plain function to call, so they fetch the record when they need it instead of
// holding a copy.
const AnalogFeatureRecord* Feature()
{
    return &RundelFeature();
}

}  // namespace

SettingRundelCalibrateDlg::SettingRundelCalibrateDlg(QWidget* parent) : CMySettingDlgVP(kTemplateId, parent) {}

SettingRundelCalibrateDlg::~SettingRundelCalibrateDlg() = default;

bool SettingRundelCalibrateDlg::OnInitDialog()
{
    OnInitDialogDefault();
    const AnalogFeatureRecord& f = RundelFeature();
    const bool oneOut = f.numOfCH == QLatin1String("1In1Out");
    m_SetPoints.m_Name = LoadLangString(4050);
    m_SetPoints.m_Items.clear();

    PageLayout layout(this);
    layout.AddTitle(LoadLangString(4079));
    // Runs only inside OnInitDialog, so it may capture locals by reference. The click handler it
    // connects keeps its reference to point for longer, which is why point must be a member of the
    // page.
    auto output = [&](CRegularOutputPoint& point, const char* key, int caption, const char* button, QComboBox* range,
                      int reg, bool is20, bool offset) {
        point.m_Register = reg;
        point.m_Is20mA = is20;
        point.m_AddOffset = offset;
        point.m_Feature = &Feature;
        layout.AddSetPoint(this, point,
                           SetPointDecl(QLatin1String(key), caption, kFilterNone).Button(QString::fromUtf8(button)).SharedRange(range));
        point.ShowItemControls(true);
        ConnectOperation(qobject_cast<QAbstractButton*>(point.m_pButton),
                         [this, &point] { return point.ReadFromDevice(m_pComm); });
    };
    // The same condition as on the read-back page: such a device has its points at 36 and 38
    // instead of 32 and 34. The two pages must agree, or the read-back would show registers that
    // were not calibrated.
    const bool singleRegisters = oneOut && f.solutionMCU == QLatin1String("Aducm361") && !f.IsQarvWispen;
    m_pRangeCH1 = layout.NewRangeCombo(RegularOutputRanges());
    // Set before the handler below is connected, so the buttons start with the captions passed
    // here and are renamed only by a later change.
    m_pRangeCH1->setCurrentIndex(2);
    output(m_Cali4mACH1, "Cali4mACH1", 4068, "CH1：2V", m_pRangeCH1, singleRegisters ? 36 : 32, false, false);
    output(m_Cali20mACH1, "Cali20mACH1", 4069, "CH1：10V", m_pRangeCH1, singleRegisters ? 38 : 34, true, true);
    connect(m_pRangeCH1, &QComboBox::currentIndexChanged, this, [this](int index) {
        CaptionRegularOutputButtons(m_Cali4mACH1, m_Cali20mACH1, QStringLiteral("CH1:"), index);
    });
    // With a single output m_pRangeCH2 stays null and the second pair of points gets no row or
    // button.
    if (!oneOut) {
        m_pRangeCH2 = layout.NewRangeCombo(RegularOutputRanges());
        output(m_Cali4mACH2, "Cali4mACH2", 4070, "CH2：4mA", m_pRangeCH2, 36, false, false);
        output(m_Cali20mACH2, "Cali20mACH2", 4071, "CH2：20mA", m_pRangeCH2, 38, true, false);
        connect(m_pRangeCH2, &QComboBox::currentIndexChanged, this, [this](int index) {
            CaptionRegularOutputButtons(m_Cali4mACH2, m_Cali20mACH2, QStringLiteral("CH2:"), index);
        });
    }

    m_pProgress = new CMyProgressCtrl(this);
    m_pStatus = new QLabel(this);
    m_pStatus->setTextFormat(Qt::PlainText);
    m_pStatus->hide();
    m_pSave = new QPushButton(LoadLangString(4080), this);
    m_pSetPointToggle = new QPushButton(LoadLangString(3053), this);
    layout.AddWidgets({m_pProgress, m_pStatus, m_pSetPointToggle, m_pSave});
    // CheckAndSave is itself a page operation.
    connect(m_pSave, &QPushButton::clicked, this, [this] { CheckAndSave(); });
    connect(m_pSetPointToggle, &QPushButton::clicked, this,
            [this] { m_SetPointToggle.ToggleSetPoints(this, m_pSetPointToggle); });

    // Done last, when all the points have their rows, so that none is missed.
    SelectSetPoints(m_pSetPoints, true);
    EnableSetPoints(m_pSetPoints, true);
    return true;
}

void SettingRundelCalibrateDlg::OnDestroyPage()
{
    CMySettingDlgVP::OnDestroyPage();
    m_pSave = m_pSetPointToggle = nullptr;
    m_pRangeCH1 = m_pRangeCH2 = nullptr;
}
