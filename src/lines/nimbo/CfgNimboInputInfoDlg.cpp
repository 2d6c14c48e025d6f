/*
 * Builds the Nimbo input page and keeps the PV unit list and the temperature labels in step with
 * the sensor. The sensor item reports changes through m_OnSensor and the unit item through
 * m_OnUnit; both lead to FollowFamily, which rebuilds the unit list when needed, and Relabel,
 * which renames the units beside the offset and limits. RegisterSensor() is the shared source for
 * the chosen sensor's unit and range. ValidateAll finally checks the sensor, unit and limits
 * against each other.
 */
#include "lines/nimbo/CfgNimboInputInfoDlg.h"

#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/common/ComboItems.h"
#include "lines/common/LineStrings.h"
#include "lines/common/RangeRules.h"
#include "lines/common/RegisterInputPage.h"
#include "framework/UnitTables.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/QuotedText.h"

#include <QComboBox>
#include <QLabel>

namespace {

// Each unit is built from one exact character, the Greek capital omega for ohm. FamilyList
// searches for kKiloOhm by text, so it must match the spelling in the unit table.
const QString kCelsius = QString(QChar(0x2103));
const QString kOhm = QString(QChar(0x03A9));
const QString kKiloOhm = QStringLiteral("k") + kOhm;

}  // namespace

CfgNimboInputInfoDlg::CObjTemOffset::CObjTemOffset()
{
    // The bounds are given twice, as numbers and as text, and have to be changed together.
    SetRegister(nimbo::kTemOffset, "%.2f");
    SetLimits(-10, 10, 3403, QStringLiteral("-10~10"), true);
}

CfgNimboInputInfoDlg::CObjResisOffset::CObjResisOffset()
{
    SetRegister(nimbo::kResisOffset, "%.2f");
    SetLimits(-20, 20, 3418, QStringLiteral("-20.00~20.00"), true);
}

QStringList CfgNimboInputInfoDlg::FamilyList(const QString& unit, bool byChoice)
{
    // A chosen sensor lists its quantity's units in the quantity's order, a read unit in the
    // order of their codes; the resistance list starts at kΩ either way.
    const UnitQuantity quantity = QuantityOfUnit(unit);
    const UnitCodeTable& table = ConverterUnitCodesWithoutCurrent();
    QStringList units = byChoice ? UnitsOfQuantity(quantity, &table) : UnitsByCode(table, quantity);
    // QList::move needs a valid index, so any resistance list must contain kΩ.
    if (quantity == UnitQuantity::Resistance)
        units.move(units.indexOf(kKiloOhm), 0);
    return units;
}

QStringList CfgNimboInputInfoDlg::CObjPvUnit::OfferedTexts(const FileValueOf& file) const
{
    // The unit is worked out from the file being examined, not just from what the page shows; if
    // it has no family, the combo's own entries are offered.
    const QString unit = CSensorItem::UnitOfNamedSensor(file, RegisterSensor().unit);
    const QStringList family = FamilyList(unit, true);
    return family.isEmpty() ? ComboEntries(*this) : family;
}

bool CfgNimboInputInfoDlg::CRangeItem::CheckLimits(double value)
{
    const GraduationEntry& sensor = RegisterSensor();
    // Value and sensor range are brought to the base unit before comparing, so a limit typed in
    // one unit can be held against a range given in another.
    const double v = ToBaseUnit(value, UnitText());
    const double minimum = ToBaseUnit(sensor.min, sensor.unit);
    const double maximum = ToBaseUnit(sensor.max, sensor.unit);
    if (InsideRange(v, minimum, maximum))
        return true;
    // A blank sensor name means none has been chosen, so the message asks for one instead of
    // quoting an empty name.
    ShowRangeError(*this, sensor.strDisplay.trimmed().isEmpty() ? LoadLangString(kMsgChooseSensorFirst)
                                                                : LoadLangString(m_MessageId) + QuotedText(sensor.strDisplay));
    return false;
}

CfgNimboInputInfoDlg::CfgNimboInputInfoDlg(QWidget* parent) : CMyDlgVP(146, parent) {}

CfgNimboInputInfoDlg::~CfgNimboInputInfoDlg() = default;

// Only the labels change here; no number is converted. The resistance offset is left out because
// it stays in Ω whatever the sensor.
void CfgNimboInputInfoDlg::Relabel(const QString& unit)
{
    for (CConfigObjProcess* item : {static_cast<CConfigObjProcess*>(&m_TemOffset),
                                    static_cast<CConfigObjProcess*>(&m_TemUpper),
                                    static_cast<CConfigObjProcess*>(&m_TemLower)})
        item->SetUnitText(unit);
}

void CfgNimboInputInfoDlg::FollowFamily(const QString& unit, bool byChoice, bool keepOrder)
{
    const QStringList list = FamilyList(unit, byChoice);
    if (!m_PvUnit.m_pCombo)
        return;
    QStringList current;
    for (int i = 0; i < m_PvUnit.m_pCombo->count(); ++i)
        current << m_PvUnit.m_pCombo->itemText(i);
    // A matching list needs no rebuild. An empty one is ignored when it comes from a read or file
    // unit, but applied when it comes from the sensor.
    if (current == list || (list.isEmpty() && !byChoice))
        return;
    // Sorted copies compare the contents without the order: if the combo holds A, B, C and the new
    // list is C, A, B, the combo stays as it is.
    if (keepOrder) {
        QStringList sorted = current, family = list;
        sorted.sort();
        family.sort();
        if (sorted == family)
            return;
    }
    // The value is shown again because the entries it was selected among have been replaced. The
    // qualified call runs the base version, not an override.
    m_PvUnit.SetList(list);
    m_PvUnit.CObjComboProcess::ShowValue();
}

bool CfgNimboInputInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3300);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_Graduation, ItemDecl("Graduation", 3301, ItemControl::Combo, kFilterReadOnly));
    m_Graduation.FillSensorList();
    // However the sensor changes (read, choice, file, remote command), the PV unit list and the
    // range labels follow its unit; the user's choice also shows that unit as the PV unit.
    m_Graduation.m_OnSensor = [this](const GraduationEntry& entry) {
        FollowFamily(entry.unit, true);
        Relabel(entry.unit);
    };
    QObject::connect(m_Graduation.m_pCombo, &QComboBox::activated, this, [this] {
        // OnChoose has to come first, as the lines after it take RegisterSensor() to be the new
        // sensor.
        m_Graduation.OnChoose();
        // A sensor whose unit is not among the listed ones leaves the PV unit's value untouched.
        if (FamilyList(RegisterSensor().unit, true).contains(RegisterSensor().unit)) {
            m_PvUnit.m_Value = RegisterSensor().unit;
            m_PvUnit.CObjComboProcess::ShowValue();
        }
        UpdateTreeItemText(QStringLiteral("Graduation"));
    });
    layout.Add(this, m_PvUnit, ItemDecl("pvUnit", 3328, ItemControl::Combo, kFilterReadOnly));
    // Until a sensor or unit narrows it, the combo offers every unit in the table.
    QStringList everyUnit;
    for (const UnitCode& c : ConverterUnitCodesWithoutCurrent())
        everyUnit << c.text;
    m_PvUnit.SetList(everyUnit);
    // A read orders the list as the device's units; a unit from a file or a step leaves the
    // order the sensor gave it, as after the technician's own choice of sensor.
    m_PvUnit.m_OnUnit = [this](const QString& unit, bool read) {
        FollowFamily(unit, false, !read);
        Relabel(unit);
    };
    QObject::connect(m_PvUnit.m_pCombo, &QComboBox::activated, this, [this] {
        UpdateTreeItemText(QStringLiteral("pvUnit"));
        // The list needs no rebuild here, since the chosen unit was already in it; only the labels
        // follow.
        Relabel(m_PvUnit.m_pCombo->currentText());
    });
    // ℃ is just the starting label of these three rows; Relabel replaces it once a sensor or unit
    // is known.
    layout.Add(this, m_TemOffset, ItemDecl("TemOffset", 3317, ItemControl::Edit, kFilterSignedDecimal, kCelsius));
    layout.Add(this, m_TemUpper, ItemDecl("TemUpper", 3303, ItemControl::Edit, kFilterSignedDecimal, kCelsius));
    layout.Add(this, m_TemLower, ItemDecl("TemLower", 3304, ItemControl::Edit, kFilterSignedDecimal, kCelsius));
    layout.Add(this, m_ResisOffset, ItemDecl("ResisOffset", 3318, ItemControl::Edit, kFilterSignedDecimal, kOhm));
    AddInputNote(layout, this, "Only available for RTD input", "(仅RTD输入时有效)");
    layout.Add(this, m_SwitchCJC, ItemDecl("SwitchCJC", 3319, ItemControl::Combo, kFilterReadOnly));
    m_SwitchCJC.FillList();
    AddInputNote(layout, this, "Only Available for TC input", "(仅TC输入时有效)");
    layout.Add(this, m_RecrsFilterCoef,
               ItemDecl("RecrsFilterCoef", 3320, ItemControl::Edit, kFilterSignedDecimal, QStringLiteral("%")));
    layout.Add(this, m_RecrsFilterThreshold,
               ItemDecl("RecrsFilterThreshold", 3321, ItemControl::Edit, kFilterSignedDecimal, QStringLiteral("mV")));
    SelectAll(true);
    return true;
}

bool CfgNimboInputInfoDlg::ValidateAll()
{
    // The joint check runs only if every item passed its own. It receives FamilyList with byChoice
    // set, so it judges the unit by the same list a chosen sensor offers.
    return CMyDlgVP::ValidateAll()
           && JudgeInputAsLeft({m_Graduation, m_PvUnit, m_TemUpper, m_TemLower,
                                [](const QString& unit) { return FamilyList(unit, true); }, true, 3419});
}
