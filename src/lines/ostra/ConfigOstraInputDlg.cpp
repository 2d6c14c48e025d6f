/*
 * Edits the sensor, the offset and the measuring ranges of one or two channels, and sends the
 * sensor's tables to the device. The parts are tied together by the entry that OstraSensor()
 * returns: reading the sensor, choosing one in the list or showing a stored value replaces it, and
 * the range items take their scaling and limits from it. It must therefore be right before a range
 * is converted or checked. ValidateAll refuses bad input first, and DownloadExtra later sends the
 * table words one at a time.
 */
#include "lines/ostra/ConfigOstraInputDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/PageOperation.h"
#include "lines/common/LineStrings.h"
#include "lines/common/RangeRules.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/QuotedText.h"

#include <QComboBox>
#include <QLabel>
#include <cmath>

namespace {

const QString kPotentiometer = QStringLiteral("Potentiometer");
const QString kPotentiometerCn = QString::fromUtf8("电位器");

bool IntegerRangeInput(const QString& inputType)
{
    return inputType == QLatin1String("RTD") || inputType == QLatin1String("TC")
           || inputType == QLatin1String("JK");
}

}  // namespace

ConfigOstraInputDlg::ConfigOstraInputDlg(QWidget* parent) : CMyDlgVP(130, parent) {}

ConfigOstraInputDlg::~ConfigOstraInputDlg() = default;

bool ConfigOstraInputDlg::TwoChannels() const
{
    return OstraFeature().numOfCH == QLatin1String("2In2Out");
}

const GraduationGroup* ConfigOstraInputDlg::SensorClass()
{
    for (const GraduationGroup& group : g_GradOstraQarv)
        if (group.proType == OstraFeature().inputType)
            return &group;
    return nullptr;
}

QString ConfigOstraInputDlg::ListText(const GraduationEntry& entry)
{
    return entry.strDisplay == kPotentiometer ? LoadLangString(3162) : entry.strDisplay;
}

bool ConfigOstraInputDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3300);
    m_Group.m_Items.clear();

    const QString& layoutText = OstraFeature().numOfCH;
    const bool oneInput = layoutText == QLatin1String("1In1Out") || layoutText == QLatin1String("1In2Out");
    const unsigned char rangeFilter =
        IntegerRangeInput(OstraFeature().inputType) ? kFilterSignedInteger : kFilterSignedDecimal;
    const QString unit = OstraSensor().unit.isEmpty() ? QStringLiteral(" ") : OstraSensor().unit;

    PageLayout layout(this);
    // Set before the item reads or shows a value, because it relabels the units through this
    // pointer.
    m_Graduation.m_pPage = this;
    layout.Add(this, m_Graduation, ItemDecl("Graduation", 3301, ItemControl::Combo, kFilterReadOnly));
    m_Graduation.FillSensorList();
    // Qt emits activated for the user's choice and not for an index set by code, so showing a
    // value does not run the handler.
    QObject::connect(m_Graduation.m_pCombo, &QComboBox::activated, this,
                     [this] { OnCbnSelchangeGraduation(); });
    layout.Add(this, m_TemOffset, ItemDecl("TemOffset", 3302, ItemControl::Edit, kFilterSignedDecimal, unit));
    layout.Add(this, m_TemUpper,
               ItemDecl("TemUpperCH1", oneInput ? 3303 : 3305, ItemControl::Edit, rangeFilter, unit));
    layout.Add(this, m_TemLower,
               ItemDecl("TemLowerCH1", oneInput ? 3304 : 3306, ItemControl::Edit, rangeFilter, unit));
    if (TwoChannels()) {
        layout.Add(this, m_TemUpperCH2, ItemDecl("TemUpperCH2", 3307, ItemControl::Edit, rangeFilter, unit));
        layout.Add(this, m_TemLowerCH2, ItemDecl("TemLowerCH2", 3308, ItemControl::Edit, rangeFilter, unit));
    }
    SelectAll(true);
    return true;
}

void ConfigOstraInputDlg::RelabelUnits(const QString& unit)
{
    for (CConfigObjProcess* item : {static_cast<CConfigObjProcess*>(&m_TemOffset),
                                    static_cast<CConfigObjProcess*>(&m_TemUpper),
                                    static_cast<CConfigObjProcess*>(&m_TemLower),
                                    static_cast<CConfigObjProcess*>(&m_TemUpperCH2),
                                    static_cast<CConfigObjProcess*>(&m_TemLowerCH2)}) {
        item->SetUnitText(unit);
    }
}

void ConfigOstraInputDlg::OnCbnSelchangeGraduation()
{
    const GraduationGroup* group = SensorClass();
    const int index = m_Graduation.m_pCombo ? m_Graduation.m_pCombo->currentIndex() : -1;
    // The row number doubles as the index into the group, which holds because FillSensorList adds
    // the entries in the group's own order. The bounds check covers an empty selection (-1) and
    // rows past the group's end.
    if (group && index >= 0 && index < static_cast<int>(group->entries.size())) {
        OstraSensor() = group->entries[static_cast<std::size_t>(index)];
        RelabelUnits(OstraSensor().unit);
    }
    UpdateTreeItemText(QStringLiteral("Graduation"));
}

// ---- Graduation ----

void ConfigOstraInputDlg::CObjGraduation::FillSensorList()
{
    // The potentiometer's text is a language string; sensor names read alike in both.
    std::vector<ListEntry> entries;
    for (const GraduationGroup& group : g_GradOstraQarv)
        if (group.proType == OstraFeature().inputType)
            for (const GraduationEntry& entry : group.entries)
                entries.push_back(entry.strDisplay == kPotentiometer ? ListEntry(3162) : ListEntry(entry.strDisplay));
    FillEntries(std::move(entries), -1);
}

bool ConfigOstraInputDlg::CObjGraduation::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t high = 0, low = 0;
    if (!RegularChannel(comm)->RegularReadPair(272, 2, &high, &low))
        return false;
    // A high byte of 1 adds 256 and any other counts as 0: the pair 1, 10 gives code 266, and 2,
    // 10 gives 10.
    const int code = (high == 1 ? 256 : 0) + low;
    if (const GraduationGroup* group = SensorClass()) {
        for (const GraduationEntry& entry : group->entries) {
            if (entry.inputTypeCode == code) {
                m_Value = ListText(entry);
                // The ranges scale by this entry, so it has to be in place before their raw words
                // are converted; the previous sensor could apply another offset and divisor.
                OstraSensor() = entry;
                break;
            }
        }
    }
    if (m_Value.isEmpty())
        m_Value = kUnknownValue;
    else if (m_pPage)
        m_pPage->RelabelUnits(OstraSensor().unit);
    return true;
}

ListEntry ConfigOstraInputDlg::CObjGraduation::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    if (value.kind != WriteBack::Kind::RegularU16 || value.address != 272)
        return QString();
    const int code = ((value.value >> 8 & 0xFF) == 1 ? 256 : 0) + static_cast<int>(value.value & 0xFF);
    if (const GraduationGroup* group = SensorClass())
        for (const GraduationEntry& entry : group->entries)
            if (entry.inputTypeCode == code)
                return entry.strDisplay == kPotentiometer ? ListEntry(3162) : ListEntry(entry.strDisplay);
    return kUnknownValue;
}

const GraduationEntry* ConfigOstraInputDlg::CObjGraduation::Chosen() const
{
    const GraduationGroup* group = SensorClass();
    if (!group || group->entries.empty())
        return nullptr;
    // The Chinese text is accepted whatever language the list shows. It picks the group's first
    // entry without looking at its name, so the potentiometer has to stay first in its group.
    if (m_Value == kPotentiometerCn)
        return &group->entries.front();
    for (const GraduationEntry& entry : group->entries)
        if (entry.strDisplay == m_Value || ListText(entry) == m_Value)
            return &entry;
    return nullptr;
}

bool ConfigOstraInputDlg::CObjGraduation::ValidateValue()
{
    if (!CObjComboProcess::ValidateValue())
        return false;
    if (Chosen())
        return true;
    // Refused here, before the download writes any page.
    RefuseValue(m_pCombo, LoadLangString(3187), QStringLiteral("Error"));
    return false;
}

bool ConfigOstraInputDlg::CObjGraduation::WriteToDevice(CDeviceComm* comm)
{
    const GraduationEntry* chosen = Chosen();
    if (!chosen) {
        // Not a sensor of this model: nothing sensible to write.
        if (m_pCombo)
            FocusControl(m_pCombo);
        MessageBox(nullptr, LoadLangString(3187), QStringLiteral("Error"));
        return false;
    }
    // The code is split the way ReadFromDevice joins it: 266 goes out as 1 and 10. The round trip
    // holds for codes up to 511, as a high byte of 2 would be read as 0.
    const int code = chosen->inputTypeCode;
    return RegularChannel(comm)->RegularWritePair(272, 1, static_cast<std::uint8_t>(code / 256),
                                                  static_cast<std::uint8_t>(code % 256));
}

// The base class shows the value last, once slot 0 and the unit labels agree with it. An empty or
// unknown value, or one that slot 0 already names, leaves the sensor alone.
bool ConfigOstraInputDlg::CObjGraduation::ShowValue()
{
    // The sensor shown is the sensor the ranges and the tables use: a value that came from a
    // parameter file brings its catalogue entry into slot 0.
    if (!m_Value.isEmpty() && m_Value != kUnknownValue && ListText(OstraSensor()) != m_Value) {
        if (const GraduationGroup* group = SensorClass()) {
            for (const GraduationEntry& entry : group->entries) {
                if (ListText(entry) == m_Value || entry.strDisplay == m_Value) {
                    OstraSensor() = entry;
                    if (m_pPage)
                        m_pPage->RelabelUnits(entry.unit);
                    break;
                }
            }
        }
    }
    return CObjComboProcess::ShowValue();
}

// ---- Temperature ranges ----

QString ConfigOstraInputDlg::CTemperatureItem::FromRaw(int raw, Places places) const
{
    // For code 136 raw 20000 becomes (20000 - 15000) / 100 = 50.00, for code 67 raw 1500 becomes
    // 1.500, and for the rest raw 400 becomes 100.
    switch (OstraSensor().inputTypeCode) {
    case 136:
        return RawToDecimal(raw, {1, -150 * 100, 100, 2}, places);  // raw / 100 - 150
    case 67:
        return RawToDecimal(raw, {1, 0, 1000, 3}, places);
    default:
        return RawToDecimal(raw, {1, -300, 1, 0}, places);
    }
}

QString ConfigOstraInputDlg::CTemperatureItem::Conversion() const
{
    // The sensor code is part of the conversion's text because the same raw word reads differently
    // per sensor: raw 400 is 0.400 for code 67 and 100 by default.
    return CRegularValueItem::Conversion() + QLatin1Char('|') + QString::number(OstraSensor().inputTypeCode);
}

bool ConfigOstraInputDlg::CTemperatureItem::ToRaw(const QString& text, long long* raw) const
{
    // Undoes FromRaw, so a change to one switch needs the matching change in the other: 50 under
    // code 136 goes out as 50 x 100 + 15000 = 20000, and -200 under the default as 100.
    switch (OstraSensor().inputTypeCode) {
    case 136:
        return TextRaw(text, {100, 150 * 100}, raw);  // (v + 150) x 100
    case 67:
        return TextRaw(text, {1000}, raw);
    default:
        return TextRaw(text, {1, 300}, raw);  // v + 300
    }
}

bool ConfigOstraInputDlg::CTemperatureItem::CheckLimits(double value)
{
    const GraduationEntry& sensor = OstraSensor();
    // The limits belong to the sensor in slot 0. When a value is refused and that slot has no
    // name, the message asks for a sensor instead of quoting one.
    if (OutsideRange(value, sensor.min, sensor.max)) {
        ShowItemError(*this, sensor.strDisplay.trimmed().isEmpty() ? LoadLangString(kMsgChooseSensorFirst)
                                                                   : LoadLangString(m_MessageId) + QuotedText(sensor.strDisplay));
        return false;
    }
    return true;
}

// ---- Offset ----

QString ConfigOstraInputDlg::CObjTemOffset::FromRaw(int raw, Places places) const
{
    return RawToDecimal(raw, {1, -10 * 256, 256, 2}, places);  // raw / 256 - 10
}

bool ConfigOstraInputDlg::CObjTemOffset::ToRaw(const QString& text, long long* raw) const
{
    // The limits of -10 and 10 in CheckLimits map to raw 0 and 5120, so an accepted offset does
    // not become a negative word.
    return TextRaw(text, {256, 10 * 256}, raw);  // (v + 10) x 256
}

bool ConfigOstraInputDlg::CObjTemOffset::CheckLimits(double value)
{
    if (OutsideRange(value, -10.0, 10.0)) {
        ShowItemError(*this, LoadLangString(3403) + QStringLiteral("-10~10") + QuotedText(OstraSensor().unit));
        return false;
    }
    return true;
}

// ---- Page validation and the table download ----

bool ConfigOstraInputDlg::CheckChannelRange(CTemperatureItem& upperItem, CTemperatureItem& lowerItem, bool ch2)
{
    // The range as the download leaves it, checked when it or the sensor goes to the device.
    if (!upperItem.IsSelected() && !lowerItem.IsSelected() && !m_Graduation.IsSelected())
        return true;
    QString upperText, lowerText;
    // PartnerValue also supplies the bound that is not being sent, so one new bound is judged
    // against the value it will meet. If either can't be had, the check fails.
    if (!PartnerValue(upperItem, &upperText) || !PartnerValue(lowerItem, &lowerText))
        return false;
    const float upper = static_cast<float>(CParseDouble(upperText));
    const float lower = static_cast<float>(CParseDouble(lowerText));
    const GraduationEntry& sensor = OstraSensor();
    // The range is kept in the sensor's own unit.
    const RangePairFault fault = JudgeRangePair(upper, lower, sensor.unit, sensor);
    if (fault == RangePairFault::Inverted) {
        RefuseValue(nullptr, LoadLangString(3419), QStringLiteral("Error"));
        return false;
    }
    if (fault == RangePairFault::BelowMinimumSpan) {
        const QString text = LoadLangString(3420)
                             + CFormat("%.3f", static_cast<double>(sensor.rangeMin)) + QuotedText(sensor.unit);
        RefuseValue(nullptr, ch2 ? QuotedText(sensor.strDisplay) + text : text, QStringLiteral("Error"));
        return false;
    }
    return true;
}

bool ConfigOstraInputDlg::ValidateAll()
{
    if (!CMyDlgVP::ValidateAll())
        return false;
    if (!CheckChannelRange(m_TemUpper, m_TemLower, false))
        return false;
    if (TwoChannels() && !CheckChannelRange(m_TemUpperCH2, m_TemLowerCH2, true))
        return false;
    // Refused here, before any page is written, rather than half-way through the download.
    return ExtraDownloadCount() == 0 || CheckTables();
}

int ConfigOstraInputDlg::ExtraDownloadCount()
{
    // No tables go out unless the sensor item is checked, and none to an Aducm361 model. Otherwise
    // the count is one per table word, which matches the StepProgress calls in DownloadExtra.
    if (!m_Graduation.IsChecked() || OstraFeature().solutionMCU == QLatin1String("Aducm361"))
        return 0;
    const GraduationEntry& sensor = OstraSensor();
    return static_cast<int>(sensor.table.size() + sensor.invTable.size() + sensor.cjcTable.size());
}

bool ConfigOstraInputDlg::CheckTables()
{
    const GraduationEntry& sensor = OstraSensor();
    const std::pair<const std::vector<int>*, TableRegion> tables[] = {
        {&sensor.table, kTableRegion}, {&sensor.invTable, kInvTableRegion}, {&sensor.cjcTable, kCjcTableRegion}};
    for (const auto& [table, region] : tables) {
        // Addresses advance by 2 per word, so 128 words from 6144 end where the inverse table
        // begins at 6400, and its 64 words end at 6528. One word too many would land in the next
        // table.
        bool fits = table->size() <= static_cast<std::size_t>(region.words);
        // The limits admit a word given as signed or as unsigned 16 bits, since both keep their
        // pattern when masked; 65536 would be cut to 0.
        for (int word : *table)
            fits = fits && word >= -32768 && word <= 0xFFFF;
        if (!fits) {
            RefuseValue(nullptr, QuotedText(sensor.strDisplay) + LoadLangString(kMsgTableTooLong), QStringLiteral("Error"));
            return false;
        }
    }
    return true;
}

bool ConfigOstraInputDlg::DownloadExtra()
{
    if (ExtraDownloadCount() <= 0)
        return true;
    // Checked ahead of the first write, so a table that does not fit leaves the device's table
    // area untouched.
    if (!CheckTables())
        return false;
    // The sensor validated at the start: nothing changes slot 0 while the pages are locked.
    const GraduationEntry& sensor = OstraSensor();
    CDeviceComm* channel = RegularChannel(m_pComm);
    const PageGuard guard(this);
    // Command 20 goes once to the start of the first region, before any word is sent with command
    // 21. If it fails, no table word follows.
    if (!channel->RegularWritePair(kTableRegion.address, 20, 0, 0))
        return false;
    const std::pair<const std::vector<int>*, int> tables[] = {{&sensor.table, kTableRegion.address},
                                                              {&sensor.invTable, kInvTableRegion.address},
                                                              {&sensor.cjcTable, kCjcTableRegion.address}};
    for (const auto& [table, address] : tables) {
        // An empty table sends nothing. Masking turns a word of -5 into 65531.
        for (std::size_t i = 0; i < table->size(); ++i) {
            // Signed words (cold-junction values below 0 °C) go as their 16-bit pattern.
            const int word = (*table)[i] & 0xFFFF;
            // Word i goes to the region's start plus 2i, so index 3 of the inverse table lands at
            // 6406. The first failure ends the download with the earlier words already written.
            if (!channel->RegularWriteU16(address + 2 * static_cast<int>(i), 21, word))
                return false;
            // The page may be gone by the time a write returns, so the guard is asked before
            // StepProgress touches the page again.
            if (!guard.Alive())
                return false;
            StepProgress();
        }
    }
    return true;
}
