// The three Sorrel pages against a simulated isolator: device information, the three channels,
// the serial settings and the line's commit, in each release.
#include "lines/common/RegisterPagesFixture.h"

#include "devsim/SorrelDevice.h"
#include "lines/sorrel/ConfigSorrelDlgs.h"

#include <algorithm>

using devsim::RegisterAccess;
using devsim::SorrelDevice;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Drives the device information, channel and serial pages against a simulated isolator and checks
// the texts shown, the registers written and the closing commit. Open sets the release, starts a
// device and rebuilds the pages. Upload reads them in order; Download validates all three before
// it writes the first, and the serial page goes last because its DownloadConfirm item commits or
// discards what was written. Tests set device memory or type texts, run one of the two, and then
// compare the access log, the stored bytes and the message boxes.
class SorrelPages : public RegisterPagesTest
{
protected:
    // Can be called several times in one test, as the loops over releases and languages do. Each
    // call starts a device and returns it, so a test continues with the newest reference.
    SimulatedDevice<SorrelDevice>& Open(const char* release = "Factory")
    {
        g_FrameInfo.Release = QString::fromLatin1(release);
        UseModel(QStringLiteral("Sorrel-3 "));
        auto& d = Start<SorrelDevice>();
        // The pages are members that outlive a call to Open, so each is destroyed before it is
        // built again under the new release or language.
        for (CMyDlgVP* page : Pages()) {
            page->DestroyPage();
            Build(*page);
        }
        return d;
    }
    std::vector<CMyDlgVP*> Pages() { return {&info, &input, &com}; }
    // Stops at the first page that fails, so later pages then keep their old values.
    bool Upload() { return info.ReadAll() && input.ReadAll() && com.ReadAll(); }
    // As the tab's button: every page validated, then written.
    bool Download()
    {
        // No page is written until all three have passed validation, so a bad slave address on the
        // last page also holds back the channel values. A failed write skips the pages after it
        // and with them the commit.
        return info.ValidateAll() && input.ValidateAll() && com.ValidateAll() && info.WriteAll() && input.WriteAll()
               && com.WriteAll();
    }

    CfgSorrelDevInfo info;
    CfgSorrelInputInfo input;
    CfgSorrelComInfo com;
};

}  // namespace

TEST_F(SorrelPages, PagesUploadAndDownloadInTheFactoryRelease)
{
    auto& device = Open();
    EXPECT_EQ(Keys(info), (std::vector<QString>{"DevID", "HardwareVer", "FirmwareVer"}));
    EXPECT_EQ(info.m_Group.m_NameEn, Text(3152));
    EXPECT_EQ(Keys(input), (std::vector<QString>{"InputUpperCH1", "InputLowerCH1", "OutputUpperCH1", "OutputLowerCH1",
                                                 "InputUpperCH2", "InputLowerCH2", "OutputUpperCH2", "OutputLowerCH2",
                                                 "InputUpperCH3", "InputLowerCH3", "OutputUpperCH3",
                                                 "OutputLowerCH3"}));
    EXPECT_EQ(input.m_Group.m_NameEn, "InputOutput");
    EXPECT_EQ(input.m_Group.m_NameCn, QString::fromUtf8("输入输出"));
    // The twelve values run four to a channel: input upper, input lower, output upper, output
    // lower. Index 0 is therefore InputUpperCH1 and index 11 OutputLowerCH3.
    EXPECT_EQ(input.m_Values[0].m_Caption, Text(3312));
    EXPECT_EQ(input.m_Values[11].m_Caption, Text(3468));
    EXPECT_EQ(Keys(com),
              (std::vector<QString>{"SlaveAddress", "ComBaud", "ComDatabit", "ComStopbit", "ComParity", "DownloadConfirm"}));
    EXPECT_EQ(com.m_Group.m_NameEn, "Modbus");
    EXPECT_EQ(com.m_Group.m_NameCn, "Modbus");
    EXPECT_TRUE(com.m_DownloadConfirm.IsHidden());
    EXPECT_EQ(ComboTexts(com.m_Baud), (QStringList{"115200", "57600", "38400", "19200", "9600", "4800"}));
    EXPECT_EQ(ComboTexts(com.m_Databit), (QStringList{"8", "7"}));
    EXPECT_EQ(ComboTexts(com.m_Stopbit), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(Shown(com.m_Stopbit), "1");
    EXPECT_EQ(ComboTexts(com.m_Parity), (QStringList{"None", "Even", "Odd"}));

    // Versions are held in hundredths: 250 shows as 2.50.
    device.Memory().SetU16(6, 250);
    device.Memory().SetI32(16, -1);  // 4294967295
    // Currents are shown rounded to three decimals, so 3.9999 appears as 4.000.
    device.Memory().SetFloat(76, 3.9999f);
    device.Memory().SetU8(32, 2);
    ASSERT_TRUE(Upload()) << Log();
    EXPECT_EQ(Shown(info.m_DevID), "4294967295");
    EXPECT_EQ(Shown(info.m_HardwareVer), "2.50");
    EXPECT_EQ(Shown(info.m_FirmwareVer), "2.50");
    EXPECT_EQ(Shown(input.m_Values[0]), "4.000");
    EXPECT_EQ(Shown(input.m_Values[1]), "4.000");
    EXPECT_EQ(Shown(input.m_Values[2]), "20.000");
    EXPECT_EQ(Shown(com.m_Baud), "9600");
    EXPECT_EQ(Shown(com.m_Parity), "Even");
    EXPECT_EQ(Shown(com.m_SlaveAddress), "1");
    // An upload only reads: it neither writes a register nor commits.
    EXPECT_TRUE(device.Writes().empty());
    EXPECT_EQ(device.Commits(), 0);

    // Upper below lower is allowed; stop bits 0 and slave 127; the silent commit comes last.
    Type(input.m_Values[0], "4");
    // Together with the line above this sets upper 4 and lower 20 for channel 1. No check compares
    // the two.
    Type(input.m_Values[1], "20");
    Type(input.m_Values[11], "12.34567");
    Choose(com.m_Stopbit, "0");
    Choose(com.m_Baud, "115200");
    Type(com.m_SlaveAddress, "127");
    ResetLog();
    ASSERT_TRUE(Download()) << LastBox().first.toStdString() << Log();
    // In the Factory release the commit asks nothing and reports nothing when it succeeds.
    EXPECT_EQ(boxes.Count(), 0u);
    // The versions are ticked but never written.
    EXPECT_TRUE(WrittenAre({16, 76, 80, 20, 24, 124, 128, 64, 68, 132, 136, 84, 88, 35, 28, 33, 34, 32})) << Log();
    // One commit covers all three pages, and the check after it makes sure that no access follows.
    EXPECT_TRUE(CommitsAre(1));
    ASSERT_FALSE(device.Accesses().empty());
    EXPECT_EQ(device.Accesses().back().kind, RegisterAccess::Kind::Commit);
    // The number read as 4294967295 goes back with all 32 bits set, so neither the display nor the
    // write passes through a signed limit.
    EXPECT_EQ(device.Memory().ReadStored(16, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(device.Memory().StoredFloat(76), 4.0f);
    EXPECT_EQ(device.Memory().StoredFloat(80), 20.0f);
    // The typed digits reach the register at float precision; the three decimals apply only to
    // what an upload shows.
    EXPECT_EQ(device.Memory().StoredFloat(88), 12.34567f);
    EXPECT_EQ(device.Memory().ReadStored(34, 1), (Bytes{0}));
    EXPECT_EQ(device.Memory().ReadStored(35, 1), (Bytes{127}));
    // Stored with the high byte first: 115200 is 0x0001C200.
    EXPECT_EQ(device.Memory().ReadStored(28, 4), (Bytes{0x00, 0x01, 0xC2, 0x00}));
    EXPECT_EQ(device.Memory().ReadStored(32, 1), (Bytes{2}));
}

TEST_F(SorrelPages, SettingsAndDeviceNumbersAreWrittenAsChosen)
{
    auto& device = Open();
    ASSERT_TRUE(Upload());
    // With everything unticked, each case below can tick its own item and expect exactly one
    // register to be written.
    info.SelectAll(false);
    input.SelectAll(false);
    com.SelectAll(false);
    struct Case
    {
        // Combo items take text as the entry to choose, the others as typed input. The length of
        // stored is also the width of the register: one byte for most serial settings, four for
        // the baud rate and the device number.
        CConfigObjProcess* item;
        const char* text;
        unsigned address;
        Bytes stored;
    };
    // The parity codes do not follow the order of the list: None, Even, Odd are stored as 0, 2, 1.
    // A code taken from the combo index would swap Even and Odd. For the baud rate, 4800 is
    // 0x12C0.
    const Case cases[] = {
        {&com.m_Stopbit, "0", 34, {0}},
        {&com.m_Stopbit, "1", 34, {1}},
        {&com.m_Stopbit, "2", 34, {2}},
        {&com.m_Parity, "Odd", 32, {1}},
        {&com.m_Parity, "Even", 32, {2}},
        {&com.m_Parity, "None", 32, {0}},
        {&com.m_Databit, "7", 33, {7}},
        {&com.m_Baud, "4800", 28, {0x00, 0x00, 0x12, 0xC0}},
        {&com.m_SlaveAddress, "1", 35, {1}},
        // Unsigned 32 bits, never saturated at the signed maximum.
        {&info.m_DevID, "2147483648", 16, {0x80, 0x00, 0x00, 0x00}},
        {&info.m_DevID, "0", 16, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->m_Key.toStdString() + " " + c.text);
        c.item->m_pSelectBox->setChecked(true);
        // Items without a combo have an edit field, which is filled by typing.
        if (c.item->m_pCombo)
            Choose(*c.item, QString::fromLatin1(c.text));
        else
            Type(*c.item, QString::fromLatin1(c.text));
        ResetLog();
        ASSERT_TRUE(Download()) << LastBox().first.toStdString() << Log();
        EXPECT_TRUE(WrittenAre({c.address})) << Log();
        EXPECT_EQ(device.Memory().ReadStored(c.address, c.stored.size()), c.stored);
        // Unticked again, or the next case would write this register as well.
        c.item->m_pSelectBox->setChecked(false);
    }
}

TEST_F(SorrelPages, UserReleaseAsksOnceAfterTheLastParameter)
{
    auto& device = Open("User");
    ASSERT_TRUE(Upload());
    struct Case
    {
        MbAnswer answer;
        int message;
        RegisterAccess::Kind last;
        float stored;
    };
    // The order of the cases matters: the first commits 5, and the second types 6 and discards it,
    // so both expect 5 in the end.
    for (const Case& c : {Case{MbAnswer::Yes, 3258, RegisterAccess::Kind::Commit, 5.0f},
                          Case{MbAnswer::No, 3260, RegisterAccess::Kind::Discard, 5.0f}}) {
        boxes.Clear();
        ResetLog();
        // Index 3 is OutputLowerCH1, stored at address 24.
        Type(input.m_Values[3], c.answer == MbAnswer::Yes ? "5" : "6");
        // The answer is queued before Download because the question opens while Download is
        // running.
        boxes.Answer(c.answer);
        ASSERT_TRUE(Download()) << LastBox().first.toStdString();
        // The first box is the question, the second reports the outcome: 3258 after a commit, 3260
        // after a discard.
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_EQ(boxes.Boxes()[0].text, Text(3256));
        EXPECT_EQ(boxes.Boxes()[0].caption, "Info");
        EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(c.message), "Info"}));
        ASSERT_FALSE(device.Accesses().empty());
        EXPECT_EQ(device.Accesses().back().kind, c.last);
        EXPECT_TRUE(CommitsAndDiscardsAre(1));
        // The discard drops the 6 again; the committed 5 stays.
        EXPECT_EQ(device.Memory().StoredFloat(24), c.stored);
    }
    // With every box unticked only the commit item runs.
    for (CMyDlgVP* page : Pages())
        page->SelectAll(false);
    // Clears the log of the previous downloads, so that every access found below belongs to the
    // run without parameters.
    ResetLog();
    boxes.Answer(MbAnswer::Yes);
    ASSERT_TRUE(Download());
    EXPECT_TRUE(CommitsAre(1)) << Log();
    for (const RegisterAccess& a : device.Accesses())
        EXPECT_EQ(a.kind, RegisterAccess::Kind::Commit) << Log();
}

TEST_F(SorrelPages, AFailedCommitOrDiscardFailsTheDownload)
{
    struct Case
    {
        const char* release;
        MbAnswer answer;
        // The command the device leaves unanswered: 91 is the commit, 92 the discard.
        std::uint8_t silenced;
        int message;
    };
    // Factory and Test commit without asking, so their answer is never used and they share one
    // failure text. User has separate texts for a failed commit and a failed discard.
    const Case cases[] = {
        {"Factory", MbAnswer::Yes, 91, 3261},
        {"Test", MbAnswer::Yes, 91, 3261},
        {"User", MbAnswer::Yes, 91, 3257},
        {"User", MbAnswer::No, 92, 3259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.release) + " " + std::to_string(c.silenced));
        // Each case opens anew, since the release changes how the commit item behaves and the
        // silence is set on this case's device.
        auto& device = Open(c.release);
        ASSERT_TRUE(Upload());
        // Set only after the upload, so that Download is the step that fails.
        device.SilenceAt(c.silenced, 0);
        boxes.Clear();
        boxes.Answer(c.answer);
        EXPECT_FALSE(Download());
        // The question only in "User"; the item's own failure text last.
        const std::vector<QString> texts = boxes.Texts();
        // Counts the question instead of looking at a position, because the number of boxes
        // differs between the releases.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), Text(3256)), c.release == std::string("User") ? 1 : 0);
        EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(c.message), "Info"}));
        // An unanswered command must not have taken effect on the device either.
        EXPECT_EQ(device.Commits() + device.Discards(), 0);
    }
}

TEST_F(SorrelPages, ChecksAndUnknownCodes)
{
    auto& device = Open();
    ASSERT_TRUE(Upload());
    struct Case
    {
        CConfigObjProcess* item;
        const char* text;
        QString message;
        const char* caption;
    };
    // Limits apply to the value as typed: 23.0001 is refused although three decimals would show it
    // as 23.000. Slave address 300 must be refused as 300; cut to a byte it would be 44 and pass.
    // 4294967296 is one more than 32 bits can hold.
    const Case cases[] = {
        {&com.m_SlaveAddress, "0", Text(3255) + "1~127", "error"},
        {&com.m_SlaveAddress, "128", Text(3255) + "1~127", "error"},
        {&com.m_SlaveAddress, "300", Text(3255) + "1~127", "error"},
        {&com.m_SlaveAddress, "x1", Text(3182), "Error"},
        {&input.m_Values[0], "23.0001", Text(3404) + "0.000~23.000mA", "error"},
        {&input.m_Values[5], "24", Text(3407) + "0.000~23.000mA", "error"},
        {&input.m_Values[11], "-0.001", Text(3561) + "0.000~23.000mA", "error"},
        {&input.m_Values[4], "", Text(3182), "Error"},
        {&input.m_Values[4], "mA", Text(3182), "Error"},
        {&info.m_DevID, "4294967296", "Wrong DeviceID!", "Error"},
        {&info.m_DevID, "", Text(3182), "Error"},
    };
    // Reset once, before the loop, so that the checks after it cover the refused downloads of all
    // cases together.
    ResetLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->m_Key.toStdString() + " " + c.text);
        // The valid text is put back at the end of each case; otherwise its error would stop the
        // next case before that one's own field is reached.
        const QString before = Shown(*c.item);
        Type(*c.item, QString::fromUtf8(c.text));
        EXPECT_FALSE(Download());
        EXPECT_EQ(LastBox(), (std::pair<QString, QString>{c.message, c.caption}));
        Type(*c.item, before);
    }
    EXPECT_TRUE(device.Writes().empty());
    EXPECT_EQ(device.Commits(), 0);

    // 0 and 23 pass.
    Type(input.m_Values[0], "23");
    Type(input.m_Values[1], "0");
    EXPECT_TRUE(input.ValidateAll()) << LastBox().first.toStdString();

    // A baud rate the list lacks reads as unknown and is refused until one is chosen; so is a
    // text outside the list from a file or a remote command.
    device.Memory().SetI32(28, 2400);
    // An unlisted rate does not fail the read. The item takes kUnknownValue, and ValidateAll is
    // what keeps that from being written.
    ASSERT_TRUE(com.ReadAll());
    EXPECT_EQ(com.m_Baud.m_Value, kUnknownValue);
    EXPECT_EQ(Shown(com.m_Baud), kUnknownValue);
    EXPECT_FALSE(com.ValidateAll());
    EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(3187), "Error"}));
    Choose(com.m_Baud, "19200");
    EXPECT_TRUE(com.ValidateAll());
    // Sets the value behind the combo's back, the way a file or a remote command would, and then
    // shows it.
    com.m_Parity.m_Value = QStringLiteral("Mark");
    com.m_Parity.ShowValue();
    EXPECT_FALSE(com.ValidateAll());
    EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(3187), "Error"}));
    // Parity must be valid again, or the download below would stop at validation and never reach
    // the silent register.
    Choose(com.m_Parity, "Odd");

    // A failed write stops the page before the commit.
    ResetLog();
    // Register 33 holds the data bits, the third item of the serial page. The write stops there,
    // so stop bits, parity and the commit item are not reached.
    device.SilenceAt(11, 33);
    EXPECT_FALSE(Download());
    EXPECT_EQ(device.Commits(), 0);
    EXPECT_EQ(device.Discards(), 0);
    ASSERT_FALSE(WrittenInOrder().empty());
    EXPECT_EQ(WrittenInOrder().back(), 28u);  // slave address and baud rate, then silence at 33
}

TEST_F(SorrelPages, SerialTreeLinesTakeOneSeparator)
{
    // The serial captions end in a colon of their own: the tree adds no second one. Codes
    // outside a list read as "Unknown" in the combo and the tree alike.
    LanguageModule chinese;
    ASSERT_TRUE(chinese.Load(QStringLiteral("Chinese"), QCoreApplication::applicationDirPath()));
    struct Case
    {
        LanguageModule* module;
        const char* read;
        const char* chosen;
        const char* unknown;
    };
    const Case cases[] = {
        {&english, "Baud rate: 19200", "Baud rate: 9600", "Baud rate: Unknown"},
        {&chinese, "波特率：19200", "波特率：9600", "波特率：Unknown"},
    };
    for (const Case& c : cases) {
        // The language is switched before Open, because the captions come from the module in use
        // when the pages are built.
        SetResourceModule(c.module);
        auto& device = Open();
        device.Memory().SetI32(28, 19200);
        device.Memory().SetU8(35, 5);
        ASSERT_TRUE(com.ReadAll());
        EXPECT_EQ(com.m_Baud.m_TreeItem->text(0), QString::fromUtf8(c.read));
        // Here the tree supplies the separator " : " itself, unlike for the baud rate, whose
        // caption brings its own colon.
        EXPECT_EQ(com.m_SlaveAddress.m_TreeItem->text(0), Text(3158) + " : 5");  // a caption without one
        // The tree line follows the choice at once, without a download.
        Choose(com.m_Baud, QStringLiteral("9600"));
        EXPECT_EQ(com.m_Baud.m_TreeItem->text(0), QString::fromUtf8(c.chosen));
        // 2400 is not in the list of rates, so the read succeeds and the tree shows "Unknown"
        // after the caption in either language.
        device.Memory().SetI32(28, 2400);
        ASSERT_TRUE(com.ReadAll());
        EXPECT_EQ(com.m_Baud.m_TreeItem->text(0), QString::fromUtf8(c.unknown));
    }
    SetResourceModule(&english);
}
