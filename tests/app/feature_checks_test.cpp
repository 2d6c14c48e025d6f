// The Ostra channel-layout rule of the identity check, as one table, asserted on what the
// simulated device received; the Lumbo and Hesk checks exchange nothing.
#include "app/FeatureChecks.h"
#include "comm/ChannelFixture.h"
#include "devsim/Devices.h"
#include "devsim/LineIdentity.h"
#include "platform/Sleep.h"

#include <optional>

namespace {

// Runs the identity checks against a simulated device and judges them by the frames it received,
// not only by their result. For the Ostra check, each table row sets the release, chip and layout
// in the program's globals and prepares register 256, with reads or writes left unanswered where
// the row says so. After the check, the recorded requests are sorted into writes, reads and others
// and compared with the row, together with the boxes shown. The last test expects no request at
// all.
constexpr int kCheckCom = 5;


struct LayoutCase
{
    const char* release;
    const char* chip;
    const char* layout;
    std::optional<std::uint16_t> preset;  // register 256 before; nullopt: reads go unanswered
    bool writesFail;
    std::optional<std::uint16_t> written;  // what must be written to 256 (nullopt: no write)
    bool read;                             // whether 256 must be read
    bool passes;
    std::vector<QString> boxes;
};

// The frames the device received at register 256, split into writes (command 1) and reads.
struct Traffic
{
    // Keeps the values, not just a count: a write may be sent more than once, and each one must
    // carry the expected code.
    std::vector<std::uint16_t> writes;
    int reads = 0;
    int other = 0;  // anything but the probe and register 256
};

Traffic At256(const devsim::RegularDevice& device)
{
    Traffic t;
    for (const Bytes& r : device.Requests()) {
        // Frames of another length are passed over and not counted as other traffic.
        if (r.size() != 7)
            continue;
        // The address and the value are sent high byte first: bytes 1 and 0 give 256, and a value
        // of 0 and 22 gives 22. The probe excepted below is command 13 at 511, bytes 1 and 255.
        const int address = r[2] * 256 + r[3];
        if (address == 256 && r[1] == 1)
            t.writes.push_back(static_cast<std::uint16_t>(r[4] * 256 + r[5]));
        else if (address == 256 && r[1] == 2)
            ++t.reads;
        else if (!(address == 511 && r[1] == 13))
            ++t.other;
    }
    return t;
}

}  // namespace

// Takes WithParamInterface rather than TestWithParam, because ChannelTest already brings in the
// gtest base class and a second one would make it ambiguous.
class OstraLayoutCheck : public ChannelTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(OstraLayoutCheck, WritesOrReadsRegister256AsTheReleaseAndLayoutSay)
{
    const LayoutCase& c = GetParam();
    devsim::RegularDevice device(Ports(), kCheckCom);
    // Without a preset, command 2 gets a handler that returns no answer, so the check meets a
    // silent device instead of a wrong value.
    if (c.preset)
        devsim::SetChannelType(device, *c.preset);
    else
        device.SetHandler(2, [](const RegularFrame&, devsim::RegisterMemory&) {
            return std::optional<std::pair<std::uint8_t, std::uint8_t>>();
        });
    if (c.writesFail)
        device.SetHandler(1, [](const RegularFrame&, devsim::RegisterMemory&) {
            return std::optional<std::pair<std::uint8_t, std::uint8_t>>();
        });
    // The check takes its case from these globals, so they must be set before it runs.
    g_FrameInfo.Release = QString::fromLatin1(c.release);
    g_Selection.version.seiralPortType = QStringLiteral("COMforRegular");
    g_Selection.version.SOstraQarv.solutionMCU = QString::fromLatin1(c.chip);
    g_Selection.version.SOstraQarv.numOfCH = QString::fromLatin1(c.layout);
    ASSERT_TRUE(g_DeviceComm.OpenPort(kCheckCom, Profile("COMforRegular")));
    SetSleepScale(0.1);
    CFeature_RegularOstra check;
    const bool passed = check.IdentifyDevice();
    // The scale is global and would carry over to later tests. No assertion stands between the two
    // calls, so an early return cannot skip this one.
    SetSleepScale(1);

    EXPECT_EQ(passed, c.passes);
    const Traffic t = At256(device);
    if (c.written) {
        // Without this, the loop below would pass on an empty list.
        ASSERT_FALSE(t.writes.empty());
        for (std::uint16_t w : t.writes)
            EXPECT_EQ(w, *c.written);
        // When writes go unanswered, the replaced handler stores nothing, so the register is not
        // checked.
        if (!c.writesFail) {
            EXPECT_EQ(device.Memory().U16(256), *c.written);
        }
    } else {
        EXPECT_TRUE(t.writes.empty());
    }
    EXPECT_EQ(t.reads > 0, c.read);
    EXPECT_EQ(t.other, 0);
    std::vector<QString> texts, expected;
    for (const RecordedBox& b : boxes.Boxes())
        texts.push_back(b.text);
    // The table is built before the tests run, so it holds a placeholder that is exchanged for the
    // loaded text here.
    for (const QString& text : c.boxes)
        expected.push_back(text == QLatin1String("@3177") ? Text(3177) : text);
    EXPECT_EQ(texts, expected);
}

namespace {

// Stands for the text of string 3177 (the primitive's closing message).
std::vector<QString> Boxes3177() { return {QStringLiteral("@3177")}; }
}  // namespace

// On the Aducm361, "Factory" and "Test" overwrite whatever is there: 12 becomes 22 for "2In2Out".
// "User" never writes; it reads 12 where 22 is due and fails. "1In1Out" has no code to write, and
// in "User" passes with 12 but fails when the read goes unanswered.
INSTANTIATE_TEST_SUITE_P(
    ReleaseLayoutChip, OstraLayoutCheck,
    ::testing::Values(
        // The factory writes the catalogue's code: 12 for one input, 22 for two.
        LayoutCase{"Factory", "Aducm361", "1In2Out", 0, false, 12, false, true, {}},
        LayoutCase{"Factory", "Aducm361", "2In2Out", 0, false, 22, false, true, {}},
        LayoutCase{"Test", "Aducm361", "2In2Out", 12, false, 22, false, true, {}},
        LayoutCase{"Factory", "Aducm361", "1In1Out", 12, false, std::nullopt, false, true, {}},
        LayoutCase{"Factory", "Aducm361", "2In2Out", 0, true, 22, false, false, Boxes3177()},
        // The user release reads and compares.
        LayoutCase{"User", "Aducm361", "2In2Out", 22, false, std::nullopt, true, true, {}},
        LayoutCase{"User", "Aducm361", "1In2Out", 12, false, std::nullopt, true, true, {}},
        LayoutCase{"User", "Aducm361", "2In2Out", 12, false, std::nullopt, true, false,
                   {QStringLiteral("CH Type Error!")}},
        LayoutCase{"User", "Aducm361", "1In1Out", 12, false, std::nullopt, true, true, {}},
        LayoutCase{"User", "Aducm361", "1In1Out", std::nullopt, false, std::nullopt, true, false,
                   Boxes3177()},
        // Another chip leaves 256 alone in every release.
        LayoutCase{"Factory", "C8051F350", "2In2Out", 12, false, std::nullopt, false, true, {}},
        LayoutCase{"User", "C8051F350", "2In2Out", 12, false, std::nullopt, false, true, {}}));

TEST_F(ChannelTest, LumboAndHeskChecksExchangeNothing)
{
    devsim::RegularDevice device(Ports(), kCheckCom);
    // The port is open, so a count of zero shows that the checks send nothing, not that they had
    // no way to send.
    ASSERT_TRUE(g_DeviceComm.OpenPort(kCheckCom, Profile("COMforRegular")));
    CFeature_QarvLumbo lumbo;
    CFeature_QarvHesk hesk;
    for (CTypeFeature* check : std::initializer_list<CTypeFeature*>{&lumbo, &hesk}) {
        EXPECT_TRUE(check->CheckLink());
        EXPECT_TRUE(check->IdentifyDevice());
    }
    EXPECT_EQ(device.RequestCount(), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}
