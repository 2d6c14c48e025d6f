// The Ostra device-information page against a simulated Ostra transmitter.
#include "lines/common/RegularPagesFixture.h"

#include "lines/ostra/ConfigOstraDevInfoDlg.h"

using devsim::OstraDevice;

namespace {

// Every test calls Open first; until then device is null and the page has not been built.
class OstraDevInfo : public RegularPagesTest
{
protected:
    // The release goes into g_FrameInfo before Build because the built page already depends on it:
    // straight after Open the number field is editable for "Factory" and read-only for "User".
    void Open(const char* release, const char* model = "Ostra-R ")
    {
        g_FrameInfo.Release = QString::fromLatin1(release);
        UseModel(QString::fromLatin1(model));
        device = &Start<OstraDevice>();
        Build(page);
    }
    ConfigOstraDevInfoDlg page;
    SimulatedDevice<OstraDevice>* device = nullptr;
};

}  // namespace

TEST_F(OstraDevInfo, PageHoldsItsThreeItemsTickedWithTheirFilters)
{
    Open("Factory");
    // The order counts for the download as well: DevType is sent before DevID, so a refused number
    // leaves the type already written.
    EXPECT_EQ(Keys(page), (std::vector<QString>{"DevType", "DevID", "DevFirmVer"}));
    EXPECT_EQ(page.m_Group.m_NameEn, Text(3152));
    EXPECT_EQ(page.m_DevType.m_Caption, Text(3153));
    EXPECT_EQ(page.m_DevID.m_Caption, Text(3154));
    EXPECT_EQ(page.m_DevFirmVer.m_Caption, Text(3156));
    EXPECT_EQ(page.m_DevType.m_FilterKind, kFilterReadOnly);
    EXPECT_EQ(page.m_DevID.m_FilterKind, kFilterDigits);
    EXPECT_EQ(page.m_DevFirmVer.m_FilterKind, kFilterReadOnly);
    EXPECT_FALSE(page.m_DevID.m_pEdit->isReadOnly());
    for (CConfigObjProcess* item : page.m_Group.m_Items)
        EXPECT_TRUE(item->IsChecked());
}

TEST_F(OstraDevInfo, FactoryUploadShowsTheTypeFirmwareAndTheFixedDeviceNumber)
{
    Open("Factory");
    // The version is one word in hundredths: 1234 shows as 12.34, and 5 shows as 0.05 with its
    // zeros filled in.
    device->Memory().SetU16(12, 1234);
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(Shown(page.m_DevType), Text(3159));
    EXPECT_EQ(Shown(page.m_DevID), "5290386");  // whatever the device holds
    EXPECT_EQ(Shown(page.m_DevFirmVer), "12.34");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(OstraDevInfo, UserUploadShowsTheDevicesNumberReadOnly)
{
    Open("User");
    EXPECT_TRUE(page.m_DevID.m_pEdit->isReadOnly());
    device->Memory().SetU16(12, 5);
    ASSERT_TRUE(page.ReadAll());
    // The number spans two words, the low one at 274 and the high one at 276. The simulated device
    // starts with 54919 and 18, and 18 x 65536 + 54919 = 1234567.
    EXPECT_EQ(Shown(page.m_DevID), "1234567");
    EXPECT_EQ(Shown(page.m_DevFirmVer), "0.05");

    // A high word with its top bit set reads as a negative number ...
    device->Memory().SetU16(274, 0x1234);
    device->Memory().SetU16(276, 0x8001);
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(Shown(page.m_DevID), QString::number(static_cast<std::int32_t>(0x80011234u)));
    // ... and a download writes back the very same two words.
    device->Memory().SetU16(274, 0);
    device->Memory().SetU16(276, 0);
    // Both words have just been zeroed, so finding the old values afterwards proves that the
    // download sent them, and that the negative text passes validation and converts back without
    // losing its top bit.
    ASSERT_TRUE(page.ValidateAll());
    ASSERT_TRUE(page.WriteAll());
    EXPECT_EQ(device->Memory().U16(274), 0x1234);
    EXPECT_EQ(device->Memory().U16(276), 0x8001);
}

TEST_F(OstraDevInfo, DeviceTypeCodesAndTheirCaptions)
{
    Open("Factory");
    // Codes 1 to 5 have consecutive captions, 3158 + code, so 3 gives 3161. The codes 0, 6 and 255
    // lie outside that range and share the fallback 3164.
    const std::pair<int, int> cases[] = {{0, 3164}, {1, 3159}, {2, 3160}, {3, 3161},
                                         {4, 3162}, {5, 3163}, {6, 3164}, {255, 3164}};
    for (const auto& [code, caption] : cases) {
        device->Memory().SetU16(330, static_cast<std::uint16_t>(code));
        ASSERT_TRUE(page.ReadAll());
        EXPECT_EQ(Shown(page.m_DevType), Text(caption)) << code;
    }
}

TEST_F(OstraDevInfo, DownloadWritesTheModelsTypeAndTheDeviceNumber)
{
    // Each input type of the catalogue writes its code, whatever the field shows.
    const std::pair<const char*, int> cases[] = {{"RTD", 1}, {"TC", 2}, {"JK", 2}, {"UniV", 3},
                                                 {"R", 4}, {"mV", 5}, {"mA", 1}};
    Open("Factory");
    ASSERT_TRUE(page.ReadAll());
    for (const auto& [inputType, code] : cases) {
        g_Selection.version.SOstraQarv.inputType = QString::fromLatin1(inputType);
        // All bits are set beforehand, so the checks on 330 and 331 show that the high byte was
        // really cleared and the low byte replaced.
        device->Memory().SetU16(330, 0xFFFF);
        // The download takes the type from the selected model, not from this text, and then puts
        // the matching caption into the field: "TC" has code 2 and shows caption 3160.
        Type(page.m_DevType, QStringLiteral("typed over"));
        Type(page.m_DevID, QStringLiteral("9999999"));
        ASSERT_TRUE(page.ValidateAll());
        ASSERT_TRUE(page.WriteAll()) << inputType;
        EXPECT_EQ(device->Memory().U8(330), 0) << inputType;
        EXPECT_EQ(device->Memory().U8(331), code) << inputType;
        if (QString::fromLatin1(inputType) == "mA")
            EXPECT_EQ(Shown(page.m_DevType), "typed over");  // not a listed type: text kept
        else
            EXPECT_EQ(Shown(page.m_DevType), Text(3158 + code)) << inputType;
        // 9999999 is the largest number of seven digits: 152 x 65536 = 9961472 goes into the high
        // word, and the remaining 38527 into the low word.
        EXPECT_EQ(device->Memory().U16(274), 38527);
        EXPECT_EQ(device->Memory().U16(276), 152);
    }
    // The firmware version is the device's own: never written, never blocking.
    EXPECT_EQ(device->WrittenAddresses(), (std::set<unsigned>{274, 276, 330}));
    EXPECT_EQ(device->Refused(), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(OstraDevInfo, DeviceNumberOfEightDigitsIsRefusedWithoutTraffic)
{
    Open("Factory");
    ASSERT_TRUE(page.ReadAll());
    // The smallest number of eight digits, and one that would not fit into 32 bits either.
    for (const char* text : {"10000000", "99999999999"}) {
        Type(page.m_DevID, QString::fromLatin1(text));
        ASSERT_TRUE(page.ValidateAll());  // refused at write time, not in validation
        ResetLog();
        boxes.Clear();
        EXPECT_FALSE(page.WriteAll());
        EXPECT_EQ(LastBox(), std::make_pair(QString("Wrong DeviceID!"), QString("Error")));
        EXPECT_EQ(device->WrittenAddresses(), (std::set<unsigned>{330}));  // DevType went first
        // These are still the words of 1234567 that the device started with, so neither half of
        // the refused number was sent.
        EXPECT_EQ(device->Memory().U16(274), 54919);
        EXPECT_EQ(device->Memory().U16(276), 18);
    }
    // An empty number fails validation with the empty-value message.
    Type(page.m_DevID, QString());
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3182), QString("Error")));
}
