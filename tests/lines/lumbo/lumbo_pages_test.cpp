// The three Lumbo pages against a simulated Lumbo splitter: the channels of each layout, the
// type bits, the registers each unit uses and the range checks.
#include "lines/common/RegularPagesFixture.h"

#include "devsim/LumboDevice.h"
#include "lines/lumbo/ConfigLumboDlgs.h"
#include "support/ShownDecimals.h"

#include <QComboBox>
#include <map>

using devsim::LumboDevice;

namespace {

// A test calls Open first, then edits the simulated memory or the widgets, then runs ReadAll,
// ValidateAll and WriteAll on a page and checks the memory or the logged writes.
class LumboPages : public RegularPagesTest
{
protected:
    // The layout goes in after UseModel so that it has the last word; a null layout leaves what
    // the model selected. The pages are built last because the output page takes its number of
    // channels from this selection.
    void Open(const char* prefix, const char* layout = nullptr)
    {
        UseModel(QString::fromLatin1(prefix));
        if (layout)
            g_Selection.version.SLumbo.numOfCH = QString::fromLatin1(layout);
        device = &Start<LumboDevice>();
        Build(info);
        Build(input);
        Build(output);
    }
    // Qt emits activated only for a choice made by the user, so setCurrentIndex alone would leave
    // the unit labels of the limits as they were. The signal is sent by hand to stand for the
    // user's click.
    static void Choose(CConfigObjProcess& item, int index)
    {
        item.m_pCombo->setCurrentIndex(index);
        emit item.m_pCombo->activated(index);
    }
    // Channels count from 1 here, as in the item keys, while the array counts from 0. Passing 0
    // would wrap to a huge index.
    CfgLumboOutputInfoDlg::Channel& Ch(int n) { return output.m_Channels[static_cast<std::size_t>(n - 1)]; }
    std::uint16_t Word(unsigned address) const { return device->Memory().U16(address); }

    CfgLumboDevInfoDlg info;
    CfgLumboInputInfoDlg input;
    CfgLumboOutputInfoDlg output;
    // Points at the device that Start returns; it is null until Open has run, so Word may not be
    // called before that.
    SimulatedDevice<LumboDevice>* device = nullptr;
};

}  // namespace

TEST_F(LumboPages, ChannelsFollowTheLayout)
{
    struct Case
    {
        const char* model;
        const char* layout;
        int channels;
    };
    // A null layout takes the channels from the model. The "1In1Out" case shows that a layout put
    // in by hand overrides a model that has two channels on its own.
    for (const Case& c : {Case{"Lumbo-2 ", nullptr, 2}, Case{"Lumbo-3 ", nullptr, 3}, Case{"Lumbo-4 ", nullptr, 4},
                          Case{"Lumbo-2 ", "1In1Out", 1}, Case{"Lumbo-2 ", "", 1}}) {
        SCOPED_TRACE(c.model);
        // A fresh page for each case keeps the channels of the previous one out of the key list.
        // The tree is cleared for the same reason, since its rows are counted below.
        CfgLumboOutputInfoDlg page;
        UseModel(QString::fromLatin1(c.model));
        if (c.layout)
            g_Selection.version.SLumbo.numOfCH = QString::fromLatin1(c.layout);
        tree.clear();
        Build(page);
        std::vector<QString> keys;
        for (int n = 1; n <= c.channels; ++n)
            for (const char* key : {"OutputTypeCH", "OutHighCH", "OutLowCH"})
                keys.push_back(QString::fromLatin1(key) + QString::number(n));
        EXPECT_EQ(Keys(page), keys);
        EXPECT_EQ(page.m_Channels[0].type.m_Caption, Text(3460));
        // The captions advance by three text numbers per channel: the low limit is 3462 on channel
        // 1 and 3462 + 3 * 3 = 3471 on channel 4.
        EXPECT_EQ(page.m_Channels[static_cast<std::size_t>(c.channels - 1)].low.m_Caption,
                  Text(3462 + 3 * (c.channels - 1)));
        EXPECT_EQ(page.m_Channels[0].type.m_pCombo->currentIndex(), 0);
        EXPECT_EQ(page.m_Channels[0].high.UnitText(), "mA");
        EXPECT_EQ(tree.topLevelItemCount(), 3 * c.channels);
    }
    Open("Lumbo-2 ");
    EXPECT_EQ(Keys(info), (std::vector<QString>{"DevID", "DevFirmVer"}));
    EXPECT_EQ(Keys(input), (std::vector<QString>{"InputType", "InputUpper", "InputLower"}));
    EXPECT_EQ(input.m_InputType.m_pCombo->currentIndex(), 0);
    EXPECT_EQ(input.m_InputUpper.UnitText(), "mA");
    EXPECT_EQ(output.m_Group.m_NameEn, Text(3450));
}

TEST_F(LumboPages, UploadReadsTheTypeBitsThenTheRegistersOfEachUnit)
{
    Open("Lumbo-4 ");
    device->Memory().SetU8(LumboDevice::kTypes, 3);             // input voltage (bit 0)
    // 0x0A is binary 1010. Channel n has bit n - 1, so bits 1 and 3 put channels 2 and 4 in
    // voltage.
    device->Memory().SetU8(LumboDevice::kOutputTypes, 0x0A);    // outputs 2 and 4 voltage
    device->Memory().SetU16(LumboDevice::kInputUpperVoltage, 10000);
    device->Memory().SetU16(LumboDevice::kOutput[1].highVoltage, 10500);
    device->Memory().SetU16(LumboDevice::kOutput[1].lowVoltage, 500);
    device->Memory().SetU16(LumboDevice::kOutput[2].highCurrent, 21000);
    ASSERT_TRUE(input.ReadAll());
    ASSERT_TRUE(output.ReadAll());
    EXPECT_EQ(input.m_InputType.m_pCombo->currentText(), Text(3315));
    EXPECT_EQ(input.m_InputUpper.UnitText(), "V");
    EXPECT_EQ(Shown(input.m_InputUpper), "10.000");
    // The labels must follow the type bits just read: odd channels stay in mA and even ones change
    // to V.
    const char* units[] = {"mA", "V", "mA", "V"};
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(Ch(n).type.m_pCombo->currentText(), Text(n % 2 == 0 ? 3315 : 3314)) << n;
        EXPECT_EQ(Ch(n).high.UnitText(), units[n - 1]) << n;
        EXPECT_EQ(Ch(n).low.UnitText(), units[n - 1]) << n;
    }
    EXPECT_EQ(Shown(Ch(2).high), "10.500");  // 374
    EXPECT_EQ(Shown(Ch(2).low), "0.500");    // 372
    EXPECT_EQ(Shown(Ch(3).high), "21.000");

    // Current mode on channel 2 reads 350 and 348.
    device->Memory().SetU8(LumboDevice::kOutputTypes, 0);
    // The addresses are plain numbers here so that the test also pins the register map. The
    // voltage registers still hold 10500 and 500, so reading 16.000 and 2.000 proves that the page
    // moved to the other pair.
    device->Memory().SetU16(350, 16000);
    device->Memory().SetU16(348, 2000);
    ASSERT_TRUE(output.ReadAll());
    EXPECT_EQ(Shown(Ch(2).high), "16.000");
    EXPECT_EQ(Shown(Ch(2).low), "2.000");
    // An upload only reads; even the change of unit between the two uploads must send nothing to
    // the device.
    EXPECT_TRUE(device->Writes().empty());
}

TEST_F(LumboPages, EveryShownLimitIsWrittenAsItsExactDecimal)
{
    // Both units hold thousandths: every three-decimal text of 0 to 22 becomes its own digits.
    int wrong = 0;
    ForEachShownDecimal(0, 22000, 3, 1, [&](const QString& text, std::int64_t units) {
        int word = -1;
        // The counter rises only on a mismatch, and the limit of five keeps a broken conversion
        // from flooding the log while the total still counts them all. The word starts at -1 so
        // that a refused text can be told from a real 0.
        if ((!CLumboLimitItem::RawOf(text, &word) || word != ExactScaled(units, 3, 1000)) && ++wrong <= 5)
            ADD_FAILURE() << text.toStdString() << " gives " << word;
    });
    EXPECT_EQ(wrong, 0);

    // Upload, then download with nothing changed: the device gets back what it held.
    Open("Lumbo-2 ");
    device->Memory().SetU8(LumboDevice::kOutputTypes, 0x02);  // channel 2 voltage
    // The values need all their digits, so a lost thousandth would show. Each also lies inside the
    // range of its unit, for example 10001 in 4~11V, because ValidateAll would otherwise refuse
    // the download.
    const std::map<unsigned, std::uint16_t> words = {
        {LumboDevice::kInputUpperCurrent, 16380},  {LumboDevice::kInputLowerCurrent, 1001},
        {LumboDevice::kOutput[0].highCurrent, 21999}, {LumboDevice::kOutput[0].lowCurrent, 4095},
        {LumboDevice::kOutput[1].highVoltage, 10001}, {LumboDevice::kOutput[1].lowVoltage, 7999}};
    for (const auto& [address, raw] : words)
        device->Memory().SetU16(address, raw);
    ASSERT_TRUE(input.ReadAll());
    ASSERT_TRUE(output.ReadAll());
    EXPECT_EQ(Shown(Ch(2).high), "10.001");
    // Cleared here so that the writes gathered below come from the download alone.
    ResetLog();
    ASSERT_TRUE(input.ValidateAll());
    ASSERT_TRUE(output.ValidateAll());
    ASSERT_TRUE(input.WriteAll());
    ASSERT_TRUE(output.WriteAll());
    std::map<unsigned, std::uint16_t> written;
    // A register travels as two bytes, high byte first: 21999 arrives as 85 and 239, and 85 * 256
    // + 239 gives it back. Addresses outside the expected map are skipped.
    for (const devsim::RegularAccess& w : device->Writes())
        if (w.command == 1 && words.count(w.address))
            written[w.address] = static_cast<std::uint16_t>(w.data0 * 256 + w.data1);
    EXPECT_EQ(written, words);

    // Typed texts: their decimal, truncated; a text with more after its number is refused.
    Type(Ch(1).high, QStringLiteral("8.0019 mA"));
    Type(Ch(1).low, QStringLiteral("0.0009"));
    EXPECT_FALSE(output.ValidateAll());
    // Drops whatever the refused text showed, so the count at the end covers only the accepted
    // download.
    boxes.Clear();
    Type(Ch(1).high, QStringLiteral("8.0019"));
    ASSERT_TRUE(output.ValidateAll());
    ASSERT_TRUE(output.WriteAll());
    // Digits past the thousandths are cut off and not rounded: 8.0019 becomes 8001, where rounding
    // would give 8002, and 0.0009 becomes 0.
    EXPECT_EQ(Word(LumboDevice::kOutput[0].highCurrent), 8001);
    EXPECT_EQ(Word(LumboDevice::kOutput[0].lowCurrent), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(LumboPages, EachOutputTypeIsOneReadModifyWriteOfItsBit)
{
    Open("Lumbo-4 ");
    // Seen as one word, the high byte is the input type and the low byte holds the output bits.
    // Here the input is in voltage and so is output 2.
    device->Memory().SetU16(LumboDevice::kTypes, 0x0102);
    // Only the type of channel 3 is ticked, so WriteAll has a single item to send and the limits
    // stay out of the log.
    output.SelectAll(false);
    Ch(3).type.m_pSelectBox->setChecked(true);
    Choose(Ch(3).type, 1);
    ASSERT_TRUE(output.ValidateAll());
    ResetLog();
    ASSERT_TRUE(output.WriteAll());
    // Channel 3 is bit 2, so the low byte goes from 0x02 to 0x06. The bit of output 2 and the
    // input byte must survive.
    EXPECT_EQ(Word(LumboDevice::kTypes), 0x0106);
    EXPECT_EQ(SentWrites().size(), 1u) << "one write of the pair";

    // All four: four writes of the pair, each changing one bit.
    output.SelectAll(true);
    // The upper four bits of the low byte belong to none of the four channels. They are set to
    // show that a write of one bit keeps them too.
    device->Memory().SetU16(LumboDevice::kTypes, 0x01F0);
    Choose(Ch(1).type, 1);
    Choose(Ch(2).type, 0);
    Choose(Ch(3).type, 1);
    Choose(Ch(4).type, 0);
    for (int n = 1; n <= 4; ++n) {
        // 10 and 1 lie inside the limits of both units, so the same texts pass on the voltage and
        // on the current channels.
        Type(Ch(n).high, QStringLiteral("10"));
        Type(Ch(n).low, QStringLiteral("1"));
    }
    ASSERT_TRUE(output.ValidateAll());
    ResetLog();
    ASSERT_TRUE(output.WriteAll());
    EXPECT_EQ(Word(LumboDevice::kTypes), 0x01F5);
    std::vector<std::uint8_t> typeBytes;
    for (const devsim::RegularAccess& w : SentWrites())
        if (w.address == LumboDevice::kTypes) {
            // The input type shares the pair and goes out again with each output write, so it must
            // be the value read and not a zero.
            EXPECT_EQ(w.data0, 1);
            typeBytes.push_back(w.data1);
        }
    // From 0xF0, channel 1 sets bit 0 and gives 0xF1, channel 2 clears a bit that is already 0,
    // channel 3 sets bit 2 and gives 0xF5, and channel 4 again changes nothing. A write is sent
    // even when the bit already has its value.
    EXPECT_EQ(typeBytes, (std::vector<std::uint8_t>{0xF1, 0xF1, 0xF5, 0xF5}));
    EXPECT_EQ(Word(LumboDevice::kOutput[0].highVoltage), 10000);
    EXPECT_EQ(Word(LumboDevice::kOutput[1].highCurrent), 10000);
    EXPECT_EQ(Word(LumboDevice::kOutput[2].lowVoltage), 1000);
    EXPECT_EQ(Word(LumboDevice::kOutput[3].lowCurrent), 1000);
}

TEST_F(LumboPages, InputTypeReplacesItsWholeByteAndKeepsTheOutputs)
{
    Open("Lumbo-2 ");
    // The input byte is 3 and the output byte 5. Clearing only bit 0 of the input would leave 2,
    // so the 0x0005 expected below proves that the whole byte is replaced.
    device->Memory().SetU16(LumboDevice::kTypes, 0x0305);
    ASSERT_TRUE(input.ReadAll());
    EXPECT_EQ(input.m_InputType.m_pCombo->currentText(), Text(3315));
    Choose(input.m_InputType, 0);
    Type(input.m_InputUpper, QStringLiteral("20"));
    Type(input.m_InputLower, QStringLiteral("4"));
    ASSERT_TRUE(input.ValidateAll());
    ASSERT_TRUE(input.WriteAll());
    EXPECT_EQ(Word(LumboDevice::kTypes), 0x0005);
    EXPECT_EQ(Word(LumboDevice::kInputUpperCurrent), 20000);

    // The voltage entry chosen without an upload: the limits go to 300 and 298; the lower limit
    // may exceed the upper one.
    Choose(input.m_InputType, 1);
    Type(input.m_InputUpper, QStringLiteral("4"));
    Type(input.m_InputLower, QStringLiteral("8"));
    ResetLog();
    ASSERT_TRUE(input.ValidateAll());
    ASSERT_TRUE(input.WriteAll());
    // The exact set of addresses shows that the current registers are left alone once the voltage
    // entry is chosen.
    EXPECT_EQ(device->WrittenAddresses(),
              (std::set<unsigned>{LumboDevice::kTypes, LumboDevice::kInputUpperVoltage, LumboDevice::kInputLowerVoltage}));
    EXPECT_EQ(Word(LumboDevice::kInputUpperVoltage), 4000);
    EXPECT_EQ(Word(LumboDevice::kInputLowerVoltage), 8000);
    EXPECT_EQ(Word(LumboDevice::kTypes), 0x0105);
}

TEST_F(LumboPages, RangesDependOnTheUnit)
{
    Open("Lumbo-4 ");
    struct Case
    {
        CConfigObjProcess* item;
        CConfigObjProcess* type;
        int unitIndex;
        const char* value;
        QString message;  // empty: passes
    };
    // The ends of each range are allowed: 8 and 22 pass while 7.99 and 22.01 do not. The same text
    // can pass in one unit and fail in the other, as 16 does for the lower input limit. Each
    // output limit has a message number of its own, such as 3559 for the low limit of channel 2
    // and 3561 for that of channel 3.
    const Case cases[] = {
        {&input.m_InputUpper, &input.m_InputType, 0, "8", {}},
        {&input.m_InputUpper, &input.m_InputType, 0, "22", {}},
        {&input.m_InputUpper, &input.m_InputType, 0, "7.99", Text(3251) + "8~22mA"},
        {&input.m_InputUpper, &input.m_InputType, 0, "22.01", Text(3251) + "8~22mA"},
        {&input.m_InputUpper, &input.m_InputType, 1, "4", {}},
        {&input.m_InputUpper, &input.m_InputType, 1, "11", {}},
        {&input.m_InputUpper, &input.m_InputType, 1, "3.9", Text(3251) + "4~11V"},
        {&input.m_InputLower, &input.m_InputType, 0, "16", {}},
        {&input.m_InputLower, &input.m_InputType, 1, "16", Text(3252) + "0~8V"},
        {&input.m_InputLower, &input.m_InputType, 0, "-0.5", Text(3252) + "0~16mA"},
        {&Ch(3).low, &Ch(3).type, 0, "16.5", Text(3561) + "0~16mA"},
        {&Ch(3).low, &Ch(3).type, 0, "16", {}},
        {&Ch(1).high, &Ch(1).type, 0, "22", {}},
        {&Ch(4).high, &Ch(4).type, 1, "11.01", Text(3562) + "4~11V"},
        {&Ch(2).low, &Ch(2).type, 1, "8.5", Text(3559) + "0~8V"},
        {&Ch(2).high, &Ch(2).type, 0, "x", Text(3182)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->m_Key.toStdString() + " " + c.value);
        // The unit is chosen before the check because it decides the range. The item is checked on
        // its own, without ValidateAll of its page, so the typed text is fetched by hand first.
        Choose(*c.type, c.unitIndex);
        Type(*c.item, QString::fromLatin1(c.value));
        c.item->FetchValue();
        boxes.Clear();
        EXPECT_EQ(c.item->ValidateValue(), c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(boxes.Last().text, c.message);
            // A text that is no number and a number out of range differ in their message and also
            // in the caption's first letter.
            EXPECT_EQ(boxes.Last().caption, c.message == Text(3182) ? "Error" : "error");
        }
    }
    // Choosing a unit and checking a range are local work: no request has gone out since the pages
    // were opened.
    EXPECT_EQ(device->RequestCount(), 0);
}

TEST_F(LumboPages, ATypeFromAFileRelabelsItsChannel)
{
    Open("Lumbo-2 ");
    // The values are set directly, as loading a file would do, without touching the combo box.
    // ShowAllValues then has to bring the labels of this channel into line and leave channel 1
    // alone.
    Ch(2).type.m_Value = Text(3315);
    Ch(2).high.m_Value = QStringLiteral("10");
    Ch(2).low.m_Value = QStringLiteral("2");
    output.ShowAllValues();
    EXPECT_EQ(Ch(2).high.UnitText(), "V");
    EXPECT_EQ(Ch(1).high.UnitText(), "mA");
    output.SelectAll(false);
    // The casts give the braced list one element type; the loop could not deduce it from pointers
    // to different classes.
    for (CConfigObjProcess* item : {static_cast<CConfigObjProcess*>(&Ch(2).type), static_cast<CConfigObjProcess*>(&Ch(2).high),
                                    static_cast<CConfigObjProcess*>(&Ch(2).low)})
        item->m_pSelectBox->setChecked(true);
    ASSERT_TRUE(output.ValidateAll());
    ASSERT_TRUE(output.WriteAll());
    EXPECT_EQ(Word(374), 10000);
    EXPECT_EQ(Word(372), 2000);
    EXPECT_EQ(device->Memory().U8(LumboDevice::kOutputTypes), 0x02);

    // A text of no type writes nothing.
    Ch(1).type.m_Value = QStringLiteral("Unknown");
    ResetLog();
    // The type is written directly, past ValidateAll, so the item itself has to refuse a text that
    // matches neither type before it sends anything.
    EXPECT_FALSE(Ch(1).type.WriteToDevice(nullptr));
    EXPECT_EQ(boxes.Last().text, Text(3187));
    EXPECT_TRUE(device->Writes().empty());
}

TEST_F(LumboPages, DeviceNumberAndFirmware)
{
    Open("Lumbo-3 ");
    ASSERT_TRUE(info.ReadAll());
    EXPECT_EQ(Shown(info.m_DevID), "1234567");
    EXPECT_EQ(Shown(info.m_DevFirmVer), "1.02");
    Type(info.m_DevID, QStringLiteral("10000000"));
    ASSERT_TRUE(info.ValidateAll());
    ResetLog();
    ASSERT_TRUE(info.WriteAll());
    // The number is split into two 16-bit words: 152 * 65536 + 38528 = 10000000.
    EXPECT_EQ(Word(LumboDevice::kDevIdLow), 38528);
    EXPECT_EQ(Word(LumboDevice::kDevIdHigh), 152);
    // The firmware version is shown but must not be among the addresses written.
    EXPECT_EQ(device->WrittenAddresses(), (std::set<unsigned>{LumboDevice::kDevIdLow, LumboDevice::kDevIdHigh}));
}

// A limit goes to the register of the unit its label shows: a download whose type is in another
// unit is refused before its first byte.
TEST_F(LumboPages, LimitsShownInAnotherUnitThanTheTypeWrittenAreRefused)
{
    Open("Lumbo-4 ", "1In2Out");
    device->Memory().SetU8(LumboDevice::kTypes, 0);          // input current
    device->Memory().SetU8(LumboDevice::kOutputTypes, 0x02);  // output 2 voltage
    ASSERT_TRUE(input.ReadAll());
    ASSERT_TRUE(output.ReadAll());
    // 10 and 2 are valid in mA and in V, so a refusal below can come only from the units and not
    // from a range.
    Type(input.m_InputUpper, QStringLiteral("10"));
    Type(input.m_InputLower, QStringLiteral("2"));
    for (int n : {1, 2}) {
        Type(Ch(n).high, QStringLiteral("10"));
        Type(Ch(n).low, QStringLiteral("2"));
    }

    struct Case
    {
        CMyDlgVP* page;
        CLumboTypeItem* type;
        CConfigObjProcess* limit;
        bool typeTicked;
        // The unit on the label of the limit, then the unit the device would work in after the
        // download; the message names them in this order.
        const char* shown;
        const char* written;
    };
    const Case cases[] = {
        // Ticked: the type shown decides (here put in without its labels following).
        {&input, &input.m_InputType, &input.m_InputUpper, true, "mA", "V"},
        {&output, &Ch(2).type, &Ch(2).high, true, "V", "mA"},
        // Unticked: the unit read from the device decides, whatever was chosen since.
        {&input, &input.m_InputType, &input.m_InputUpper, false, "V", "mA"},
        {&output, &Ch(2).type, &Ch(2).high, false, "mA", "V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type->m_Key.toStdString() + (c.typeTicked ? " ticked" : " unticked"));
        const int other = c.type->m_pCombo->currentIndex() == 0 ? 1 : 0;
        // Setting the index alone changes the type to be written and leaves the labels, which
        // builds the ticked mismatch. For the unticked one the labels must move while the device
        // keeps its type, so the signal is sent as well.
        if (c.typeTicked)
            c.type->m_pCombo->setCurrentIndex(other);
        else
            Choose(*c.type, other);
        c.type->m_pSelectBox->setChecked(c.typeTicked);
        ResetLog();
        boxes.Clear();
        EXPECT_FALSE(c.page->ValidateAll());
        EXPECT_EQ(LastBox(), std::make_pair(Text(9520).arg(c.shown, c.written), QStringLiteral("Error")));
        EXPECT_EQ(c.limit->UnitText(), c.shown);
        EXPECT_TRUE(device->Writes().empty());
        // Back as read.
        Choose(*c.type, 1 - other);
        c.type->m_pSelectBox->setChecked(true);
        EXPECT_TRUE(c.page->ValidateAll()) << boxes.Last().text.toStdString();
    }
}
