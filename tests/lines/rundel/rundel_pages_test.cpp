// The three Rundel pages against a simulated Rundel module.
#include "lines/common/RegularPagesFixture.h"

#include "lines/rundel/ConfigRundelDlgs.h"
#include "support/ShownDecimals.h"

using devsim::RundelDevice;

namespace {

// Runs the device information, input and output pages against a simulated module and checks both
// what they show and what reaches the registers. Open picks the release and model, starts the
// device and builds the pages, so every test calls it first. From there a test sets device memory
// and reads it into the pages, or types values, validates, writes and compares the stored
// registers and the request log. ResetLog separates the requests under test from an earlier
// upload, and boxes collects the messages that refusals open.
class RundelPages : public RegularPagesTest
{
protected:
    // Release and model are set before Build because the pages take their shape from them: the
    // User release makes the device number read-only, and Rundel-1 has no OutShort item.
    void Open(const char* model, const char* release = "Factory")
    {
        g_FrameInfo.Release = QString::fromLatin1(release);
        UseModel(QString::fromLatin1(model));
        device = &Start<RundelDevice>();
        Build(info);
        Build(input);
        Build(output);
    }
    ConfigRundelDevInfoDlg info;
    ConfigRundelInputDlg input;
    ConfigRundelOutputDlg output;
    // Null until Open has run, so a test must open before it touches the device.
    SimulatedDevice<RundelDevice>* device = nullptr;
};

}  // namespace

TEST_F(RundelPages, PagesOfBothVariants)
{
    Open("Rundel-2 ");
    EXPECT_EQ(Keys(info), (std::vector<QString>{"DevID", "DevFirmVer"}));
    EXPECT_EQ(info.m_Group.m_NameEn, Text(3152));
    // The input page has no items, which is why its read, write and validate calls succeed without
    // a single request.
    EXPECT_TRUE(input.m_Group.m_Items.empty());
    EXPECT_EQ(input.m_Group.m_NameEn, Text(3300));
    EXPECT_EQ(Keys(output), (std::vector<QString>{"OutBreak", "OutShort", "DownloadConfirm"}));
    EXPECT_EQ(output.m_Group.m_NameCn, Text(3450));
    EXPECT_EQ(output.m_OutBreak.m_Caption, Text(4466));
    EXPECT_EQ(output.m_OutShort.m_Caption, Text(4467));
    EXPECT_EQ(output.m_OutBreak.UnitText(), "V");
    EXPECT_EQ(output.m_OutShort.UnitText(), "mA");
    EXPECT_EQ(info.m_DevID.m_FilterKind, kFilterDigits);
    EXPECT_EQ(info.m_DevFirmVer.m_FilterKind, kFilterReadOnly);
    EXPECT_FALSE(info.m_DevID.m_pEdit->isReadOnly());

    // Fresh page objects are used here, since the members above were already built for Rundel-2 in
    // the Factory release.
    ConfigRundelOutputDlg loop;
    ConfigRundelDevInfoDlg userInfo;
    g_FrameInfo.Release = QStringLiteral("User");
    UseModel(QStringLiteral("Rundel-1 "));  // loop-powered
    Build(loop);
    Build(userInfo);
    EXPECT_EQ(Keys(loop), (std::vector<QString>{"OutBreak", "DownloadConfirm"}));
    EXPECT_TRUE(userInfo.m_DevID.m_pEdit->isReadOnly());
}

TEST_F(RundelPages, UploadShowsTheDevicesValuesAndCommitsAfterTheReads)
{
    Open("Rundel-2 ");
    // Register 0 holds the firmware version in hundredths, so 1234 shows as 12.34. The device
    // number is split into a low word at 2 and a high word at 4: 1 * 65536 + 0 = 65536.
    device->Memory().SetU16(0, 1234);
    device->Memory().SetU16(2, 0);
    device->Memory().SetU16(4, 1);
    // The break level is stored as doubled thousandths: 23000 / 2 = 11500, shown as 11.500.
    // Register 8 is not doubled, so 4000 shows as 4.000.
    device->Memory().SetU16(6, 23000);
    device->Memory().SetU16(8, 4000);
    ASSERT_TRUE(info.ReadAll());
    EXPECT_EQ(Shown(info.m_DevID), "65536");  // every release shows the device's number
    EXPECT_EQ(Shown(info.m_DevFirmVer), "12.34");
    EXPECT_TRUE(input.ReadAll());
    ASSERT_TRUE(output.ReadAll());
    EXPECT_EQ(Shown(output.m_OutBreak), "11.500");
    EXPECT_EQ(Shown(output.m_OutShort), "4.000");
    const std::vector<devsim::RegularAccess> writes = SentWrites();
    // Reading all three pages leaves exactly one write in the log, the commit: an upload is not
    // free of writes.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes.back().command, 13);
    EXPECT_EQ(writes.back().address, 511u);
    // The input page never talks to the device.
    const int before = device->RequestCount();
    EXPECT_TRUE(input.WriteAll());
    EXPECT_TRUE(input.ValidateAll());
    EXPECT_EQ(device->RequestCount(), before);

    // The low word is still 0, so the number is now 0x80000000. The page shows it as a signed
    // value, -2147483648.
    device->Memory().SetU16(4, 0x8000);
    ASSERT_TRUE(info.ReadAll());
    EXPECT_EQ(Shown(info.m_DevID), QString::number(static_cast<std::int32_t>(0x80000000u)));
}

TEST_F(RundelPages, DownloadWritesExactlyTheRegistersAndCommits)
{
    Open("Rundel-2 ");
    ASSERT_TRUE(info.ReadAll());
    ASSERT_TRUE(output.ReadAll());
    // 9999999 is 152 * 65536 + 38527, which gives the two words expected at 4 and 2 below.
    Type(info.m_DevID, QStringLiteral("9999999"));
    Type(output.m_OutBreak, QStringLiteral("0.0015"));
    Type(output.m_OutShort, QStringLiteral("23"));
    ASSERT_TRUE(info.ValidateAll());
    ASSERT_TRUE(output.ValidateAll());
    // Drops the requests of the uploads above, whose commit would otherwise count among the writes
    // of this download.
    ResetLog();
    ASSERT_TRUE(info.WriteAll());
    ASSERT_TRUE(output.WriteAll());
    EXPECT_EQ(device->Memory().StoredU16(2), 38527);
    EXPECT_EQ(device->Memory().StoredU16(4), 152);
    EXPECT_EQ(device->Memory().StoredU16(6), 2);  // 1.5 truncated to 1, then doubled
    EXPECT_EQ(device->Memory().StoredU16(8), 23000);
    // The commit is not in this set; it is checked separately as the last entry of Writes().
    EXPECT_EQ(device->WrittenAddresses(), (std::set<unsigned>{2, 4, 6, 8}));
    ASSERT_FALSE(device->Writes().empty());
    EXPECT_EQ(device->Writes().back().command, 13);

    // A value with no remainder survives the round trip: 11.5 becomes 11500, is stored as 23000
    // and reads back as 11.500.
    Type(output.m_OutBreak, QStringLiteral("11.5"));
    ASSERT_TRUE(output.ValidateAll());
    ASSERT_TRUE(output.WriteAll());
    EXPECT_EQ(device->Memory().StoredU16(6), 23000);
    ASSERT_TRUE(output.ReadAll());
    EXPECT_EQ(Shown(output.m_OutBreak), "11.500");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RundelPages, EveryShownFaultOutputIsWrittenAsItsExactDecimal)
{
    // The break output is shown halved with three decimals: the text decides, truncated to its
    // thousandths, then doubled.
    Open("Rundel-2 ");
    // The loops below try tens of thousands of texts, so only the first five mismatches are
    // reported one by one, while wrong keeps the full count for the final check.
    int wrong = 0;
    auto expectRaw = [&](const CRegularValueItem& item, const QString& text, std::int64_t expected) {
        long long raw = -1;
        if ((!item.ToRaw(text, &raw) || raw != expected) && ++wrong <= 5)
            ADD_FAILURE() << text.toStdString() << " gives " << raw << ", not " << expected;
    };
    // Walks the range in steps of one thousandth. For "4.001" units is 4001, ExactScaled gives
    // 4001, and the raw value must be 8002.
    ForEachShownDecimal(0, 11500, 3, 1, [&](const QString& text, std::int64_t units) {
        expectRaw(output.m_OutBreak, text, ExactScaled(units, 3, 1000) * 2);
    });
    ForEachShownDecimal(0, 23000, 3, 1, [&](const QString& text, std::int64_t units) {
        expectRaw(output.m_OutShort, text, ExactScaled(units, 3, 1000));
    });
    EXPECT_EQ(wrong, 0);

    // The same conversion through typing, validating and writing. Neither text is exact as a
    // binary fraction: a product truncated from just below 4001 would store 8000 instead of 8002.
    ASSERT_TRUE(output.ReadAll());
    Type(output.m_OutBreak, QStringLiteral("4.001"));
    Type(output.m_OutShort, QStringLiteral("20.001"));
    ASSERT_TRUE(output.ValidateAll());
    ASSERT_TRUE(output.WriteAll());
    EXPECT_EQ(device->Memory().StoredU16(6), 8002);
    EXPECT_EQ(device->Memory().StoredU16(8), 20001);
}

TEST_F(RundelPages, LoopPoweredOutputTouchesOnlyTheBreakLevelAndTheCommit)
{
    Open("Rundel-1 ");
    ASSERT_TRUE(output.ReadAll());
    Type(output.m_OutBreak, QStringLiteral("5"));
    ASSERT_TRUE(output.ValidateAll());
    ResetLog();
    ASSERT_TRUE(output.WriteAll());
    const auto writes = SentWrites();
    // The count and the order both matter: the break level first, then the commit, and nothing for
    // the current that this model's page lacks.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].address, 6u);
    EXPECT_EQ(writes[1].command, 13);
    EXPECT_EQ(writes[1].address, 511u);
    EXPECT_EQ(device->Memory().StoredU16(8), 20000);  // untouched
}

TEST_F(RundelPages, RangeMessagesAndTheDeviceNumber)
{
    Open("Rundel-2 ");
    ASSERT_TRUE(info.ReadAll());
    ASSERT_TRUE(output.ReadAll());
    const QString voltage = QStringLiteral("Notice: Voltage output exceeds range of 0~11.5V");
    const QString current = QStringLiteral("Notice: Current output exceeds range of 0~23.0mA");
    // Each row spoils only one of the two fields, so the message tells which check refused. An
    // empty text gets the general message 3182 instead of a range.
    const std::tuple<const char*, const char*, QString> cases[] = {
        {"11.6", "20", voltage}, {"-0.1", "20", voltage}, {"5", "23.01", current},
        {"5", "-1", current},    {"", "20", Text(3182)},
    };
    for (const auto& [brk, shrt, message] : cases) {
        Type(output.m_OutBreak, QString::fromLatin1(brk));
        Type(output.m_OutShort, QString::fromLatin1(shrt));
        boxes.Clear();
        EXPECT_FALSE(output.ValidateAll()) << brk << " " << shrt;
        EXPECT_EQ(LastBox(), std::make_pair(message, QString("Error")));
    }

    // One more than the number the download test stores. It passes ValidateAll and is refused only
    // in WriteAll, before anything is sent; an empty number is already refused by ValidateAll.
    Type(info.m_DevID, QStringLiteral("10000000"));
    ASSERT_TRUE(info.ValidateAll());
    ResetLog();
    boxes.Clear();
    EXPECT_FALSE(info.WriteAll());
    EXPECT_EQ(LastBox(), std::make_pair(QString("Wrong DeviceID!"), QString("Error")));
    EXPECT_TRUE(device->Writes().empty());
    Type(info.m_DevID, QString());
    EXPECT_FALSE(info.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3182), QString("Error")));
}
