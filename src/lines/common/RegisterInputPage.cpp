/*
 * Checks and displays the input settings of a register temperature page: a sensor, a PV unit that
 * has to measure the sensor's quantity, and limits that depend on both. The sensor in use is
 * shared through RegisterSensor(); publishing another one calls m_OnSensor, which rebuilds the
 * unit list, and showing a unit calls m_OnUnit, which relabels the offset and range fields.
 * Validation looks at the items singly first and then at the combination a download would leave in
 * the device. Range comparisons bring both sides to the base unit before comparing.
 */
#include "lines/common/RegisterInputPage.h"

#include "config/ConfigGlobals.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/PageOperation.h"
#include "lines/common/ComboItems.h"
#include "lines/common/LineStrings.h"
#include "framework/UnitTables.h"
#include "lines/common/RangeRules.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/QuotedText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <cmath>
#include <tuple>

namespace {

const QString kCelsius = QString(QChar(0x2103));
const QString kOhm = QString(QChar(0x03A9));

}  // namespace

bool CSensorRangeItem::CheckLimits(double value)
{
    // The value is in the PV unit its label shows, the sensor's limits in the sensor's unit.
    const GraduationEntry& sensor = RegisterSensor();
    // Both sides go to the base unit first, so a limit labelled ℉ can meet a sensor range given in
    // ℃: 212 ℉ is judged as 100 ℃.
    if (InsideRange(ToBaseUnit(value, UnitText()), ToBaseUnit(sensor.min, sensor.unit), ToBaseUnit(sensor.max, sensor.unit)))
        return true;
    // While no sensor has been read or chosen its name is blank, so the message asks for one
    // instead of quoting an empty name.
    ShowRangeError(*this, sensor.strDisplay.trimmed().isEmpty()
                              ? LoadLangString(kMsgChooseSensorFirst)
                              : m_Caption + LoadLangString(3422) + QStringLiteral(",") + QuotedText(sensor.strDisplay));
    return false;
}

CSensorUnitItem::CSensorUnitItem(int address) : CPvUnitItem(address, RegisterPvUnitCodes()) {}

QStringList CSensorUnitItem::QuantityUnits(const QString& sensorUnit)
{
    QStringList units = UnitsOfQuantity(QuantityOfUnit(sensorUnit), &RegisterPvUnitCodes());
    // Callers take the first element as the default unit. If the table gives ℃, ℉, K, R, a ℉
    // sensor gets ℉, ℃, K, R. The test is needed because indexOf() gives -1 for a missing unit,
    // which move() cannot take.
    if (units.contains(sensorUnit))
        units.move(units.indexOf(sensorUnit), 0);
    return units;
}

QString CSensorUnitItem::SensorUnit()
{
    const GraduationEntry& sensor = RegisterSensor();
    if (!sensor.strDisplay.trimmed().isEmpty())
        return sensor.unit;
    // Before a sensor is read or chosen, the one the sensor list shows first.
    const GraduationGroup* group = CSensorItem::MatchingGroup();
    return group && !group->entries.empty() ? group->entries.front().unit : QString();
}

QStringList CSensorUnitItem::OfferedTexts(const FileValueOf& file) const
{
    // SensorUnit() is only the fallback here; a sensor named in the file decides the units when it
    // is found in the model's group.
    const QString unit = CSensorItem::UnitOfNamedSensor(file, SensorUnit());
    const QStringList units = QuantityUnits(unit);
    return units.isEmpty() ? ComboEntries(*this) : units;
}

bool CSensorUnitItem::ValidateValue()
{
    // The base check refuses text outside the unit table, so what follows deals only with known
    // units of a wrong quantity.
    if (!CPvUnitItem::ValidateValue())
        return false;
    const QStringList units = QuantityUnits(SensorUnit());
    // An empty list means the sensor's unit has no known quantity; there is then nothing to
    // compare with and the value passes.
    if (units.isEmpty() || units.contains(m_Value))
        return true;
    if (m_pCombo)
        FocusControl(m_pCombo);
    const GraduationEntry& sensor = RegisterSensor();
    // Without a selected sensor there is no name to quote, so the first allowed unit stands in for
    // it.
    const QString named = sensor.strDisplay.trimmed().isEmpty() ? units.front() : sensor.strDisplay;
    RefuseValue(nullptr,
               LoadLangString(kMsgUnitOfAnotherQuantity)
                   .arg(m_Caption.trimmed(), QuotedText(m_Value), QuotedText(named), units.join(QStringLiteral(", "))),
               QStringLiteral("Error"));
    return false;
}

void CSensorUnitItem::FollowSensor(const QString& sensorUnit)
{
    QStringList units = QuantityUnits(sensorUnit);
    if (units.isEmpty() || !m_pCombo)
        return;
    std::uint8_t code = 0;
    // A unit of another quantity is appended, not replaced: with a mV sensor and ℃ held, the list
    // becomes mV, V, ℃.
    if (CodeOf(m_Value, &code) && !units.contains(m_Value))
        units << m_Value;
    QStringList shown;
    for (int i = 0; i < m_pCombo->count(); ++i)
        shown << m_pCombo->itemText(i);
    // SetList() clears the combo and its selection, so a list that would not change is left alone.
    if (shown == units)
        return;
    SetList(units);
    // Puts m_Value back after SetList() dropped the selection. The base version is called on
    // purpose: CPvUnitItem::ShowValue() would also fire m_OnUnit and use up m_ShowingRead.
    CObjComboProcess::ShowValue();
}

namespace {

// The match is exact and case-sensitive. nullptr stands both for a model without a group and for a
// name the group lacks.
const GraduationEntry* SensorNamed(const QString& text)
{
    if (const GraduationGroup* group = CSensorItem::MatchingGroup())
        for (const GraduationEntry& entry : group->entries)
            if (entry.strDisplay == text)
                return &entry;
    return nullptr;
}

}  // namespace

// The steps build on each other: sensor, then unit, then the single limits, then the pair. A limit
// can be converted only once its unit is known to suit the sensor. The first failure ends the
// check.
bool JudgeInputAsLeft(const InputAsLeft& input)
{
    // Selected items are the ones the download writes. With none of the four selected the input
    // stays as it is, and nothing is judged.
    const bool upperWritten = input.upper.IsSelected(), lowerWritten = input.lower.IsSelected();
    const bool sensorWritten = input.sensor.IsSelected(), unitWritten = input.unit.IsSelected();
    if (!upperWritten && !lowerWritten && !sensorWritten && !unitWritten)
        return true;
    QString sensorText, unit;
    if (!PartnerValue(input.sensor, &sensorText) || !PartnerValue(input.unit, &unit))
        return false;
    const GraduationEntry* sensor = SensorNamed(sensorText);
    if (!sensor) {
        AskForUpload(input.sensor);
        return false;
    }
    const QStringList units = input.unitsOf(sensor->unit);
    // A limit's number has no meaning without its unit, so an unknown unit has to be uploaded
    // before the check can go on.
    if (unit.isEmpty() || unit == kUnknownValue) {
        AskForUpload(input.unit);
        return false;
    }
    if (!units.isEmpty() && !units.contains(unit)) {
        // The message is about the unit if the unit is being written, otherwise about the sensor
        // beside the unit the device holds.
        CConfigObjProcess& named = unitWritten ? input.unit : input.sensor;
        const QString message =
            unitWritten ? LoadLangString(kMsgUnitOfAnotherQuantity)
                              .arg(input.unit.m_Caption.trimmed(), QuotedText(unit), QuotedText(sensor->strDisplay),
                                   units.join(QStringLiteral(", ")))
                        : LoadLangString(kMsgSensorBesideHeldUnit)
                              .arg(input.sensor.m_Caption.trimmed(), QuotedText(sensor->strDisplay), unit,
                                   units.join(QStringLiteral(", ")));
        RefuseValue(named.ValueControl(), message, QStringLiteral("Error"));
        return false;
    }
    // Each limit as the device will read it: a limit not written keeps its number, and a new
    // sensor or unit changes what that number means.
    const bool meaningChanges = sensorWritten || unitWritten;
    // The device keeps each limit as a float: the pair is judged by the decimals it will hold.
    double upperValue = 0, lowerValue = 0;
    // The tuples carry pointers, so the parsed numbers land in upperValue and lowerValue for the
    // pair check below.
    for (auto [item, value, written] : {std::tuple{&input.upper, &upperValue, upperWritten},
                                        std::tuple{&input.lower, &lowerValue, lowerWritten}}) {
        if (!written && !meaningChanges && !input.pairRule)
            continue;
        QString text;
        if (!PartnerNumber(*item, &text))
            return false;
        // A bad number is refused as an entry error only if it is about to be written; one held
        // from the device calls for a new upload instead.
        if (!CParseDoubleComplete(text, value) || !std::isfinite(*value)) {
            if (written)
                RefuseValue(item->ValueControl(), LoadLangString(3182), QStringLiteral("Error"));
            else
                AskForUpload(*item);
            return false;
        }
        // Reached only with pairRule: the number was needed for the pair, but a limit whose value
        // and meaning both stay is not judged against the sensor.
        if (!written && !meaningChanges)
            continue;
        // Uses the unit the download leaves. If 100 is kept while the unit goes from ℃ to ℉, it is
        // judged as 100 ℉, about 37.8 ℃.
        if (!InsideRange(ToBaseUnit(*value, unit), ToBaseUnit(sensor->min, sensor->unit), ToBaseUnit(sensor->max, sensor->unit))) {
            RefuseValue(item->ValueControl(),
                        LoadLangString(kMsgLimitOutsideSensorAsLeft)
                            .arg(item->m_Caption.trimmed(), text.trimmed(), unit, QuotedText(sensor->strDisplay)),
                        QStringLiteral("Error"));
            return false;
        }
    }
    if (!input.pairRule)
        return true;
    // With pairRule the loop parses both limits, written or not, so neither value is still its
    // initial 0 by default.
    const RangePairFault fault =
        JudgeRangePair(static_cast<float>(upperValue), static_cast<float>(lowerValue), unit, *sensor);
    if (fault == RangePairFault::Inverted) {
        RefuseValue(nullptr, LoadLangString(input.invertedMessage), QStringLiteral("error"));
        return false;
    }
    if (fault == RangePairFault::BelowMinimumSpan) {
        RefuseValue(nullptr,
                    QuotedText(sensor->strDisplay) + LoadLangString(3420) + CFormat("%.3f", static_cast<double>(sensor->rangeMin))
                        + QuotedText(sensor->unit),
                    QStringLiteral("error"));
        return false;
    }
    return true;
}

QLabel* AddInputNote(PageLayout& layout, QWidget* page, const char* english, const char* chinese)
{
    auto* note = new QLabel(LanguageIsEnglish() ? QString::fromUtf8(english) : QString::fromUtf8(chinese), page);
    // Rows() - 1 is the row added last, so the note has to be added right after the item it
    // belongs to.
    layout.Grid()->addWidget(note, layout.Rows() - 1, 4);
    return note;
}

CRegisterInputPage::CRegisterInputPage(int templateId, const InputPageSpec& spec, QWidget* parent)
    : CMyDlgVP(templateId, parent), m_PvUnit(spec.pvUnit), m_SwitchCJC(spec.switchCJC),
      m_Spec(spec)
{
    m_Graduation.SetEncoding(spec.encoding);
    m_TemOffset.SetRegister(spec.temOffset, "%.2f");
    m_TemOffset.SetLimits(-10, 10, 3403, QStringLiteral("-10~10"), true);
    // The range fields get no fixed limits: CSensorRangeItem takes them from the selected sensor
    // at each check.
    m_TemUpper.SetRegister(spec.temUpper, "%.2f");
    m_TemLower.SetRegister(spec.temLower, "%.2f");
    m_ResisOffset.SetRegister(spec.resisOffset, "%.2f");
    m_ResisOffset.SetLimits(-20, 20, 3418, QStringLiteral("-20~+20"), true);
}

CRegisterInputPage::~CRegisterInputPage() = default;

bool CRegisterInputPage::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3300);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_Graduation, ItemDecl("Graduation", 3301, ItemControl::Combo, kFilterReadOnly));
    m_Graduation.FillSensorList();
    // However the sensor changes (read, choice, file, remote command), the PV unit list follows
    // its quantity; after an upload's reads, so that the unit it keeps is the one read.
    m_Graduation.m_OnSensor = [this](const GraduationEntry& entry) {
        // The unit is captured by value because the call may run later, when the entry reference
        // may no longer be valid.
        AfterReads(&m_PvUnit, [this, unit = entry.unit] { m_PvUnit.FollowSensor(unit); });
    };
    // activated fires for a user's choice only, not when code sets the index, so showing a read
    // value does not run this.
    QObject::connect(m_Graduation.m_pCombo, &QComboBox::activated, this, [this] {
        // OnChoose() has to come first: it publishes the sensor that RegisterSensor() returns
        // below. Its callback keeps an unsuitable unit in the list, and the code after it replaces
        // that unit.
        m_Graduation.OnChoose();
        UpdateTreeItemText(QStringLiteral("Graduation"));
        // A chosen sensor of another quantity takes that quantity's first unit, as Nimbo's does.
        const QStringList units = CSensorUnitItem::QuantityUnits(RegisterSensor().unit);
        const QString shown = m_PvUnit.GetControlText();
        if (!units.isEmpty() && !shown.isEmpty() && !units.contains(shown)) {
            m_PvUnit.m_Value = units.front();
            m_PvUnit.SetList(units);
            // Follows SetList(), which leaves nothing selected, and also fires m_OnUnit, so the
            // offset and range labels change too.
            m_PvUnit.ShowValue();
            UpdateTreeItemText(QStringLiteral("pvUnit"));
        }
    });
    layout.Add(this, m_PvUnit, ItemDecl("pvUnit", 3328, ItemControl::Combo, kFilterReadOnly));
    const QStringList units = CSensorUnitItem::QuantityUnits(CSensorUnitItem::SensorUnit());
    // Without a known quantity the list falls back to ℃, the unit the fields below start with.
    m_PvUnit.SetList(units.isEmpty() ? QStringList{kCelsius} : units);
    // The offset and the range are in the device's PV unit: their labels follow it, however it
    // changes (read, choice, file, remote command).
    m_PvUnit.m_OnUnit = [this](const QString& unit, bool) { Relabel(unit); };
    QObject::connect(m_PvUnit.m_pCombo, &QComboBox::activated, this, [this] {
        UpdateTreeItemText(QStringLiteral("pvUnit"));
        Relabel(m_PvUnit.m_pCombo->currentText());
    });
    layout.Add(this, m_TemOffset, ItemDecl("TemOffset", 3317, ItemControl::Edit, kFilterSignedDecimal, kCelsius));
    layout.Add(this, m_TemUpper, ItemDecl("TemUpper", 3303, ItemControl::Edit, kFilterSignedDecimal, kCelsius));
    layout.Add(this, m_TemLower, ItemDecl("TemLower", 3304, ItemControl::Edit, kFilterSignedDecimal, kCelsius));
    layout.Add(this, m_ResisOffset, ItemDecl("ResisOffset", 3318, ItemControl::Edit, kFilterSignedDecimal, kOhm));
    AddInputNote(layout, this, "Only available for RTD input", "(仅RTD输入时有效)");
    layout.Add(this, m_SwitchCJC, ItemDecl("SwitchCJC", 3319, ItemControl::Combo, kFilterReadOnly));
    m_SwitchCJC.FillList();
    AddInputNote(layout, this, "Only available for TC input", "(仅TC输入时有效)");
    SelectAll(true);
    return true;
}

// Changes labels, not numbers. The label still matters: CheckLimits() converts from it, and
// Conversion() includes it, so raw bits kept under the old unit no longer match. The resistance
// offset stays in Ω.
void CRegisterInputPage::Relabel(const QString& unit)
{
    for (CConfigObjProcess* item : {static_cast<CConfigObjProcess*>(&m_TemOffset), static_cast<CConfigObjProcess*>(&m_TemUpper),
                                    static_cast<CConfigObjProcess*>(&m_TemLower)})
        item->SetUnitText(unit);
}

bool CRegisterInputPage::ValidateAll()
{
    // The short circuit keeps the order: the joint check runs only after the base validation has
    // passed.
    return CMyDlgVP::ValidateAll()
           && JudgeInputAsLeft({m_Graduation, m_PvUnit, m_TemUpper, m_TemLower, &CSensorUnitItem::QuantityUnits,
                                m_Spec.crossCheck, 3553});
}
