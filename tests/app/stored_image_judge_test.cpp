// The judge of a unit's stored image: every model of the lines it knows starts as its pages
// accept, and each rule it holds names the item an image breaks.
#include "ShellFixture.h"
#include "StoredImageJudge.h"

#include "config/ConfigGlobals.h"
#include "devsim/BrennikDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/NimboDevice.h"
#include "lines/common/RegisterItems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace stored_image_judge_rows {

using stored_judge::JudgedLine;

// Checks the judge of stored images from both sides: factory images of simulated units must pass,
// and images with a deliberate change must be refused with the right item named. The tests start
// the shell, set g_Selection.version, read the first 512 bytes of a fresh unit's stored memory,
// edit that copy with PutFloat or PutByte and hand it to JudgeStored. The version has to be set
// before judging, since the sensor group depends on it; SelectedVersionKept puts the old one back
// when a test ends.
constexpr std::size_t kJudgedBytes = 0x200;

// Picks the simulator that belongs to the line. A line added to JudgedLine needs a case here,
// because the tests dereference the result and an unlisted one gives null.
std::unique_ptr<devsim::RegisterMapDevice> FreshUnit(JudgedLine line, const QString& ports)
{
    switch (line) {
    case JudgedLine::Brennik: return std::make_unique<devsim::BrennikDevice>(ports, kCom);
    case JudgedLine::Nimbo: return std::make_unique<devsim::NimboDevice>(ports, kCom);
    case JudgedLine::Dorsalo: return std::make_unique<devsim::DorsaloDevice>(ports, kCom);
    }
    return nullptr;
}

// Writes the float as its four IEEE bytes, highest first, at the register's address: 45 is
// 0x42340000 and is stored as 42 34 00 00. A failed assertion leaves this helper alone, not the
// test that called it, so an unknown name is reported and the image stays unchanged.
void PutFloat(stored_judge::StoredImage& image, JudgedLine line, const char* name, float value)
{
    const auto def = stored_judge::RegisterNamed(line, name);
    ASSERT_TRUE(def) << name;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        image[def->address + unsigned(i)] = static_cast<std::uint8_t>(bits >> (24 - 8 * i));
}

void PutByte(stored_judge::StoredImage& image, JudgedLine line, const char* name, std::uint8_t value)
{
    const auto def = stored_judge::RegisterNamed(line, name);
    ASSERT_TRUE(def) << name;
    image[def->address] = value;
}

// The simulators leave the factory as RTD units (Pt100); a unit of a model whose sensor group
// has no such entry gets the group's first sensor, written as the line keeps its code.
void AsUnitOfTheModel(stored_judge::StoredImage& image, JudgedLine line)
{
    // The group is looked up without an argument, so the caller must have set g_Selection.version
    // beforehand. front() below needs the group to have an entry.
    const GraduationGroup* group = CSensorItem::MatchingGroup();
    ASSERT_TRUE(group && !group->entries.empty());
    // An image the judge already accepts stays as the simulator delivered it; the sensor is
    // rewritten for the others.
    if (stored_judge::JudgeStored(line, image).empty())
        return;
    const int code = group->entries.front().inputTypeCode;
    // The code is split into two bytes, since the lines store them in separate registers: 0x0105
    // gives high 1 and low 5.
    const auto high = static_cast<std::uint8_t>(code >> 8), low = static_cast<std::uint8_t>(code & 0xFF);
    switch (line) {
    case JudgedLine::Brennik:
        PutByte(image, line, "SensorClass", high);
        // This line has two registers for the low byte, and the high byte decides which one
        // counts: 0x0005 goes to SensorCodeA, 0x0105 to SensorCodeB.
        PutByte(image, line, high == 0 ? "SensorCodeA" : "SensorCodeB", low);
        break;
    case JudgedLine::Nimbo:
        PutByte(image, line, "SensorCodeHigh", high);
        PutByte(image, line, "SensorCodeLow", low);
        break;
    case JudgedLine::Dorsalo:
        PutByte(image, line, "SensorClass", high);
        PutByte(image, line, "SensorCode", low);
        break;
    }
}

// The selected version as it was before a test set its own.
struct SelectedVersionKept
{
    // Running in a destructor, this also restores the version when a failed assertion leaves the
    // test early.
    ~SelectedVersionKept() { g_Selection.version = kept; }
    // Copied as the object is built, so it must be declared before the test assigns its own
    // version.
    ModelVersionRecord kept = g_Selection.version;
};

// One deliberate fault: change edits a factory image of the model, and item is what the first
// reported breach must name. The model names are given with their trailing space.
struct BreachRow
{
    const char* name;
    const char* model;
    std::function<void(stored_judge::StoredImage&, JudgedLine)> change;
    const char* item;  // the item the judge must name
};

}  // namespace stored_image_judge_rows

using namespace stored_image_judge_rows;

TEST(StoredImageJudge, EveryModelOfTheJudgedLinesStartsAsItsPagesAccept)
{
    const SelectedVersionKept kept;
    ShellFixture shell(QStringLiteral("Test"));
    ASSERT_TRUE(shell.Start());
    int judged = 0;
    for (const SeriesRecord& series : g_SeriesList)
        for (const ModelRecord& model : series.models) {
            // Models outside the judged lines give no value and are passed over without being
            // counted.
            const auto line = stored_judge::JudgedLineOf(model.modelNameEng);
            if (!line)
                continue;
            const auto unit = FreshUnit(*line, shell.installation.PortsFolder());
            // Each release of the model names its sensor group; a start picks one of them.
            for (const ModelVersionRecord& version : model.versions) {
                SCOPED_TRACE(model.modelNameEng.toStdString() + " " + version.SBrennik.inputType.toStdString());
                g_Selection.version = version;
                // Read again for each version, so a sensor written for one sensor group does not
                // carry over to the next.
                auto image = unit->Memory().ReadStored(0, kJudgedBytes);
                AsUnitOfTheModel(image, *line);
                const auto breaches = stored_judge::JudgeStored(*line, image);
                EXPECT_TRUE(breaches.empty()) << stored_judge::BreachText(breaches).toStdString();
            }
            ++judged;
        }

    // Counts models, not versions: 3 + 2 + 2. Without it the test would pass if the names no
    // longer matched and nothing was judged.
    EXPECT_EQ(judged, 7) << "Brennik-R, -T, -TX, Nimbo-R, -T, Dorsalo-R, -T";
}

TEST(StoredImageJudge, NamesTheItemAnImageBreaks)
{
    // Some rows write two registers so that the intended rule is the one that breaks. OutHigh at
    // 23.6 takes OutMax up with it, so it fails its own limit and not the one set by OutMax;
    // OutLow at 3.4 takes OutMin down in the same way. In RangeNarrowerThanTheSensor the limits
    // are in order, but their span is 55 - 50 = 5. RangeInverted has 45 over 50, and the item
    // named is the upper one.
    const BreachRow rows[] = {
        {"RangeInverted", "Brennik-R ", [](auto& i, JudgedLine l) { PutFloat(i, l, "TemUpper", 45); PutFloat(i, l, "TemLower", 50); }, "TemUpper"},
        {"RangeNarrowerThanTheSensor", "Brennik-R ", [](auto& i, JudgedLine l) { PutFloat(i, l, "TemUpper", 55); PutFloat(i, l, "TemLower", 50); }, "TemUpper"},
        {"LowerBelowTheSensor", "Nimbo-R ", [](auto& i, JudgedLine l) { PutFloat(i, l, "TemLower", -250); }, "TemLower"},
        {"UpperAboveTheSensorInFahrenheit", "Brennik-R ",
         [](auto& i, JudgedLine l) { PutByte(i, l, "PvUnit", 33); PutFloat(i, l, "TemUpper", 1700); }, "TemUpper"},
        {"UnitOfAnotherQuantity", "Dorsalo-R ", [](auto& i, JudgedLine l) { PutByte(i, l, "PvUnit", 163); }, "PvUnit"},
        {"UnknownUnitCode", "Nimbo-R ", [](auto& i, JudgedLine l) { PutByte(i, l, "PvUnit", 250); }, "PvUnit"},
        {"NoSensorOfTheModel", "Brennik-R ", [](auto& i, JudgedLine l) { PutByte(i, l, "SensorCodeA", 200); }, "Graduation"},
        {"OutLowAboveOutHigh", "Brennik-R ", [](auto& i, JudgedLine l) { PutFloat(i, l, "OutLow", 15); PutFloat(i, l, "OutHigh", 12); }, "OutLow"},
        {"OutHighAboveItsLimit", "Nimbo-R ", [](auto& i, JudgedLine l) { PutFloat(i, l, "OutHigh", 23.6f); PutFloat(i, l, "OutMax", 23.6f); }, "OutHigh"},
        {"NimboOutLowBelowItsOwnLimit", "Nimbo-R ", [](auto& i, JudgedLine l) { PutFloat(i, l, "OutLow", 3.4f); PutFloat(i, l, "OutMin", 3.4f); }, "OutLow"},
        {"SecondChannelOutMinAboveOutLow", "Dorsalo-R ", [](auto& i, JudgedLine l) { PutFloat(i, l, "CH2 OutMin", 4.5f); }, "CH2 OutMin"},
        {"OffsetOutsideTen", "Dorsalo-R ", [](auto& i, JudgedLine l) { PutFloat(i, l, "TemOffset", -10.5f); }, "TemOffset"},
    };
    const SelectedVersionKept kept;
    ShellFixture shell(QStringLiteral("Test"));
    ASSERT_TRUE(shell.Start());
    for (const BreachRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(SelectModelByName(shell, QString::fromLatin1(row.model)));
        // Uses the indexes the selection has just set, which is why a failed selection must stop
        // the test first. The model's first version is taken.
        g_Selection.version = g_SeriesList[std::size_t(g_Selection.seriesIndex)].models[std::size_t(g_Selection.modelIndex)].versions.front();
        const JudgedLine line = *stored_judge::JudgedLineOf(QString::fromLatin1(row.model));
        const auto unit = FreshUnit(line, shell.installation.PortsFolder());
        auto image = unit->Memory().ReadStored(0, kJudgedBytes);
        row.change(image, line);
        // The image is judged with no typed values, so a breach comes from the rules on the image
        // itself.
        const auto breaches = stored_judge::JudgeStored(line, image);
        ASSERT_FALSE(breaches.empty());
        // The first breach is compared; a change may break further rules as long as the named item
        // is reported first.
        EXPECT_EQ(breaches.front().item, QString::fromLatin1(row.item)) << stored_judge::BreachText(breaches).toStdString();
    }
}

TEST(StoredImageJudge, HoldsADownloadToTheValueTyped)
{
    const SelectedVersionKept kept;
    ShellFixture shell(QStringLiteral("Test"));
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectModelByName(shell, QStringLiteral("Brennik-R ")));
    g_Selection.version = g_SeriesList[std::size_t(g_Selection.seriesIndex)].models[std::size_t(g_Selection.modelIndex)].versions.front();
    const auto unit = FreshUnit(JudgedLine::Brennik, shell.installation.PortsFolder());
    auto image = unit->Memory().ReadStored(0, kJudgedBytes);
    // -60 typed, 60 stored (a sign dropped by a key filter): inside every limit, still wrong.
    PutFloat(image, JudgedLine::Brennik, "TemLower", 60);
    stored_judge::Accepted accepted;
    // Holds the typed value under the register's name, so the judge can compare it with what the
    // image stores.
    accepted.floats[QStringLiteral("TemLower")] = -60;
    const auto breaches = stored_judge::JudgeStored(JudgedLine::Brennik, image, accepted);
    // Exactly one breach: the stored 60 breaks no other rule, so the mismatch alone is reported.
    ASSERT_EQ(breaches.size(), 1u) << stored_judge::BreachText(breaches).toStdString();
    EXPECT_EQ(breaches[0].item, QStringLiteral("TemLower"));
    // The image stays the same and the typed value now agrees with it. That it passes shows the
    // breach above came from the comparison.
    accepted.floats[QStringLiteral("TemLower")] = 60;
    EXPECT_TRUE(stored_judge::JudgeStored(JudgedLine::Brennik, image, accepted).empty());
}
