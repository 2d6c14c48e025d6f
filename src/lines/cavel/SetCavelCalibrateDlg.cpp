/*
 * Measures the Cavel reference points and reads back the stored references and conversion counts.
 * OnInitDialog does the wiring through small lambdas that give each item its registers before
 * laying it out. The two points of a channel measure the same register and differ in where they
 * store and which limits apply to them. Button handlers refer to items that are members of the
 * page, and OnDestroyPage drops the button pointers when the page is taken down.
 */
#include "lines/cavel/SetCavelCalibrateDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/CalibrationControls.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/cavel/CavelRegisters.h"
#include "platform/Numbers.h"
#include "platform/Sleep.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The Cavel line checks its points against the Brennik family's limits (a version without that
// element has the reader's zeros: every value then asks).
const BrennikFeatureRecord& Limits()
{
    return g_Selection.version.SBrennik;
}

}  // namespace

SetCavelCalibrateDlg::SetCavelCalibrateDlg(QWidget* parent) : CMySettingDlgVP(kTemplateId, parent) {}

SetCavelCalibrateDlg::~SetCavelCalibrateDlg() = default;

bool SetCavelCalibrateDlg::CReferencePoint::ReadFromDevice(CDeviceComm* comm)
{
    // Cleared before the read, so a failure leaves an empty value instead of the previous reading.
    m_Value.clear();
    float value = 0;
    // Without a channel from the caller the read goes to the global g_DeviceComm.
    if (!(comm ? comm : &g_DeviceComm)->ReadFloat(m_Measure, 32, &value))
        return false;
    m_Value = CFormat("%.3f", double(value));
    ShowValue();
    return true;
}

bool SetCavelCalibrateDlg::OnInitDialog()
{
    OnInitDialogDefault();
    m_SetPoints.m_Name = QString::fromUtf8("参数标定");
    m_SetPoints.m_Items.clear();
    m_Values.m_NameCn = m_Values.m_NameEn = QString::fromUtf8("变量上传");
    m_Values.m_Items.clear();

    PageLayout layout(this);
    layout.AddTitle(LoadLangString(4078));
    // The pair is maximum first, then minimum. Being callbacks, these look at g_Selection on each
    // call, so a version selected after the page was built still counts.
    const auto rtdLimits = [] { return std::pair<double, double>{Limits().CaliLimitRtdMax, Limits().CaliLimitRtdMin}; };
    const auto mvLimits = [] { return std::pair<double, double>{Limits().CaliLimitMVMax, Limits().CaliLimitMVMin}; };
    auto point = [&](CReferencePoint& p, const char* key, int caption, const char* button, int measure, int store,
                     std::function<std::pair<double, double>()> limits) {
        // Measuring and storing use different registers: the CH1 RTD point reads 148 and stores to
        // 20, and the CH1 millivolt point also reads 148 but stores to 28.
        p.m_Measure = measure;
        p.m_Register = store;
        p.m_StoreValue = 0;
        p.m_Limits = std::move(limits);
        layout.AddSetPoint(this, p, SetPointDecl(QLatin1String(key), caption, kFilterNone).Button(QString::fromUtf8(button)));
        p.ShowItemControls(true);
        ConnectOperation(qobject_cast<QAbstractButton*>(p.m_pButton), [this, &p] {
            // Clearing comes before the wait of 500 ms, so the old number cannot be taken for the
            // new reading meanwhile.
            p.ClearValue();
            BlockingSleep(500);
            return p.ReadFromDevice(m_pComm);
        });
    };
    using namespace cavel;
    point(m_CaliRtdCH1, "CaliRtdCH1", 4064, "  CH1 RTD：300.1Ω", kReadingCH1, kCaliRtdCH1, rtdLimits);
    point(m_CaliMVCH1, "CaliMVCH1", 4066, "CH1 TC：100mV", kReadingCH1, kCaliMVCH1, mvLimits);
    point(m_CaliRtdCH2, "CaliRtdCH2", 4065, "  CH2 RTD：300.1Ω", kReadingCH2, kCaliRtdCH2, rtdLimits);
    point(m_CaliMVCH2, "CaliMVCH2", 4067, "CH2 TC：100mV", kReadingCH2, kCaliMVCH2, mvLimits);

    layout.AddTitle(LoadLangString(4200));
    // The boxes keep the template's texts; the captions name the value in status messages.
    auto value = [&](CObjEditProcess& item, const char* key, int caption, const char* box) {
        layout.AddValue(this, item, ItemDecl(QLatin1String(key), caption, ItemControl::Edit, kFilterReadOnly).ReadOnly());
        // The box belongs to the row that AddValue lays out, so its text and handler are set after
        // that call.
        item.m_pSelectBox->setText(QString::fromUtf8(box));
        // The clicked signal follows the user's clicks but not setChecked, so code that selects
        // rows has to enable their controls separately, as the paired calls at the end of this
        // method do.
        connect(item.m_pSelectBox, &QCheckBox::clicked, this, [&item](bool on) { item.EnableItemControls(on); });
    };
    auto reference = [&](CRegisterFloatReadBack& item, const char* key, int caption, const char* box, int reg) {
        // This is the register the matching point stores to, so reading after a store shows what
        // the device holds.
        item.m_Register = reg;
        item.m_Format = "%.2f";
        value(item, key, caption, box);
    };
    auto count = [&](CSignedCountReadBack& item, const char* key, int caption, const char* box, int reg, int sign) {
        // A count needs two registers because its sign is kept apart: CH1 AD1 takes the count from
        // 120 and the sign byte from 152, where 1 means negative.
        item.m_Register = reg;
        item.m_SignRegister = sign;
        value(item, key, caption, box);
    };
    // The millivolt references carry the RTD references' keys: a lookup by key finds the RTD
    // one, which stands first.
    reference(m_RefRtdCH1, "GetValueCalCH1RTD", 4219, "CH1 300.1Ω", kCaliRtdCH1);
    reference(m_RefmVCH1, "GetValueCalCH1RTD", 4221, "CH1 100mV", kCaliMVCH1);
    reference(m_RefRtdCH2, "GetValueCalCH2RTD", 4220, "CH2 300.1Ω", kCaliRtdCH2);
    reference(m_RefmVCH2, "GetValueCalCH2RTD", 4222, "CH2 100mV", kCaliMVCH2);
    count(m_CH1AD1, "GetValueCH1AD1", 4206, "CH1_ADCH1", kCountCH1AD1, kSignCH1AD1);
    count(m_CH1AD2, "GetValueCH1AD2", 3197, "CH1_ADCH2", kCountCH1AD2, kSignCH1AD2);
    count(m_CH2AD1, "GetValueCH2AD1", 4207, "CH2_ADCH1", kCountCH2AD1, kSignCH2AD1);
    count(m_CH2AD2, "GetValueCH2AD2", 3198, "CH2_ADCH2", kCountCH2AD2, kSignCH2AD2);

    // Has to come before the connections below, which need the three button pointers to be set.
    AddCalibrationButtons(this, layout, {m_pSave, m_pSetPointToggle, m_pValueToggle});
    // CheckAndSave is itself a page operation.
    connect(m_pSave, &QPushButton::clicked, this, [this] { CheckAndSave(); });
    connect(m_pSetPointToggle, &QPushButton::clicked, this,
            [this] { m_SetPointToggle.ToggleSetPoints(this, m_pSetPointToggle); });
    connect(m_pValueToggle, &QPushButton::clicked, this, [this] { m_ValueToggle.ToggleValues(this, m_pValueToggle); });

    // The points start selected and enabled, the read-backs neither, which agrees with the initial
    // true and false of the two toggles.
    SelectSetPoints(m_pSetPoints, true);
    EnableSetPoints(m_pSetPoints, true);
    SelectValues(m_pValues, false);
    EnableValues(m_pValues, false);
    return true;
}

void SetCavelCalibrateDlg::OnDestroyPage()
{
    CMySettingDlgVP::OnDestroyPage();
    // The page object can outlive its widgets, so the pointers are emptied here and not left
    // dangling until OnInitDialog runs again.
    m_pSave = m_pSetPointToggle = m_pValueToggle = nullptr;
}
