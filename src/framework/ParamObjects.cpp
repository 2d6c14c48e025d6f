/*
 * Common behaviour of the configuration items and their edit, combo and date kinds: a value moves
 * between an item's m_Value, its control and its tree line, and is judged before use. ShowValue
 * takes m_Value to the control and FetchValue brings it back, so checks, which read m_Value, need
 * a fetch first. Refusals end in RefuseValue, which shows a box or hands the text to the running
 * QuietJudgement. Each item also remembers the last value seen from the device, valid while its
 * number equals one shared epoch; checks across items use it for partners that are not selected.
 */
#include "framework/ParamObjects.h"

#include "comm/ChannelJournal.h"
#include "framework/CustomControls.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/QuotedText.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

void ShowError(int stringId)
{
    // No control is passed, so a caller that wants the focus moved does that itself first.
    RefuseValue(nullptr, LoadLangString(stringId));
}

void SetEnabled(QWidget* widget, bool on)
{
    if (widget)
        widget->setEnabled(on);
}

void SetVisible(QWidget* widget, bool on)
{
    if (widget)
        widget->setVisible(on);
}

}  // namespace

CConfigObjProcess::~CConfigObjProcess() = default;

// An item type with no device exchange of its own counts as read and written successfully.
bool CConfigObjProcess::ReadFromDevice(CDeviceComm*) { return true; }
bool CConfigObjProcess::WriteToDevice(CDeviceComm*) { return true; }
bool CConfigObjProcess::ShowValue() { return true; }
ListEntry CConfigObjProcess::ShownTextOf(const WriteBack&, const std::vector<WriteBack>&) const
{
    return QString();
}

// The first entry for the place wins. When none is found, *value is left untouched, so a caller's
// default survives.
bool ValueAt(const std::vector<WriteBack>& record, const WriteBack& place, std::uint32_t* value)
{
    const auto r = std::find_if(record.begin(), record.end(), [&](const WriteBack& w) { return w.SamePlace(place); });
    if (r == record.end())
        return false;
    *value = r->value;
    return true;
}

// The value at hand goes before the record: if it is itself the 8-bit register at this address,
// the record is not searched. Only the low byte is handed out, so 0x1FF gives 0xFF.
bool ByteAt(const std::vector<WriteBack>& record, const WriteBack& value, int address, std::uint8_t* byte)
{
    std::uint32_t v = 0;
    if (value.kind == WriteBack::Kind::RegisterU8 && value.address == address)
        v = value.value;
    else if (!ValueAt(record, {WriteBack::Kind::RegisterU8, address, 11}, &v))
        return false;
    *byte = static_cast<std::uint8_t>(v & 0xFF);
    return true;
}

QString CConfigObjProcess::TextWithUnit(const QString& text) const
{
    // A unit made only of spaces counts as none, so no trailing blank is added: "4.00" with " mA "
    // gives "4.00 mA", with " " it stays "4.00".
    const QString unit = UnitText().trimmed();
    return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

namespace {
// Records of another epoch are forgotten; 0 is never current.
unsigned s_SeenEpoch = 1;
// A partner of a check across items whose device value is not known.
constexpr int kMsgPartnerNotKnown = 9954;
// The judgement that takes refusals quietly, while one lasts.
QuietJudgement* s_Quiet = nullptr;
}  // namespace

void RefuseValue(QWidget* control, const QString& text, const QString& caption)
{
    // This test comes before anything visible: under a quiet judgement neither the focus moves nor
    // a box opens.
    if (s_Quiet) {
        s_Quiet->Refused(text);
        return;
    }
    // While the pages are locked this only notes the control; the focus arrives at the unlock.
    if (control)
        FocusControl(control);
    MessageBox(nullptr, text, caption);
}

// Judgements may nest: each keeps the one it replaced and puts it back at its end, so they must
// end in the reverse order of their start.
QuietJudgement::QuietJudgement() : m_Outer(std::exchange(s_Quiet, this)) {}

QuietJudgement::~QuietJudgement() { s_Quiet = m_Outer; }

void ForgetSeenValues()
{
    // Raising the number outdates the records of all items at once, without visiting them. At the
    // unsigned limit it wraps to 0, which is skipped so that items never seen stay unknown.
    ++s_SeenEpoch;
    if (s_SeenEpoch == 0)
        s_SeenEpoch = 1;
}

// Call this while m_Value still holds what the device reported. The unit is stored too, because
// the text means something else under another unit.
void CConfigObjProcess::SeeDeviceValue()
{
    m_SeenEpoch = s_SeenEpoch;
    m_SeenText = m_Value;
    m_SeenUnit = UnitText();
}

bool CConfigObjProcess::DeviceValue(QString* text) const
{
    // A changed unit label makes the value unknown: "4" seen under "mA" is not handed out once the
    // label reads "V". *text is then untouched.
    if (m_SeenEpoch != s_SeenEpoch || m_SeenUnit != UnitText())
        return false;
    *text = m_SeenText;
    return true;
}

// Like DeviceValue but without the unit test, for callers to whom the number alone matters.
bool CConfigObjProcess::DeviceNumber(QString* text) const
{
    if (m_SeenEpoch != s_SeenEpoch)
        return false;
    *text = m_SeenText;
    return true;
}

namespace {

bool PartnerKnown(CConfigObjProcess& item, QString* text, bool anyUnit)
{
    // A selected partner counts with m_Value as it stands; its control is not read here. An
    // unselected one counts with what the device was last seen to hold, and if that is unknown the
    // refusal is raised here, so callers only need to stop.
    if (item.IsSelected()) {
        *text = item.m_Value;
        return true;
    }
    if (anyUnit ? item.DeviceNumber(text) : item.DeviceValue(text))
        return true;
    AskForUpload(item);
    return false;
}

}  // namespace

void AskForUpload(CConfigObjProcess& item)
{
    RefuseValue(item.ValueControl(), LoadLangString(kMsgPartnerNotKnown).arg(item.m_Caption.trimmed()), QStringLiteral("error"));
}

bool PartnerValue(CConfigObjProcess& item, QString* text) { return PartnerKnown(item, text, false); }

bool PartnerNumber(CConfigObjProcess& item, QString* text) { return PartnerKnown(item, text, true); }

Partners PartnerValues(std::initializer_list<std::pair<CConfigObjProcess*, QString*>> items)
{
    // With no item selected there is nothing to judge, and the texts stay unfilled. An empty list
    // also ends here.
    if (std::none_of(items.begin(), items.end(), [](const auto& item) { return item.first->IsSelected(); }))
        return Partners::Skip;
    // The first unknown partner ends the loop, so one refusal is raised and not one per partner.
    // Texts after it are not filled; use them only on Known.
    for (const auto& [item, text] : items)
        if (!PartnerValue(*item, text))
            return Partners::Unknown;
    return Partners::Known;
}

void CConfigObjProcess::MakeReadOnly()
{
    m_ReadOnly = true;
    if (m_pEdit)
        m_pEdit->setReadOnly(true);
}

void CConfigObjProcess::KeepDeviceUnit()
{
    // The unit is frozen as the label reads now. The separate flag lets an empty unit be kept as
    // well, which an empty string alone could not tell from nothing kept.
    m_DeviceUnit = UnitText();
    m_DeviceUnitKept = true;
}

QString CConfigObjProcess::TextWithDeviceUnit(const QString& text) const
{
    // With "mA" kept and the label since changed to "V", "4" still gives "4 mA".
    const QString unit = (m_DeviceUnitKept ? m_DeviceUnit : UnitText()).trimmed();
    return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

bool CConfigObjProcess::FetchValue() { return true; }

bool CConfigObjProcess::EnableItemControls(bool on)
{
    // The select box is left out, so an item whose controls are disabled can still be ticked
    // again.
    SetEnabled(m_pUnit, on);
    SetEnabled(m_pHint, on);
    SetEnabled(m_pWrittenMark, on);
    return true;
}

bool CConfigObjProcess::ShowItemControls(bool on)
{
    // The written mark is not touched here; ShowWrittenMark alone decides whether it is seen.
    SetVisible(m_pHint, on);
    SetVisible(m_pUnit, on);
    SetVisible(m_pSelectBox, on);
    return true;
}

QString CConfigObjProcess::GetControlText() { return QString(); }

bool CConfigObjProcess::CheckRange(double maximum, double minimum, const QString& maximumText,
                                   const QString& minimumText)
{
    if (m_Value.isEmpty()) {
        ShowError(3182);
        return false;
    }
    // Text that is not a number is refused, not taken as 0.
    double value = 0;
    // The finite test matters: a NaN compares false with both bounds and would otherwise pass as
    // in range.
    const bool number = CParseDoubleComplete(m_Value, &value) && std::isfinite(value);
    // Single precision, so a bound the caller passes as a float matches its own text.
    if (!number || float(value) > float(maximum) || float(value) < float(minimum)) {
        // A float bound of 0.1 widened to double is about 0.1000000015, so the text "0.1" would
        // fall below that minimum in double precision; as floats the two are equal.
        RefuseValue(ValueControl(),
                    m_Caption + LoadLangString(3185) + minimumText + QStringLiteral("-") + maximumText
                        + QuotedText(UnitText()) + LoadLangString(3186));
        return false;
    }
    return true;
}

// Without a check of its own an item type is refused, and silently: no message comes from here.
bool CConfigObjProcess::ValidateValue() { return false; }

bool CConfigObjProcess::ShowWrittenMark(bool on)
{
    SetVisible(m_pWrittenMark, on);
    return true;
}

bool CConfigObjProcess::SetHighlight(bool on)
{
    if (m_pSelectBox)
        m_pSelectBox->SetBackColor(on ? kHighlightColor : 0);
    return true;
}

bool CConfigObjProcess::IsChecked() const
{
    // The boxes take no clicks while an operation runs (the pages are locked).
    return m_pSelectBox && m_pSelectBox->isChecked();
}

bool CConfigObjProcess::IsSelected() const
{
    // An item without a select box is selected although IsChecked says false for it, so ask this
    // one whether an item takes part.
    return !m_pSelectBox || IsChecked();
}

// May return null, for an item that has none of the three controls; RefuseValue accepts that.
QWidget* CConfigObjProcess::ValueControl() const
{
    if (m_pEdit)
        return m_pEdit;
    if (m_pCombo)
        return m_pCombo;
    return m_pDatePicker;
}

QString CConfigObjProcess::UnitText() const
{
    return m_pUnit ? m_pUnit->text() : QString();
}

// "Range" and "4" give "Range : 4", while "Range:" gives "Range: 4".
QString TreeLineText(const QString& caption, const QString& value)
{
    // A caption that brings its own colon gets no second separator.
    if (caption.endsWith(QChar(0xFF1A)))
        return caption + value;
    if (caption.endsWith(QLatin1Char(':')))
        return caption + QLatin1Char(' ') + value;
    return caption + QStringLiteral(" : ") + value;
}

bool SameListText(const QString& a, const QString& b, Qt::CaseSensitivity cs)
{
    // Outer blanks are dropped and inner runs of them count as one: " 4  mA" equals "4 mA".
    return a.simplified().compare(b.simplified(), cs) == 0;
}

void CConfigObjProcess::SetTreeText(const QString& text)
{
    if (m_TreeItem)
        m_TreeItem->setText(0, text);
}

void CConfigObjProcess::KeepRaw(std::int64_t raw, const QString& conversion)
{
    // The raw number is tied to the text now in m_Value, so set m_Value to its shown form before
    // this call.
    m_Kept = {true, raw, m_Value, conversion, false};
}

bool CConfigObjProcess::KeptRaw(const QString& conversion, std::int64_t* raw) const
{
    // The raw number holds only while the text and the conversion are those it was kept with.
    // After an edit it no longer stands for what is shown, and *raw is left alone.
    if (!m_Kept.held || m_Kept.text != m_Value || m_Kept.conversion != conversion)
        return false;
    *raw = m_Kept.raw;
    return true;
}

bool CConfigObjProcess::ShowRaw(std::int64_t)
{
    return false;
}

QString CConfigObjProcess::RawText(std::int64_t) const
{
    return QString();
}

QString CConfigObjProcess::FileRawText() const
{
    // Text is returned only when the shown text lost something of the file's number: with "4.00"
    // shown for a raw value of 4.0012 it is "4.0012", but "4.0" against "4.00" is the same number
    // and gives nothing.
    if (!m_Kept.held || !m_Kept.fromFile || m_Kept.text != m_Value)
        return QString();
    const QString exact = RawText(m_Kept.raw);
    if (exact.isEmpty() || CParseDouble(exact) == CParseDouble(m_Value.trimmed()))
        return QString();
    return exact;
}

void CConfigObjProcess::SetUnitText(const QString& unit)
{
    if (!m_pUnit)
        return;
    m_pUnit->setText(unit);
    UpdateTreeLine();
}

void CConfigObjProcess::UpdateTreeLine()
{
    // Built from the control's present text, not m_Value, so it can run before a fetch.
    SetTreeText(TreeLineText(m_Caption, GetControlText() + UnitText()));
}

void CConfigObjProcess::UpdateTreeTextByCaption()
{
    if (!m_pGroup)
        return;
    // The line belongs to the first item of the group with this caption, which need not be this
    // item. The text is m_Value without the unit.
    for (CConfigObjProcess* item : m_pGroup->m_Items) {
        if (item && item->m_Caption == m_Caption) {
            item->SetTreeText(TreeLineText(m_Caption, m_Value));
            return;
        }
    }
}

// Edit items.

bool CObjEditProcess::ShowValue()
{
    if (!m_pEdit)
        return false;
    m_pEdit->setText(m_Value);
    return true;
}

bool CObjEditProcess::FetchValue()
{
    if (!m_pEdit)
        return false;
    m_Value = m_pEdit->text();
    return true;
}

bool CObjEditProcess::EnableItemControls(bool on)
{
    CConfigObjProcess::EnableItemControls(on);
    SetEnabled(m_pEdit, on);
    return true;
}

bool CObjEditProcess::ShowItemControls(bool on)
{
    CConfigObjProcess::ShowItemControls(on);
    SetVisible(m_pEdit, on);
    return true;
}

QString CObjEditProcess::GetControlText()
{
    return m_pEdit ? m_pEdit->text() : QString();
}

bool CObjEditProcess::ValidateValue()
{
    if (m_Value.isEmpty()) {
        ShowError(3182);
        return false;
    }
    return true;
}

// Combo items.

bool CObjComboProcess::ReadFromDevice(CDeviceComm*) { return false; }
// A combo type without its own device exchange reports failure, where the base class reports
// success.
bool CObjComboProcess::WriteToDevice(CDeviceComm*) { return false; }

bool CObjComboProcess::ShowValue()
{
    if (m_pCombo) {
        QStringList shown;
        for (int i = 0; i < m_pCombo->count(); ++i)
            shown << m_pCombo->itemText(i);
        // The unknown mark is never looked up, so it selects nothing even if an entry reads the
        // same.
        const int index = m_Value == kUnknownValue ? -1 : EntryNamed(shown, m_Value);
        // This must come before the texts below: selecting index -1 also clears the edit text of
        // an editable combo.
        m_pCombo->setCurrentIndex(index);
        if (index < 0) {
            // An empty value is no unknown one: it shows empty, so the page and a file keep it so.
            // A fixed combo given an empty placeholder selects its first entry: a blank one.
            if (m_pCombo->isEditable())
                m_pCombo->setEditText(m_Value.isEmpty() ? QString() : kUnknownValue);
            else
                m_pCombo->setPlaceholderText(m_Value.isEmpty() ? QStringLiteral(" ") : kUnknownValue);
        }
    }
    UpdateTreeTextByCaption();
    return true;
}

bool CObjComboProcess::FetchValue()
{
    if (!m_pCombo)
        return true;
    // A fixed combo with no selection has an empty current text, so the placeholder set by
    // ShowValue tells unknown from empty. This keeps both through a show and a fetch.
    if (!m_pCombo->isEditable() && m_pCombo->currentIndex() < 0)
        m_Value = m_pCombo->placeholderText() == kUnknownValue ? kUnknownValue : QString();
    else
        m_Value = m_pCombo->currentText();
    return true;
}

bool CObjComboProcess::EnableItemControls(bool on)
{
    CConfigObjProcess::EnableItemControls(on);
    SetEnabled(m_pCombo, on);
    return true;
}

bool CObjComboProcess::ShowItemControls(bool on)
{
    CConfigObjProcess::ShowItemControls(on);
    SetVisible(m_pCombo, on);
    return true;
}

QString CObjComboProcess::GetControlText()
{
    // This reads the selected entry, whereas FetchValue takes the text typed into an editable
    // combo.
    if (!m_pCombo || m_pCombo->currentIndex() < 0)
        return QString();
    return m_pCombo->itemText(m_pCombo->currentIndex());
}

int CObjComboProcess::EntryNamed(const QStringList& list, const QString& text, bool loose) const
{
    // The exact spelling is tried over the whole list first: with entries "mA" and "MA", the text
    // "MA" finds 1, while ignoring case at once would stop at 0. Empty entries never match, so an
    // empty text gives -1.
    for (int i = 0; i < list.size(); ++i)
        if (!list[i].isEmpty() && list[i] == text)
            return i;
    const Qt::CaseSensitivity cs = LetterCaseMatters() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].isEmpty())
            continue;
        if (loose ? SameListText(list[i], text, cs) : list[i].compare(text, cs) == 0)
            return i;
    }
    return -1;
}

bool CObjComboProcess::IsListOnly() const
{
    return m_pCombo && m_FilterKind == kFilterReadOnly;
}

bool CObjComboProcess::IsEntry(const QString& text) const
{
    for (int i = 0; m_pCombo && i < m_pCombo->count(); ++i)
        if (m_pCombo->itemText(i) == text)
            return true;
    return false;
}

bool CObjComboProcess::ValidateValue()
{
    // Paste, cut and Delete change the text past the key filter: a list-only combo takes
    // exactly one of its entries, whatever brought the text there.
    if (m_Value.isEmpty() || m_Value == kUnknownValue || (IsListOnly() && !IsEntry(m_Value))) {
        if (m_pCombo)
            FocusControl(m_pCombo);
        ShowError(3187);
        return false;
    }
    return true;
}

void CObjComboProcess::FillEntries(std::vector<ListEntry> entries, int selected)
{
    // The entries are kept even without a combo, since LanguageLists works from them.
    m_Entries = std::move(entries);
    if (!m_pCombo)
        return;
    m_pCombo->clear();
    for (const ListEntry& entry : m_Entries)
        m_pCombo->addItem(entry.Text());
    // Set last, because filling an emptied combo can select an entry by itself. An index past the
    // end selects nothing: 3 with three entries gives -1.
    m_pCombo->setCurrentIndex(selected < m_pCombo->count() ? selected : -1);
}

bool CObjComboProcess::LanguageLists(QStringList* current, QStringList* other) const
{
    if (m_Entries.empty())
        return false;
    // Both lists grow in step, so the same index names the same entry in either language;
    // MatchListText relies on this. The texts are appended, so pass empty lists.
    for (const ListEntry& entry : m_Entries) {
        *current << entry.Text();
        *other << entry.OtherText();
    }
    return true;
}

// An empty list means no restriction, and MatchListText then accepts any entry.
QStringList CObjComboProcess::OfferedTexts(const FileValueOf&) const
{
    return {};
}

QString ListEntry::Text() const
{
    if (id > 0)
        return LoadLangString(id);
    return text;
}

QString ListEntry::OtherText() const
{
    if (id > 0)
        return LoadOtherLangStrings({id}).value(0);
    return text;
}

ListTextMatch MatchListText(const CConfigObjProcess& item, const QString& text, ListTextSource source,
                            const FileValueOf& file, QString* value)
{
    *value = text;
    const auto* combo = dynamic_cast<const CObjComboProcess*>(&item);
    if (!combo || text.isEmpty() || text.compare(kUnknownValue, Qt::CaseInsensitive) == 0)
        return ListTextMatch::Taken;
    const bool fromFile = source == ListTextSource::File;
    QStringList current, other, shown;
    const bool lists = combo->LanguageLists(&current, &other);
    for (int i = 0; item.m_pCombo && i < item.m_pCombo->count(); ++i)
        shown << item.m_pCombo->itemText(i);
    // Without language lists a file's text cannot be judged and is taken as it is; other sources
    // are still compared with what the combo shows.
    if (!lists && (fromFile || shown.isEmpty()))
        return ListTextMatch::Taken;
    // The entry's own spelling in either list before another spelling in any.
    const QStringList& whole = lists ? current : shown;
    if (!whole.contains(text) && !shown.contains(text)) {
        // The search goes from the current language to the shown entries and, for files only, to
        // the other language. A file text equal to other[2] becomes current[2]. With no match a
        // file's text is refused as NoEntry, while other text passes unchanged.
        int at = combo->EntryNamed(whole, text, fromFile);
        if (at >= 0)
            *value = whole[at];
        else if ((at = combo->EntryNamed(shown, text, fromFile)) >= 0)
            *value = shown[at];
        else if (fromFile && (at = combo->EntryNamed(other, text, true)) >= 0)
            *value = current[at];
        else
            return fromFile ? ListTextMatch::NoEntry : ListTextMatch::Taken;
    }
    // Being in the list is not enough: a type may offer fewer entries depending on other values of
    // the file, so the matched spelling is tested again.
    const QStringList offered = combo->OfferedTexts(file);
    return offered.isEmpty() || offered.contains(*value) ? ListTextMatch::Taken : ListTextMatch::NotOffered;
}

// Date items.

void CObjDatePickerProcess::ParseDate(const QString& value, int* year, int* month, int* day)
{
    // "2024-3-15" has its dashes at 4 and 6 and splits into 2024, 3 and 15. A missing part becomes
    // 0, as the day does in "2024-3", and ValidateValue then refuses it.
    const int first = value.indexOf(QLatin1Char('-'));
    const int second = first < 0 ? -1 : value.indexOf(QLatin1Char('-'), first + 1);
    *year = int(CParseInteger(first < 0 ? value : value.left(first)));
    *month = first < 0 ? 0 : int(CParseInteger(value.mid(first + 1, second < 0 ? -1 : second - first - 1)));
    *day = second < 0 ? 0 : int(CParseInteger(value.mid(second + 1)));
}

QString CObjDatePickerProcess::FormatDate(int year, int month, int day)
{
    // Month and day get no leading zeros: 2024-3-5.
    return CFormat("%d-%d-%d", year, month, day);
}

bool CObjDatePickerProcess::ShowValue()
{
    if (!m_pDatePicker)
        return false;
    int year, month, day;
    ParseDate(m_Value, &year, &month, &day);
    const QDate date(year, month, day);
    // A text that is no real date leaves the picker on its previous date, while the tree line
    // still gets m_Value.
    if (date.isValid())
        m_pDatePicker->setDate(date);
    UpdateTreeTextByCaption();
    return true;
}

bool CObjDatePickerProcess::FetchValue()
{
    if (!m_pDatePicker)
        return false;
    m_Value = GetControlText();
    return true;
}

bool CObjDatePickerProcess::EnableItemControls(bool on)
{
    CConfigObjProcess::EnableItemControls(on);
    SetEnabled(m_pDatePicker, on);
    return true;
}

bool CObjDatePickerProcess::ShowItemControls(bool on)
{
    CConfigObjProcess::ShowItemControls(on);
    SetVisible(m_pDatePicker, on);
    return true;
}

QString CObjDatePickerProcess::GetControlText()
{
    if (!m_pDatePicker)
        return QString();
    const QDate date = m_pDatePicker->date();
    return FormatDate(date.year(), date.month(), date.day());
}

bool CObjDatePickerProcess::ValidateValue()
{
    int year, month, day;
    ParseDate(m_Value, &year, &month, &day);
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 2000 || year > 2100) {
        ShowError(3250);
        return false;
    }
    return true;
}

CConfigObjProcess* ParamGroup::Find(const QString& key) const
{
    // Empty slots in the group are skipped, and of several items with one key the first is found.
    for (CConfigObjProcess* item : m_Items)
        if (item && item->m_Key == key)
            return item;
    return nullptr;
}
