#pragma once
// Parameter objects: one device parameter (or monitored value) of a page, with its key, caption,
// value text and the page controls that show it. Pages derive one small class per parameter
// and override the device operations; the page bases drive them through the virtual table.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

class CDeviceComm;
class CConfigObjProcess;
class CColorButton;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
struct ParamGroup;
struct WriteBack;

// The caption of a hidden item: no controls, no select box, no tree line, always part of the
// page's reads and writes and always valid (a commit or password write at the end of a page).
inline const QString kHiddenCaption = QStringLiteral("voidHide");
// What a combo shows for a value outside its list.
inline const QString kUnknownValue = QStringLiteral("Unknown");
// Select box colour of a value that is being polled successfully (green).
constexpr unsigned kHighlightColor = 65280;

// Typed-character filter kinds of an item's edit (or a combo's edit part).
enum FilterKind : unsigned char {
    kFilterNone = 0,
    kFilterReadOnly = 1,      // every character swallowed
    kFilterSignedInteger = 2,
    kFilterSignedDecimal = 3,
    kFilterDigits = 4,        // on calibration pages: signed decimal
};

// A tree line: caption, separator, value (with its unit).
QString TreeLineText(const QString& caption, const QString& value);

// Two list texts name the same entry once runs of white space and letter case are ignored
// (what a parameter file keeps of a text, and how a person types it); letter case counts where
// it is the meaning (a unit: "mΩ" and "MΩ").
bool SameListText(const QString& a, const QString& b, Qt::CaseSensitivity cs = Qt::CaseInsensitive);

// Every item's record of what the device holds lapses: the device was changed behind the items'
// back (its defaults restored, values put back or left half written) or another unit is attached.
void ForgetSeenValues();

// How a check of values refuses: a box with the reason (the item's control, when given, takes
// the focus), or, while a QuietJudgement lasts, only the first reason, kept for the judge that
// asked. Every refusal of a configuration check goes through here.
void RefuseValue(QWidget* control, const QString& text, const QString& caption = QStringLiteral("Error"));
// Values judged for a verdict, not for the technician (a parameter file's exact values): no box,
// no focus; the first refusal's reason is kept.
class QuietJudgement
{
public:
    QuietJudgement();
    ~QuietJudgement();
    QuietJudgement(const QuietJudgement&) = delete;
    QuietJudgement& operator=(const QuietJudgement&) = delete;
    const QString& Reason() const { return m_Reason; }
    void Refused(const QString& text)
    {
        if (m_Reason.isEmpty())
            m_Reason = text;
    }

private:
    QuietJudgement* m_Outer;
    QString m_Reason;
};

// The value an item takes part in a check across the items of its page with: as the download
// writes it when its box is ticked, else as the device was last seen to hold it. When neither
// is known: false, after a message that names the item and asks for an upload.
bool PartnerValue(CConfigObjProcess& item, QString* text);
// The same, taking the number the device was last seen to hold whatever unit the item shows now.
bool PartnerNumber(CConfigObjProcess& item, QString* text);
// Their message for an item whose device value is not known (or not usable): upload first.
void AskForUpload(CConfigObjProcess& item);
// The values of one such check: Skip when none of its items is ticked (the device keeps what
// it holds, whatever the items show), Unknown after PartnerValue's message.
enum class Partners { Skip, Known, Unknown };
Partners PartnerValues(std::initializer_list<std::pair<CConfigObjProcess*, QString*>> items);

// The value recorded at a place (kind, address, slave), for an item's text made of several
// places; ByteAt also takes the register byte at address from value itself.
bool ValueAt(const std::vector<WriteBack>& record, const WriteBack& place, std::uint32_t* value);
bool ByteAt(const std::vector<WriteBack>& record, const WriteBack& value, int address, std::uint8_t* byte);

// The value a parameter file being opened gives a key (null: the file has none).
using FileValueOf = std::function<const QString*(const QString& key)>;

// One entry of a combo's list in both interface languages: a language string by its id, or a
// text that reads alike in both languages (a number, a setting).
struct ListEntry
{
    ListEntry(int id_) : id(id_) {}
    ListEntry(const char* both) : text(QString::fromUtf8(both)) {}
    ListEntry(QString both) : text(std::move(both)) {}
    // The text in the interface language, and in the other one (empty when its table lacks it).
    QString Text() const;
    QString OtherText() const;

    int id = 0;
    QString text;
};

class CConfigObjProcess
{
public:
    CConfigObjProcess() = default;
    virtual ~CConfigObjProcess();
    CConfigObjProcess(const CConfigObjProcess&) = delete;
    CConfigObjProcess& operator=(const CConfigObjProcess&) = delete;

    // The virtual table, in slot order.
    virtual bool ReadFromDevice(CDeviceComm* comm);
    virtual bool WriteToDevice(CDeviceComm* comm);
    virtual bool ShowValue();
    virtual bool FetchValue();
    virtual bool EnableItemControls(bool on);
    virtual bool ShowItemControls(bool on);
    virtual QString GetControlText();
    // Bounds are inclusive and compared in single precision; a value that is not one complete
    // number fails like an out-of-range one.
    virtual bool CheckRange(double maximum, double minimum, const QString& maximumText,
                            const QString& minimumText);
    virtual bool ValidateValue();
    virtual bool ShowWrittenMark(bool on);
    virtual bool SetHighlight(bool on);
    // The text, unit included, this item's control shows for a value at one of its places (a
    // value its write found there, to go back), made with the conversion the item shows values
    // with; the item's other places come from record (their values before the same write).
    // Empty when the record does not give them yet.
    virtual ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const;

    // Helpers of the page bases.
    bool IsHidden() const { return m_Caption == kHiddenCaption; }
    // Taken part in by page operations: no select box, or a checked one.
    bool IsSelected() const;
    bool IsChecked() const;
    bool HasValueControl() const { return m_pEdit || m_pCombo || m_pDatePicker; }
    // The control that shows the value (for the focus after a failed check).
    QWidget* ValueControl() const;
    QString UnitText() const;
    // A value text with the unit this item shows ("20.000 mA").
    QString TextWithUnit(const QString& text) const;
    // The unit label the item had when it last read or wrote its value: the unit the device
    // held its value in then, which a value going back is named in, whatever unit was picked
    // since (the label as it is when the item never reached the device).
    void KeepDeviceUnit();
    QString TextWithDeviceUnit(const QString& text) const;
    // Sets the unit label and, with it, the tree line: whatever relabels an item goes through
    // here, so the tree never keeps an old unit beside an unchanged value.
    void SetUnitText(const QString& unit);
    // What the device was last seen to hold at this item (a read, or a write it confirmed):
    // the value text then, in the unit then shown. Every such record lapses at once with
    // ForgetSeenValues.
    void SeeDeviceValue();
    void ForgetDeviceValue() { m_SeenEpoch = 0; }
    // The record as it stands, to be set again once the device holds that value again (an
    // operation that put back all it wrote).
    struct SeenRecord
    {
        unsigned epoch = 0;
        QString text;
        QString unit;
    };
    SeenRecord Seen() const { return {m_SeenEpoch, m_SeenText, m_SeenUnit}; }
    void SeeAgain(const SeenRecord& record)
    {
        m_SeenEpoch = record.epoch;
        m_SeenText = record.text;
        m_SeenUnit = record.unit;
    }
    // That text, while it is known and the item still shows the unit it was seen in.
    bool DeviceValue(QString* text) const;
    // That text whatever unit the item shows now, where the device keeps the number when the
    // unit it is read in changes.
    bool DeviceNumber(QString* text) const;
    // Locks the item (m_ReadOnly) and its edit.
    void MakeReadOnly();
    // Sets the tree line of this item when it has one.
    void SetTreeText(const QString& text);
    // The tree line from what the controls show: caption, value, unit.
    void UpdateTreeLine();

    // The raw the device held when this item last read or wrote it, with the value text that
    // then showed it and the conversion that joined the two (register, scale, unit, sensor...,
    // as one text the item makes). While both stay, the item writes that raw back, whatever
    // digits the text leaves out; any other text is converted as it stands.
    void KeepRaw(std::int64_t raw, const QString& conversion);
    bool KeptRaw(const QString& conversion, std::int64_t* raw) const;
    // A value put in from elsewhere (a parameter file, a flow or remote step) is converted.
    void ForgetRaw() { m_Kept = {}; }
    // Shows a raw as a read that found it would, and keeps it: the text and conversion it
    // gives are the item's then. False, changing nothing, when the item keeps no raw or its
    // place cannot hold this one.
    virtual bool ShowRaw(std::int64_t raw);
    // Every digit of the value a raw at this item's place stands for (what the shown text may
    // round): what a check of that raw reads. Empty where the shown text is already exact.
    virtual QString RawText(std::int64_t raw) const;

    struct Kept
    {
        bool held = false;
        std::int64_t raw = 0;
        QString text;
        QString conversion;
        bool fromFile = false;  // a parameter file's raw, not yet checked as the device's own
    };
    // What a refused value from elsewhere gives back, so the item stays as it was.
    const Kept& KeptState() const { return m_Kept; }
    void RestoreKept(const Kept& kept) { m_Kept = kept; }
    void KeptFromFile() { m_Kept.fromFile = true; }
    // The exact value of the raw a parameter file gave this item, while its text still shows
    // it and it differs from that text; empty otherwise.
    QString FileRawText() const;

    QTreeWidgetItem* m_TreeItem = nullptr;
    QString m_Caption = QStringLiteral(" ");
    int m_CaptionId = 0;  // the caption's language string; 0: none (hidden, or a literal)
    QString m_Key;
    QString m_Value;
    QString m_Spare;
    QLabel* m_pWrittenMark = nullptr;
    CColorButton* m_pSelectBox = nullptr;
    QLabel* m_pUnit = nullptr;
    QLabel* m_pHint = nullptr;
    QLineEdit* m_pEdit = nullptr;
    QComboBox* m_pCombo = nullptr;
    QDateEdit* m_pDatePicker = nullptr;
    unsigned char m_FilterKind = kFilterNone;
    // The device fills it and nobody types in it (a type, a firmware, the number where the
    // release locks it): a parameter file never puts a value in it.
    bool m_ReadOnly = false;
    QTreeWidget** m_ppTree = nullptr;
    ParamGroup* m_pGroup = nullptr;

protected:
    Kept m_Kept;
    unsigned m_SeenEpoch = 0;
    QString m_SeenText;
    QString m_SeenUnit;
    bool m_DeviceUnitKept = false;
    QString m_DeviceUnit;

    // Combo and date items: the first item of the group with this caption gets the tree line
    // of this item's value.
    void UpdateTreeTextByCaption();
};

class CObjEditProcess : public CConfigObjProcess
{
public:
    bool ShowValue() override;
    bool FetchValue() override;
    bool EnableItemControls(bool on) override;
    bool ShowItemControls(bool on) override;
    QString GetControlText() override;
    bool ValidateValue() override;
};

class CObjComboProcess : public CConfigObjProcess
{
public:
    // Every page item overrides these.
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ShowValue() override;
    bool FetchValue() override;
    bool EnableItemControls(bool on) override;
    bool ShowItemControls(bool on) override;
    QString GetControlText() override;
    // Refuses (3187) an empty text, "Unknown", and on a list-only combo any text that is not
    // exactly one of its entries.
    bool ValidateValue() override;
    // The key filter lets no typing in: only the list's entries are values.
    bool IsListOnly() const;
    // text is one of the combo's entries as they stand (no trimming, no case folding).
    bool IsEntry(const QString& text) const;
    // The item's whole list, the combo showing all of it or a part (FillEntries, or the
    // item's own choice). Parameter files map a list text by position between the languages.
    void SetEntries(std::vector<ListEntry> entries) { m_Entries = std::move(entries); }
    // Keeps the entries and shows them all in the combo, `selected` chosen (-1: none).
    void FillEntries(std::vector<ListEntry> entries, int selected = -1);
    const std::vector<ListEntry>& Entries() const { return m_Entries; }
    // The whole list in the interface language and, entry for entry, in the other one; false
    // when the item keeps no list.
    bool LanguageLists(QStringList* current, QStringList* other) const;
    // What the page would offer once a file's values are in (a unit list that follows the
    // sensor); empty: any entry of the list.
    virtual QStringList OfferedTexts(const FileValueOf& file) const;
    // A list whose texts differ in meaning by letter case alone (units): a text from elsewhere
    // names an entry only in the entry's own case.
    virtual bool LetterCaseMatters() const { return false; }
    // The entry of list that a text from elsewhere (a file, a flow step, a remote command)
    // names: its own spelling first, else the same text in another letter case where case
    // carries no meaning; loose also lets runs of white space differ (a file's text). -1 when
    // none. Every path that puts a text into a list goes through here.
    int EntryNamed(const QStringList& list, const QString& text, bool loose = false) const;

private:
    std::vector<ListEntry> m_Entries;
};

// Where a text for a list comes from. A parameter file (Open, the defaults) may differ from the
// entry in runs of white space and may name the other language's entry; a flow step or a
// remote command names the entry in the interface language, in its own spelling or, where the
// list allows it, another letter case.
enum class ListTextSource { File, Step };
enum class ListTextMatch {
    Taken,       // value holds the entry's own text (or the text as it stands: the item takes
                 // typed values, or keeps no list to match)
    NoEntry,     // no entry of the list is named
    NotOffered,  // an entry, but one the page would not offer (a unit unfit for the sensor)
};
// The one matcher of a text from elsewhere with an item's list: value gets the entry's own
// text, so every hook and check sees what the list shows, as if the technician had picked it.
// A step's text that names no entry is left as it stands for the page's checks; Open refuses it.
ListTextMatch MatchListText(const CConfigObjProcess& item, const QString& text, ListTextSource source,
                            const FileValueOf& file, QString* value);

class CObjDatePickerProcess : public CConfigObjProcess
{
public:
    bool ShowValue() override;
    bool FetchValue() override;
    bool EnableItemControls(bool on) override;
    bool ShowItemControls(bool on) override;
    QString GetControlText() override;
    bool ValidateValue() override;

    // Value text "year-month-day" without leading zeros.
    static void ParseDate(const QString& value, int* year, int* month, int* day);
    static QString FormatDate(int year, int month, int day);
};

// The items of one page in page order (the order of the tree, of every page operation and of
// parameter files). The group does not own its items: they are members of their page.
struct ParamGroup
{
    QTreeWidgetItem* m_RootItem = nullptr;
    QString m_NameCn;
    QString m_NameEn;
    std::vector<CConfigObjProcess*> m_Items;

    // The first item with this key, or null.
    CConfigObjProcess* Find(const QString& key) const;
};
