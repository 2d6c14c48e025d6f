// A station calibrates one model after another with one meter and one calibrator: each flow of
// the sample, run after any other, reads and sources every point where its own boxes put the
// instruments, whatever the flow before left them. And every box speaks both languages in the
// one form the wiring boxes have. The flows are read from the installation as the program reads
// them (the generator's output of the moment).
#include "FlowWiring.h"
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace flowwiring;

std::string StationLines(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

class Station : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(shell.Start()); }
    ShellFixture shell{QStringLiteral("Factory")};
};

}  // namespace

// Every ordered pair of flows, the second starting where the first left the instruments (the
// first from CH1 in current): no point of the second reads or sources anywhere else than its
// step needs.
TEST_F(Station, EveryFlowAfterAnyOtherFindsEachInstrumentWhereItsPointNeedsIt)
{
    ASSERT_GT(g_FlowList.size(), 1u);
    std::vector<std::string> faults;
    for (const FlowRecord& before : g_FlowList)
        for (const FlowRecord& flow : g_FlowList) {
            Place at[kInstruments];
            Replay(before, at, nullptr);
            std::vector<std::string> found;
            Replay(flow, at, &found);
            for (const std::string& fault : found)
                faults.push_back("after " + before.name.toStdString() + ": " + fault);
        }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first:\n"
                                << StationLines({faults.begin(), faults.begin() + std::min<std::size_t>(faults.size(), 20)});
}

// Every flow says where each instrument it uses goes before its first point (a reference box,
// a step on a point), not only before the point that first uses it.
TEST_F(Station, EveryFlowSaysWhereEachInstrumentGoesBeforeItsFirstPoint)
{
    std::vector<std::string> faults;
    for (const FlowRecord& flow : g_FlowList) {
        const std::vector<std::optional<Place>> uses = FirstNeeds(flow);
        std::vector<bool> said(kInstruments, false);
        for (const StepRecord& step : flow.steps) {
            const bool point = step.region == QLatin1String("SettingCalibrate") ||
                               step.region == QLatin1String("SettingGetValue") ||
                               (step.actionCommand == QLatin1String("PopOutMsgBox") &&
                                step.valueRecv.startsWith(QString::fromUtf8("请接入")));
            if (point)
                break;
            if (step.actionCommand == QLatin1String("PopOutMsgBox"))
                if (const auto move = BoxMove(step.valueRecv))
                    said[move->which] = true;
        }
        for (int which = 0; which < kInstruments; ++which)
            if (uses[std::size_t(which)] && !said[std::size_t(which)])
                faults.push_back(flow.name.toStdString() + " uses " + InstrumentName(which) +
                                 " but says nothing of it before its first point");
    }
    EXPECT_TRUE(faults.empty()) << StationLines(faults);
}

// Every box of every flow: its Chinese words, " / ", then the same in English (no Chinese
// character there); a wiring box's two halves say the same move.
TEST_F(Station, EveryBoxSaysItsWordsInBothLanguages)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    std::vector<std::string> faults;
    for (const FlowRecord& flow : g_FlowList)
        for (const StepRecord& step : flow.steps) {
            if (step.actionCommand != QLatin1String("PopOutMsgBox"))
                continue;
            const QString& text = step.valueRecv;
            const QStringList halves = text.split(QStringLiteral(" / "));
            bool disagree = false;
            BoxMove(text, &disagree);
            if (halves.size() != 2 || !halves[0].contains(han) || halves[1].contains(han) ||
                !halves[1].contains(latin) || disagree)
                faults.push_back(flow.name.toStdString() + ": " + text.toStdString());
        }
    EXPECT_TRUE(faults.empty()) << StationLines(faults);
}
