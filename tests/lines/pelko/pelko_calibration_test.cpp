// The Nabbit-Pelko calibration page against the simulated converter (word addresses): raw
// points driven and stored within their limits, the arrows, the output kind and device number,
// the six converter parameters Save writes first (and puts back when a point is refused), Read,
// backup and load defaults.
#include "lines/common/RegularPagesFixture.h"

#include "devsim/PelkoDevice.h"
#include "framework/PageOperation.h"
#include "lines/pelko/SettingCalibrateDlg.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>
#include <tuple>

using devsim::PelkoDevice;

namespace {

using LoggedAccess = std::tuple<int, unsigned, int>;  // command, address, value

// Drives the page through its own widgets and judges each step by the simulated device's memory,
// the log of what was sent and the recorded message boxes. A test starts with Open, which brings
// up the device and the page with empty logs. Only then picks the points Save is to handle, and
// ItemWrites separates their words from the converter parameters that Save sends in any case.
class PelkoCalibration : public RegularPagesTest
{
protected:
    void TearDown() override
    {
        // The page goes first, while what the base fixture set up still stands.
        page.DestroyPage();
        RegularPagesTest::TearDown();
    }
    SimulatedDevice<PelkoDevice>& Open()
    {
        UseModel(QStringLiteral("NabbitPelko-EX"));
        auto& d = Start<PelkoDevice>();
        EXPECT_TRUE(page.Create(nullptr));
        page.show();
        // Cleared after the page is built and shown, so that anything sent by that is not counted
        // against the test.
        ResetLog();
        d.Live().ClearAccesses();
        return d;
    }
    void Only(std::initializer_list<CSetObjProcess*> points)
    {
        // Everything is unticked first, so the list given is the exact selection; an empty list
        // leaves nothing ticked.
        page.SelectSetPoints(page.m_pSetPoints, false);
        for (CSetObjProcess* p : points) {
            p->m_pSelectBox->setChecked(true);
            // The box is ticked from code, not by a click, so the item's controls are enabled
            // explicitly.
            p->EnableItemControls(true);
        }
    }
    // Writes of the points and items (not the six parameters' words).
    std::vector<LoggedAccess> ItemWrites(const PelkoDevice&) const
    {
        std::vector<LoggedAccess> writes;
        // The range holds the output kind (655), the device number (656) and the three points
        // (658, 660, 662). The value is joined high byte first: 130 and 255 give 130 x 256 + 255 =
        // 33535.
        for (const devsim::RegularAccess& a : SentWrites())
            if (a.address >= 655 && a.address <= 662)
                writes.emplace_back(a.command, a.address, a.data0 * 256 + a.data1);
        return writes;
    }
    // For points whose button is a QPushButton; for another widget the cast gives null.
    static QString ButtonText(const CSetObjProcess& p) { return qobject_cast<QPushButton*>(p.m_pButton)->text(); }
    static void Click(const CSetObjProcess& p) { qobject_cast<QPushButton*>(p.m_pButton)->click(); }

    SettingCalibrateDlg page;
};

}  // namespace

TEST_F(PelkoCalibration, ItemsAndTheFixedParametersSaveWritesFirst)
{
    auto& d = Open();
    std::vector<QString> keys;
    for (const CSetObjProcess* p : page.m_SetPoints.m_Items) {
        keys.push_back(p->m_Key);
        EXPECT_TRUE(p->IsChecked());
    }
    // The vectors are compared element by element, so the order of the items counts as well as
    // their keys.
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("Calib0mA"), QStringLiteral("Calib4mA"),
                                          QStringLiteral("Calib20mA"), QStringLiteral("OutType"),
                                          QStringLiteral("DevID")}));
    // The output kind is chosen in the combo m_pOutKind and its item has no edit, so code that
    // walks all items must allow for a null m_pEdit.
    EXPECT_EQ(page.m_OutType.m_pEdit, nullptr);
    EXPECT_EQ(ButtonText(page.m_Calib0mA), QStringLiteral("0 mA"));

    // Nothing ticked: Save still writes the six converter parameters, the markers' first
    // bytes kept.
    Only({});
    page.m_pSave->click();
    EXPECT_TRUE(ItemWrites(d).empty());
    // Each value is Lo + 65536 x Mid in thousandths. Range high: 57600 + 1525 x 65536 = 100000000,
    // which is 100000 Hz; range low: 100, which is 0.1 Hz; each dead band: 2304 + 61 x 65536 =
    // 4000000, which is 4000 Hz.
    const std::pair<PelkoDevice::Frequency, std::vector<int>> expected[] = {
        {PelkoDevice::kRangeHigh, {57600, 1525, 0x5AF0}}, {PelkoDevice::kRangeLow, {100, 0, 0x5AF0}},
        {PelkoDevice::kAlarmHigh, {19072, 1373, 0x5AF0}}, {PelkoDevice::kAlarmLow, {38528, 152, 0x5AF0}},
        {PelkoDevice::kDeadHigh, {2304, 61, 0x5AF0}},     {PelkoDevice::kDeadLow, {2304, 61, 0x5AF0}},
    };
    for (const auto& [words, values] : expected) {
        SCOPED_TRACE(words.lo);
        EXPECT_EQ((std::vector<int>{d.Memory().U16(words.lo), d.Memory().U16(words.mid), d.Memory().U16(words.marker)}),
                  values);
    }
    // Stops the test here if nothing was sent, because front() on an empty list is undefined.
    ASSERT_FALSE(d.Writes().empty());
    EXPECT_EQ(d.Writes().front().address, unsigned(PelkoDevice::kRangeHigh.lo));
    EXPECT_EQ(page.m_pStatus->text(), Text(4152));
}

TEST_F(PelkoCalibration, LimitsOfThePointsAndTheDeviceNumber)
{
    auto& d = Open();
    struct Case
    {
        CSetObjProcess* point;
        const char* typed;
        std::vector<LoggedAccess> writes;
        QString message;
    };
    // Both ends of the points' range are inclusive: 33535 and 65535 are stored, 33534 and 65536
    // refused. An empty text gets a message of its own instead of the range, and leading zeros are
    // dropped: 00042 is sent as 42.
    const Case cases[] = {
        {&page.m_Calib0mA, "33534", {}, Text(4151) + QStringLiteral("33535~65535")},
        {&page.m_Calib0mA, "33535", {{1, 658, 33535}}, QString()},
        {&page.m_Calib20mA, "65535", {{1, 662, 65535}}, QString()},
        {&page.m_Calib20mA, "65536", {}, Text(4151) + QStringLiteral("33535~65535")},
        {&page.m_Calib4mA, "", {}, Text(3182)},
        {&page.m_DevID, "60001", {}, Text(3263) + QStringLiteral("0~60000")},
        {&page.m_DevID, "-1", {}, Text(3263) + QStringLiteral("0~60000")},
        {&page.m_DevID, "00042", {{1, 656, 42}}, QString()},
    };
    // The converter parameters as the device holds them; Save writes them before the check.
    const auto parameters = [&d] {
        // The words are read from the device at each call, so a call before Save and one after it
        // can be compared.
        std::vector<int> words;
        for (const PelkoDevice::Frequency& f : {PelkoDevice::kRangeHigh, PelkoDevice::kRangeLow, PelkoDevice::kAlarmHigh,
                                                PelkoDevice::kAlarmLow, PelkoDevice::kDeadHigh, PelkoDevice::kDeadLow})
            for (unsigned address : {f.lo, f.mid, f.marker})
                words.push_back(d.Memory().U16(address));
        return words;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.point->m_Key.toStdString()) + " " + c.typed);
        // The device's own parameters, other than those Save writes.
        d.SetFrequency(PelkoDevice::kRangeHigh, 1000);
        // Set again for each case, because an accepted case leaves Save's own parameters in the
        // device.
        d.SetFrequency(PelkoDevice::kRangeLow, 10);
        d.SetFrequency(PelkoDevice::kAlarmHigh, 900);
        d.SetFrequency(PelkoDevice::kAlarmLow, 100);
        d.SetFrequency(PelkoDevice::kDeadHigh, 5);
        d.SetFrequency(PelkoDevice::kDeadLow, 5);
        // These values differ from those Save writes (range high 1000 against 100000 Hz). Without
        // that, neither the change after an accepted point nor the return after a refused one
        // could be seen.
        const std::vector<int> before = parameters();
        Only({c.point});
        c.point->m_pEdit->setText(QString::fromLatin1(c.typed));
        ResetLog();
        boxes.Clear();
        page.m_pSave->click();
        // For a refused point the expected list is empty: its own word must not reach the device
        // at all.
        EXPECT_EQ(ItemWrites(d), c.writes);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.Count() == 0);
            EXPECT_NE(parameters(), before);
        } else {
            ASSERT_EQ(boxes.Count(), 1u);  // no keep-or-refuse question
            EXPECT_EQ(boxes.Last().text, c.message);
            // A refused point puts the parameters back.
            EXPECT_EQ(parameters(), before);
            // Something was sent although the point was refused, so the equal parameters above
            // mean written and put back, not never written.
            EXPECT_FALSE(d.Writes().empty());
        }
    }
}

TEST_F(PelkoCalibration, PointsDriveTheirRawValueAndTheArrowsStepIt)
{
    auto& d = Open();
    page.m_Calib4mA.m_pEdit->setText(QStringLiteral("40000"));
    Click(page.m_Calib4mA);
    // Guards the dereferences below; there is no drive to look at until a point's button has sent
    // one.
    ASSERT_TRUE(d.OutputDrive());
    EXPECT_EQ(LoggedAccess(d.OutputDrive()->command, d.OutputDrive()->address, d.OutputDrive()->value), LoggedAccess(12, 660, 40000));
    EXPECT_EQ(d.Memory().U16(660), 2000);  // driving is not memory

    // The arrows are indexed in the order of the points: 1 belongs to the 4 mA point, 2 to the 20
    // mA point. A click changes the edit by one and drives the new value at once.
    page.m_pUp[1]->click();
    EXPECT_EQ(page.m_Calib4mA.m_pEdit->text(), QStringLiteral("40001"));
    EXPECT_EQ(d.OutputDrive()->value, 40001);
    page.m_pDown[1]->click();
    page.m_pDown[1]->click();
    EXPECT_EQ(page.m_Calib4mA.m_pEdit->text(), QStringLiteral("39999"));
    EXPECT_EQ(d.OutputDrive()->value, 39999);

    // A step out of the word, or no number at all, sends nothing.
    for (const auto& [typed, up, message] : {std::make_tuple("65535", true, -1), std::make_tuple("0", false, -1),
                                             std::make_tuple("abc", true, 3182)}) {
        SCOPED_TRACE(typed);
        page.m_Calib20mA.m_pEdit->setText(QString::fromLatin1(typed));
        ResetLog();
        boxes.Clear();
        (up ? page.m_pUp[2] : page.m_pDown[2])->click();
        EXPECT_TRUE(d.Writes().empty());
        // The typed text stays as it was, so a refused step neither clamps nor clears it.
        EXPECT_EQ(page.m_Calib20mA.m_pEdit->text(), QString::fromLatin1(typed));
        ASSERT_EQ(boxes.Count(), 1u);
        // A message of -1 marks a case where one box must appear but its text is not compared.
        if (message > 0) {
            EXPECT_EQ(boxes.Last().text, Text(message));
        }
    }
}

TEST_F(PelkoCalibration, OutputKindKeepsTheHighByteAndReadShowsTheDevice)
{
    auto& d = Open();
    page.m_pOutKind->setCurrentIndex(1);
    EXPECT_EQ(ButtonText(page.m_Calib4mA), QStringLiteral("1V"));
    Only({&page.m_OutType});
    page.m_pSave->click();
    // The low byte 02 is the voltage kind just chosen; the high byte 03 is the device's own and
    // must survive the write.
    EXPECT_EQ(d.Memory().U16(655), 0x0302);

    // The device is changed behind the page and the combo set back to the first kind, so what the
    // page shows after Read can have come from the device alone.
    d.Memory().SetU16(658, 40000);
    d.Memory().SetU16(660, 41000);
    d.Memory().SetU16(662, 60000);
    page.m_pOutKind->setCurrentIndex(0);
    page.SelectSetPoints(page.m_pSetPoints, true);
    boxes.Clear();
    page.m_pRead->click();
    EXPECT_EQ(page.m_Calib0mA.m_pEdit->text(), QStringLiteral("40000"));
    EXPECT_EQ(page.m_Calib4mA.m_pEdit->text(), QStringLiteral("41000"));
    EXPECT_EQ(page.m_Calib20mA.m_pEdit->text(), QStringLiteral("60000"));
    // The device number is shown padded to five digits, though the register holds plain 42.
    EXPECT_EQ(page.m_DevID.m_pEdit->text(), QStringLiteral("00042"));
    EXPECT_EQ(page.m_pOutKind->currentIndex(), 1);
    EXPECT_EQ(ButtonText(page.m_Calib20mA), QStringLiteral("5V"));
    EXPECT_EQ(LastBox(), std::make_pair(Text(4165), QStringLiteral("Success")));

    // A failed read ends Read at once: no later read, no message of success.
    page.m_Calib20mA.m_pEdit->clear();
    // 660 is the 4 mA point. The 20 mA point at 662 comes after it, so its edit, emptied above,
    // stays empty if Read stops at the failure.
    d.Live().Silence(660);
    d.Live().ClearAccesses();
    boxes.Clear();
    page.m_pRead->click();
    EXPECT_TRUE(page.m_Calib20mA.m_pEdit->text().isEmpty());
    for (const devsim::MapAccess& a : d.Live().Accesses())
        EXPECT_LE(a.address, 660u);
    // Other boxes may appear for the failed read; just the success text is ruled out.
    for (const QString& text : boxes.Texts())
        EXPECT_NE(text, Text(4165));
}

TEST_F(PelkoCalibration, BackupAndLoadDefaultsSendTheConfirmationCode)
{
    auto& d = Open();
    page.m_pBackup->click();
    EXPECT_EQ(LastBox(), std::make_pair(Text(4162), QStringLiteral("Success")));
    page.m_pLoadDefaults->click();
    EXPECT_EQ(LastBox(), std::make_pair(Text(4158), QStringLiteral("Success")));
    EXPECT_TRUE(repeats.CountIs(d.Restores(), 1));
    std::vector<LoggedAccess> writes;
    for (const devsim::RegularAccess& a : SentWrites())
        writes.emplace_back(a.command, a.address, a.data0 * 256 + a.data1);
    // Backup is command 8 and load defaults command 9, both to address 0 with the same code as
    // data.
    EXPECT_EQ(writes, (std::vector<LoggedAccess>{{8, 0, 0x5AA5}, {9, 0, 0x5AA5}}));

    // Both commands go to address 0, so silencing it makes both fail.
    d.Live().Silence(0);
    page.m_pBackup->click();
    EXPECT_EQ(LastBox(), std::make_pair(Text(4163), QStringLiteral("Fail")));
    page.m_pLoadDefaults->click();
    EXPECT_EQ(LastBox(), std::make_pair(Text(4157), QStringLiteral("Error")));
    // Still the one restore from before: the failed command changed nothing in the device.
    EXPECT_TRUE(repeats.CountIs(d.Restores(), 1));

    d.Live().ClearAccesses();
    {
        // While this object lives the page counts as busy and its buttons must send nothing. The
        // inner block ends it before the check.
        const PageOperation running;
        page.m_pBackup->click();
        page.m_pSave->click();
        page.m_pRead->click();
        page.m_pUp[0]->click();
        Click(page.m_Calib0mA);
    }
    EXPECT_TRUE(d.Live().Accesses().empty());
}

TEST_F(PelkoCalibration, ToggleKeepsItsStateOverRebuilds)
{
    Open();
    // All items start ticked, so the first press unticks them.
    page.m_pSetPointToggle->click();
    EXPECT_FALSE(page.m_DevID.IsChecked());
    EXPECT_EQ(page.m_pSetPointToggle->text(), Text(3054));
    page.DestroyPage();
    ASSERT_TRUE(page.Create(nullptr));
    EXPECT_TRUE(page.m_DevID.IsChecked());
    // The rebuilt page ticks its items again, but the toggle still remembers that its last press
    // unticked them. This press therefore ticks, and the item stays ticked.
    page.m_pSetPointToggle->click();
    EXPECT_TRUE(page.m_DevID.IsChecked());
}
