// Which configuration pages a version record names, and in which order.
#include "config/ModelRecords.h"
#include "tabs/ConfigPageKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using Id = ConfigPageId;

// Checks SelectPageIds by turning the ids it returns into dialog class names through PageInfo, so
// that a failure prints readable lists. Version builds the records from dialog keys, and the Wend
// test sets the channel counts on top. Whole vectors are compared, so a page that is extra, lost
// or out of place fails the case. The last test goes past the selection and walks the entries
// behind PageInfo themselves.
std::vector<std::string> Names(const std::vector<Id>& ids)
{
    std::vector<std::string> names;
    for (Id id : ids)
        names.emplace_back(PageInfo(id).className);
    return names;
}

// The last two keys default to empty because the Wend test alone passes them. Fields not named
// here keep what ModelVersionRecord starts with, so a test that needs channel counts sets them
// afterwards.
ModelVersionRecord Version(const char* dev, const char* input, const char* output,
                           const char* modbus = "", const char* relay = "")
{
    ModelVersionRecord v;
    v.typeDlgDevInfo = QString::fromUtf8(dev);
    v.typeDlgInput = QString::fromUtf8(input);
    v.typeDlgOutput = QString::fromUtf8(output);
    v.typeDlgModbus = QString::fromUtf8(modbus);
    v.typeDlgRelay = QString::fromUtf8(relay);
    return v;
}

// The slots run device info, input, output. An empty output key simply ends the list early, as for
// Jask_Zindel and Cavel with two pages each.
TEST(ConfigPageKeys, EveryLinePicksItsPagesInSlotOrder)
{
    struct Case
    {
        ModelVersionRecord version;
        std::vector<std::string> pages;
    };
    // Class names can't be derived from the keys, so both sides are spelled out: DevInfo_Yelvan
    // goes with InputInfo_Kobrix, the one OutputInfo_Dorsalo key gives two pages, and
    // CfgJaskPruvoOutptInfo must match the table letter for letter.
    const Case cases[] = {
        {Version("DevInfo_Ostra_Qarv", "Input_Ostra_Qarv", "Output_Ostra_Qarv"),
         {"ConfigOstraDevInfoDlg", "ConfigOstraInputDlg", "ConfigOstraOutputDlg"}},
        {Version("DevInfo_Rundel_Qarv", "Input_Rundel_Qarv", "Output_Rundel_Qarv"),
         {"ConfigRundelDevInfoDlg", "ConfigRundelInputDlg", "ConfigRundelOutputDlg"}},
        {Version("DevInfo_Brennik", "InputInfo_Brennik", "OutputInfo_Brennik"),
         {"CfgBrennikDevInfoDlg", "CfgBrennikInputInfoDlg", "CfgBrennikOutputInfoDlg"}},
        {Version("DevInfo_Dorsalo", "InputInfo_Dorsalo", "OutputInfo_Dorsalo"),
         {"CfgDorsaloDevInfoDlg", "CfgDorsaloInputInfoDlg", "CfgDorsaloOutputInfoCH1Dlg",
          "CfgDorsaloOutputInfoCH2Dlg"}},
        {Version("DevInfo_Lumbo", "InputInfo_Lumbo", "OutputInfo_Lumbo"),
         {"CfgLumboDevInfoDlg", "CfgLumboInputInfoDlg", "CfgLumboOutputInfoDlg"}},
        {Version("DevInfo_Jask_Pruvo", "InputInfo_Jask_Pruvo", "OutputInfo_Jask_Pruvo"),
         {"CfgJaskPruvoDevInfo", "CfgJaskPruvoInputInfo", "CfgJaskPruvoOutptInfo"}},
        {Version("DevInfo_Jask_Zindel", "InputInfo_Jask_Zindel", ""),
         {"CfgJaskZindelDevInfoDlg", "CfgJaskZindelInputInfoDlg"}},
        {Version("DevInfo_Nimbo", "InputInfo_Nimbo", "OutputInfo_Nimbo"),
         {"CfgNimboDevInfoDlg", "CfgNimboInputInfoDlg", "CfgNimboOutputInfoDlg"}},
        {Version("DevInfo_Cavel", "InputInfo_Cavel", ""),
         {"CfgCavelDevInfoDlg", "ConfigCavelInputDlg"}},
        {Version("DevInfo_Sorrel", "InputInfo_Sorrel", "ComInfo_Sorrel"),
         {"CfgSorrelDevInfo", "CfgSorrelInputInfo", "CfgSorrelComInfo"}},
        {Version("DevInfo_Hesk", "InputInfo_Hesk", "OutputInfo_Hesk"),
         {"ConfigHeskDevDlg", "ConfigHeskInputInfoDlg", "ConfigHeskOutputDlg"}},
        {Version("DevInfo_Yelvan", "InputInfo_Kobrix", "OutputInfo_Kobrix"),
         {"YelvanDevInfoDlg", "YelvanInputDlg", "YelvanOutputDlg"}},
        {Version("DevInfo_Pelko", "InputInfo_Pelko", "OutputInfo_Pelko"),
         {"ConfigDevInfoDlg", "ConfigInputInfoDlg", "ConfigOutputInfoDlg"}},
        // A key in the wrong slot, another case or with a trailing space adds nothing.
        {Version("InputInfo_Brennik", "devinfo_brennik", "OutputInfo_Brennik "), {}},
        {Version("", "", ""), {}},
    };
    // EXPECT lets the remaining cases run after a failure, and the device key in the message tells
    // which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(Names(SelectPageIds(c.version)), c.pages) << c.version.typeDlgDevInfo.toStdString();
}

TEST(ConfigPageKeys, WendChannelsFollowTheInputAndOutputCounts)
{
    // One record serves the three checks below, so each count changed here stays changed until it
    // is set again.
    ModelVersionRecord v = Version("DevInfo_Wend", "InputInfo_Wend", "OutputInfo_Wend",
                                   "Wend_Modbus", "Wend_Relay");
    v.SWend.inputcount = 1;
    v.SWend.outputcount = 1;
    EXPECT_EQ(Names(SelectPageIds(v)),
              (std::vector<std::string>{"ConfigWendDevInfoDlg", "ConfigWendModbusInfoDlg",
                                        "ConfigWendInputInfoDlg", "ConfigWendRelayDlg",
                                        "ConfigWendOutputInfoDlg"}));
    // The relay pages go with the inputs, not with the outputs.
    v.SWend.inputcount = 2;
    // Seven pages: the second page of a kind comes directly after the first, so both inputs stand
    // before both relays.
    EXPECT_EQ(Names(SelectPageIds(v)),
              (std::vector<std::string>{"ConfigWendDevInfoDlg", "ConfigWendModbusInfoDlg",
                                        "ConfigWendInputInfoDlg", "ConfigWendInputInfoDlg2",
                                        "ConfigWendRelayDlg", "ConfigWendRelayDlg2",
                                        "ConfigWendOutputInfoDlg"}));
    // Back to one input first, so the sixth page can come from the output count alone and a single
    // relay page remains.
    v.SWend.inputcount = 1;
    v.SWend.outputcount = 2;
    EXPECT_EQ(Names(SelectPageIds(v)),
              (std::vector<std::string>{"ConfigWendDevInfoDlg", "ConfigWendModbusInfoDlg",
                                        "ConfigWendInputInfoDlg", "ConfigWendRelayDlg",
                                        "ConfigWendOutputInfoDlg", "ConfigWendOutputInfoDlg2"}));
}

TEST(ConfigPageKeys, EveryPageHasItsOwnEntry)
{
    std::set<std::string> names;
    // The cast reaches each page only while the enumerators run from 0 to kConfigPageCount - 1
    // without gaps.
    for (int i = 0; i < kConfigPageCount; ++i) {
        const ConfigPageInfo& info = PageInfo(static_cast<Id>(i));
        EXPECT_GT(info.dialogId, 0);
        // The set swallows a repeated name, so two ids sharing a class leave it one short.
        names.insert(info.className);
    }
    // Written as a number instead of kConfigPageCount, so a new page with its own name has to be
    // entered here too.
    EXPECT_EQ(names.size(), 46u);
}

}  // namespace
