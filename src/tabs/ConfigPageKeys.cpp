/*
 * Turns the page keys of a model version record into page ids, and a page id into its class name
 * and dialog id. SelectPageIds walks the slots in tab order, reads the record's text for a slot
 * through SlotKey, and looks for it in kKeyTable. WantsSecond then decides whether the matched row
 * brings its second page too. All tables are constant, so a result depends on the record alone.
 * kPageInfo is indexed by the value of ConfigPageId, so its rows must stay in the order of that
 * enum.
 */
#include "tabs/ConfigPageKeys.h"

#include "config/ModelRecords.h"

#include <QString>

namespace {

using Id = ConfigPageId;

// Dialog ids follow the page's layout; pages that share one are the channels of a line.
constexpr std::array<ConfigPageInfo, kConfigPageCount> kPageInfo{{
    {"ConfigOstraDevInfoDlg", 126},
    {"ConfigOstraInputDlg", 130},
    {"ConfigOstraOutputDlg", 131},
    {"ConfigRundelDevInfoDlg", 230},
    {"ConfigRundelInputDlg", 231},
    {"ConfigRundelOutputDlg", 233},
    {"CfgDorsaloDevInfoDlg", 219},
    {"CfgDorsaloInputInfoDlg", 220},
    {"CfgDorsaloOutputInfoCH1Dlg", 221},
    {"CfgDorsaloOutputInfoCH2Dlg", 222},
    {"CfgBrennikDevInfoDlg", 147},
    {"CfgBrennikInputInfoDlg", 146},
    {"CfgBrennikOutputInfoDlg", 145},
    {"CfgLumboDevInfoDlg", 128},
    {"CfgLumboInputInfoDlg", 162},
    {"CfgLumboOutputInfoDlg", 161},
    {"CfgJaskPruvoDevInfo", 175},
    {"CfgJaskPruvoInputInfo", 172},
    {"CfgJaskPruvoOutptInfo", 173},
    {"CfgJaskZindelDevInfoDlg", 174},
    {"CfgJaskZindelInputInfoDlg", 170},
    {"CfgNimboDevInfoDlg", 147},
    {"CfgNimboInputInfoDlg", 146},
    {"CfgNimboOutputInfoDlg", 145},
    {"CfgCavelDevInfoDlg", 187},
    {"ConfigCavelInputDlg", 188},
    {"CfgSorrelComInfo", 179},
    {"CfgSorrelDevInfo", 177},
    {"CfgSorrelInputInfo", 178},
    {"ConfigHeskDevDlg", 182},
    {"ConfigHeskOutputDlg", 185},
    {"ConfigHeskInputInfoDlg", 183},
    {"YelvanInputDlg", 191},
    {"YelvanOutputDlg", 192},
    {"YelvanDevInfoDlg", 195},
    {"ConfigWendDevInfoDlg", 203},
    {"ConfigWendInputInfoDlg", 204},
    {"ConfigWendInputInfoDlg2", 204},
    {"ConfigWendOutputInfoDlg", 206},
    {"ConfigWendOutputInfoDlg2", 206},
    {"ConfigWendRelayDlg", 209},
    {"ConfigWendRelayDlg2", 209},
    {"ConfigWendModbusInfoDlg", 208},
    {"ConfigDevInfoDlg", 213},
    {"ConfigInputInfoDlg", 214},
    {"ConfigOutputInfoDlg", 215},
}};

// A second page that joins the first under a condition on the version.
enum class Second { None, Always, WendInputs, WendOutputs };

// One row ties a key text in one slot to a page, and optionally to a second page that is listed
// right after it. A row that sets a condition must also name its second page: the default id is
// only a filler, unread while the condition is None.
struct KeyRow
{
    ConfigSlot slot;
    const char* key;
    Id page;
    Second when = Second::None;
    Id second = Id::ConfigOstraDevInfoDlg;
};

// The texts must equal what the version records hold, whatever the page is called:
// "InputInfo_Kobrix" selects YelvanInputDlg, and "ComInfo_Sorrel" sits in the Output slot. No text
// occurs twice within a slot, so the order of rows does not affect the result; a new row should
// keep it so.
constexpr KeyRow kKeyTable[] = {
    {ConfigSlot::DevInfo, "DevInfo_Ostra_Qarv", Id::ConfigOstraDevInfoDlg},
    {ConfigSlot::DevInfo, "DevInfo_Rundel_Qarv", Id::ConfigRundelDevInfoDlg},
    {ConfigSlot::DevInfo, "DevInfo_Brennik", Id::CfgBrennikDevInfoDlg},
    {ConfigSlot::DevInfo, "DevInfo_Dorsalo", Id::CfgDorsaloDevInfoDlg},
    {ConfigSlot::DevInfo, "DevInfo_Wend", Id::ConfigWendDevInfoDlg},
    {ConfigSlot::DevInfo, "DevInfo_Lumbo", Id::CfgLumboDevInfoDlg},
    {ConfigSlot::DevInfo, "DevInfo_Jask_Pruvo", Id::CfgJaskPruvoDevInfo},
    {ConfigSlot::DevInfo, "DevInfo_Jask_Zindel", Id::CfgJaskZindelDevInfoDlg},
    {ConfigSlot::DevInfo, "DevInfo_Nimbo", Id::CfgNimboDevInfoDlg},
    {ConfigSlot::DevInfo, "DevInfo_Cavel", Id::CfgCavelDevInfoDlg},
    {ConfigSlot::DevInfo, "DevInfo_Sorrel", Id::CfgSorrelDevInfo},
    {ConfigSlot::DevInfo, "DevInfo_Hesk", Id::ConfigHeskDevDlg},
    {ConfigSlot::DevInfo, "DevInfo_Yelvan", Id::YelvanDevInfoDlg},
    {ConfigSlot::DevInfo, "DevInfo_Pelko", Id::ConfigDevInfoDlg},

    {ConfigSlot::Modbus, "Wend_Modbus", Id::ConfigWendModbusInfoDlg},

    {ConfigSlot::Input, "Input_Ostra_Qarv", Id::ConfigOstraInputDlg},
    {ConfigSlot::Input, "Input_Rundel_Qarv", Id::ConfigRundelInputDlg},
    {ConfigSlot::Input, "InputInfo_Brennik", Id::CfgBrennikInputInfoDlg},
    {ConfigSlot::Input, "InputInfo_Dorsalo", Id::CfgDorsaloInputInfoDlg},
    {ConfigSlot::Input, "InputInfo_Wend", Id::ConfigWendInputInfoDlg, Second::WendInputs,
     Id::ConfigWendInputInfoDlg2},
    {ConfigSlot::Input, "InputInfo_Lumbo", Id::CfgLumboInputInfoDlg},
    {ConfigSlot::Input, "InputInfo_Jask_Pruvo", Id::CfgJaskPruvoInputInfo},
    {ConfigSlot::Input, "InputInfo_Jask_Zindel", Id::CfgJaskZindelInputInfoDlg},
    {ConfigSlot::Input, "InputInfo_Nimbo", Id::CfgNimboInputInfoDlg},
    {ConfigSlot::Input, "InputInfo_Cavel", Id::ConfigCavelInputDlg},
    {ConfigSlot::Input, "InputInfo_Sorrel", Id::CfgSorrelInputInfo},
    {ConfigSlot::Input, "InputInfo_Hesk", Id::ConfigHeskInputInfoDlg},
    {ConfigSlot::Input, "InputInfo_Kobrix", Id::YelvanInputDlg},
    {ConfigSlot::Input, "InputInfo_Pelko", Id::ConfigInputInfoDlg},

    // The relay pages follow the input channels, so the input count decides the second one.
    {ConfigSlot::Relay, "Wend_Relay", Id::ConfigWendRelayDlg, Second::WendInputs,
     Id::ConfigWendRelayDlg2},

    {ConfigSlot::Output, "Output_Ostra_Qarv", Id::ConfigOstraOutputDlg},
    {ConfigSlot::Output, "Output_Rundel_Qarv", Id::ConfigRundelOutputDlg},
    {ConfigSlot::Output, "OutputInfo_Brennik", Id::CfgBrennikOutputInfoDlg},
    {ConfigSlot::Output, "OutputInfo_Dorsalo", Id::CfgDorsaloOutputInfoCH1Dlg, Second::Always,
     Id::CfgDorsaloOutputInfoCH2Dlg},
    {ConfigSlot::Output, "OutputInfo_Wend", Id::ConfigWendOutputInfoDlg, Second::WendOutputs,
     Id::ConfigWendOutputInfoDlg2},
    {ConfigSlot::Output, "OutputInfo_Lumbo", Id::CfgLumboOutputInfoDlg},
    {ConfigSlot::Output, "OutputInfo_Jask_Pruvo", Id::CfgJaskPruvoOutptInfo},
    {ConfigSlot::Output, "OutputInfo_Nimbo", Id::CfgNimboOutputInfoDlg},
    {ConfigSlot::Output, "ComInfo_Sorrel", Id::CfgSorrelComInfo},
    {ConfigSlot::Output, "OutputInfo_Hesk", Id::ConfigHeskOutputDlg},
    {ConfigSlot::Output, "OutputInfo_Kobrix", Id::YelvanOutputDlg},
    {ConfigSlot::Output, "OutputInfo_Pelko", Id::ConfigOutputInfoDlg},
};

// Gives a reference into the version record, not a copy, so the result must not outlive the
// record. A new slot needs its case here and its place in the slot list of SelectPageIds.
const QString& SlotKey(const ModelVersionRecord& version, ConfigSlot slot)
{
    switch (slot) {
    case ConfigSlot::DevInfo: return version.typeDlgDevInfo;
    case ConfigSlot::Modbus: return version.typeDlgModbus;
    case ConfigSlot::Input: return version.typeDlgInput;
    case ConfigSlot::Relay: return version.typeDlgRelay;
    case ConfigSlot::Output: return version.typeDlgOutput;
    }
    // Reached only by a value outside the enum, as each slot has returned above.
    return version.typeDlgDevInfo;
}

// The Wend conditions ask for a count of exactly 2: with inputcount 1 or 3 the second input and
// relay pages both stay out. The output count is tested separately, so a version can have two
// input pages and one output page.
bool WantsSecond(const KeyRow& row, const ModelVersionRecord& version)
{
    switch (row.when) {
    case Second::None: return false;
    case Second::Always: return true;
    case Second::WendInputs: return version.SWend.inputcount == 2;
    case Second::WendOutputs: return version.SWend.outputcount == 2;
    }
    return false;
}

}  // namespace

// The index is not checked, so the id must be a real enumerator. The reference points to constant
// data that lives for the whole run. Look pages up by id, not by dialog id, since dialog ids
// repeat: 147 stands for both CfgBrennikDevInfoDlg and CfgNimboDevInfoDlg.
const ConfigPageInfo& PageInfo(ConfigPageId id) { return kPageInfo[static_cast<int>(id)]; }

// Example: a record with the Wend key in all five slots, inputcount 2 and outputcount 1 gives
// seven pages: device information, Modbus, both inputs, both relays, one output. With no matching
// key the list is empty.
std::vector<ConfigPageId> SelectPageIds(const ModelVersionRecord& version)
{
    std::vector<ConfigPageId> pages;
    for (ConfigSlot slot : {ConfigSlot::DevInfo, ConfigSlot::Modbus, ConfigSlot::Input,
                            ConfigSlot::Relay, ConfigSlot::Output}) {
        const QString& key = SlotKey(version, slot);
        for (const KeyRow& row : kKeyTable) {
            // The slot is compared as well as the text, so a key in the wrong field of the record,
            // such as "Wend_Relay" in the input field, finds nothing.
            if (row.slot != slot || key != QLatin1String(row.key))
                continue;
            pages.push_back(row.page);
            // The second page goes in directly after the first, which keeps the two channels side
            // by side in the list.
            if (WantsSecond(row, version))
                pages.push_back(row.second);
            break;
        }
    }
    return pages;
}
