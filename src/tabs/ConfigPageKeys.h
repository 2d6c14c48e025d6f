#pragma once
// Which configuration pages a model version shows: the page keys of its version record
// compared with fixed texts, slot by slot.
#include <array>
#include <vector>

struct ModelVersionRecord;

// Every configuration page the tab owns, in the order the tab holds them.
enum class ConfigPageId {
    ConfigOstraDevInfoDlg,
    ConfigOstraInputDlg,
    ConfigOstraOutputDlg,
    ConfigRundelDevInfoDlg,
    ConfigRundelInputDlg,
    ConfigRundelOutputDlg,
    CfgDorsaloDevInfoDlg,
    CfgDorsaloInputInfoDlg,
    CfgDorsaloOutputInfoCH1Dlg,
    CfgDorsaloOutputInfoCH2Dlg,
    CfgBrennikDevInfoDlg,
    CfgBrennikInputInfoDlg,
    CfgBrennikOutputInfoDlg,
    CfgLumboDevInfoDlg,
    CfgLumboInputInfoDlg,
    CfgLumboOutputInfoDlg,
    CfgJaskPruvoDevInfo,
    CfgJaskPruvoInputInfo,
    CfgJaskPruvoOutptInfo,
    CfgJaskZindelDevInfoDlg,
    CfgJaskZindelInputInfoDlg,
    CfgNimboDevInfoDlg,
    CfgNimboInputInfoDlg,
    CfgNimboOutputInfoDlg,
    CfgCavelDevInfoDlg,
    ConfigCavelInputDlg,
    CfgSorrelComInfo,
    CfgSorrelDevInfo,
    CfgSorrelInputInfo,
    ConfigHeskDevDlg,
    ConfigHeskOutputDlg,
    ConfigHeskInputInfoDlg,
    YelvanInputDlg,
    YelvanOutputDlg,
    YelvanDevInfoDlg,
    ConfigWendDevInfoDlg,
    ConfigWendInputInfoDlg,
    ConfigWendInputInfoDlg2,
    ConfigWendOutputInfoDlg,
    ConfigWendOutputInfoDlg2,
    ConfigWendRelayDlg,
    ConfigWendRelayDlg2,
    ConfigWendModbusInfoDlg,
    ConfigDevInfoDlg,     // Nabbit-Pelko device information
    ConfigInputInfoDlg,   // Nabbit-Pelko input
    ConfigOutputInfoDlg,  // Nabbit-Pelko output and relays
};
constexpr int kConfigPageCount = static_cast<int>(ConfigPageId::ConfigOutputInfoDlg) + 1;

struct ConfigPageInfo
{
    const char* className;
    int dialogId;  // pages that share a dialog id are still separate objects
};
const ConfigPageInfo& PageInfo(ConfigPageId id);

// The version record's page slots, in the order the tab lists them.
enum class ConfigSlot { DevInfo, Modbus, Input, Relay, Output };

// The pages a version names, in tab order: slots device information, Modbus, input, relay,
// output; within a slot the first equal key (exact, case-sensitive) wins; a key that equals no
// text adds nothing. Some keys add two pages (the second Wend channel, both Dorsalo outputs).
std::vector<ConfigPageId> SelectPageIds(const ModelVersionRecord& version);
