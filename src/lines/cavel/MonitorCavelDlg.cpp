/*
 * Shows the live process value, resistance, millivolts and cold junction of each Cavel channel.
 * Each row reads its own float, after checking the channel's sensor class where the row depends on
 * it, and ReadUnits puts the configured PV unit on both process values. The selection flag is
 * static, so it outlives a single page object.
 */
#include "lines/cavel/MonitorCavelDlg.h"

#include "comm/DeviceComm.h"
#include "lines/cavel/ConfigCavelInputDlg.h"
#include "platform/Numbers.h"

bool MonitCavelValueDlg::s_SelectAll = false;

MonitCavelValueDlg::MonitCavelValueDlg(QWidget* parent) : CMonitorPage(190, parent) {}

MonitCavelValueDlg::~MonitCavelValueDlg() = default;

bool MonitCavelValueDlg::OnInitDialog()
{
    CMonitorPage::OnInitDialog();
    m_Values.m_Items.clear();
    m_Values.m_NameCn = QString::fromUtf8("上传参数");
    m_SetPoints.m_Items.clear();

    const QString celsius = QString::fromUtf8("℃");
    PageLayout layout(this);
    const auto value = [&](CConfigObjProcess& item, const char* key, int caption, const QString& unit) {
        layout.AddValue(this, item, ItemDecl(key, caption, ItemControl::Edit, kFilterReadOnly, unit).ReadOnly());
        item.ShowItemControls(true);
    };
    AddTitle(layout, 3628);
    // The ℃ is only a starting unit for the process values: ReadUnits replaces it, and it stays if
    // the first read of the unit fails.
    value(m_PVCH1, "GetValuePVCH1RTD", 4217, celsius);
    value(m_RTDCH1, "GetValueRTDCH1", 4219, QString::fromUtf8("Ω"));
    value(m_MVCH1, "GetValueMVCH1", 4221, QStringLiteral("mV"));
    value(m_CJCCH1, "GetValueCJCCH1", 4223, celsius);
    AddTitle(layout, 3629);
    value(m_PVCH2, "GetValuePVCH2RTD", 4218, celsius);
    value(m_RTDCH2, "GetValueRTDCH2", 4220, QString::fromUtf8("Ω"));
    value(m_MVCH2, "GetValueMVCH2", 4222, QStringLiteral("mV"));
    value(m_CJCCH2, "GetValueCJCCH2", 4224, celsius);
    FinishLayout(layout, false);
    return true;
}

void MonitCavelValueDlg::ReadUnits()
{
    // Both process values are in the one PV unit; offsets and cold junctions stay in ℃.
    std::uint8_t code = 0;
    if (!m_pComm || !m_pComm->ReadU8(cavel::kPvUnit, 12, &code))
        return;
    const QString unit = UnitCodeText(CavelUnitCodes(), code);
    m_PVCH1.SetUnitText(unit);
    m_PVCH2.SetUnitText(unit);
}

bool MonitCavelValueDlg::CObjChannelValue::ReadFromDevice(CDeviceComm* comm)
{
    if (!comm)
        return false;
    if (m_ClassRegister) {
        std::uint8_t sensorClass = 0;
        if (!comm->ReadU8(m_ClassRegister, 12, &sensorClass))
            return false;
        // A different class is not a failure: the row shows Disabled and its float is not fetched.
        // With class byte 1 the resistance row reads its register, while the millivolt and
        // cold-junction rows, which want 2, are disabled.
        if (sensorClass != m_Class) {
            m_Value = QStringLiteral("Disabled");
            return true;
        }
    }
    float value = 0;
    if (!comm->ReadFloat(m_Address, 32, &value))
        return false;
    m_Value = CFormat("%.3f", double(value));
    return true;
}
