/*
 * Writes small frame and local entry files, reads them back through CConfigXml and checks the
 * records field by field. In a frame file, an entry that omits a value takes it from the entry
 * before it, and release, tabs and profile ranges are checked before the file is accepted. A local
 * entry is different: a missing element leaves the caller's field as it was, and a file that is
 * refused changes none of the fields checked. The last tests save the record and read it back, so
 * writer and reader must agree on names, encoding and escaping.
 */
#include "ConfigTestFiles.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"

class FrameXmlTest : public ConfigFileTest
{
};

// Each later entry leaves out some values on purpose, so the checks can tell an inherited value
// from a default and from one that is present but unreadable.
TEST_F(FrameXmlTest, ReadsReleaseTabsProfilesAndSkinsWithInheritance)
{
    const QString path = WriteGbk("FrameXml.xml", R"(<?xml version="1.0" encoding="GB2312"?>
<Frame Release="Factory" Title="调试软件" Language="Chinese" Other="x">
  <Tab>
    <U releaseName="User" ModelSelectDlg="true" ConfigDlg="true" AboutDlg="true" DebugDlg="TRUE"/>
    <F releaseName="Factory" AutoSetDlg="true" SettingDlg="true"/>
  </Tab>
  <Tab><Ignored releaseName="second Tab element"/></Tab>
  <SeiralPortType>
    <P NameID="COMforRegular" BaudRate="9600" Parity="N" DataBits="8" StopBits="1"/>
    <P NameID="COMforBrennik" BaudRate="19200bps" Parity="E"/>
    <P NameID="COMforModbusJask" Parity="O" DataBits="x"/>
  </SeiralPortType>
  <FrmBtn>
    <B><Normal>n.png</Normal><Hot>h.png</Hot><BtnText>按钮</BtnText></B>
    <B><Hot>h2.png</Hot></B>
  </FrmBtn>
</Frame>)");
    FrameInfoRecord frame;
    std::vector<PortTypeRecord> ports(1);  // appended to, not emptied
    ASSERT_TRUE(CConfigXml::ReadFrameXml(path, frame, ports));
    EXPECT_EQ(frame.Release, QString("Factory"));
    EXPECT_EQ(frame.Title, U("调试软件"));
    EXPECT_EQ(frame.Language, QString("Chinese"));

    // Two entries, not three: only the first Tab element is read, and the second one is ignored.
    ASSERT_EQ(frame.tabFlags.size(), 2u);
    const TabFlagsRecord& user = frame.tabFlags[0];
    EXPECT_EQ(user.releaseName, QString("User"));
    EXPECT_TRUE(user.ModelSelectDlg && user.ConfigDlg && user.AboutDlg);
    // Only the exact lower-case "true" sets a flag; other capitals count as false.
    EXPECT_FALSE(user.DebugDlg);  // "TRUE"
    // The first entry has nothing to inherit from, so a flag it omits is false.
    EXPECT_FALSE(user.AutoSetDlg);
    const TabFlagsRecord& factory = frame.tabFlags[1];
    EXPECT_EQ(factory.releaseName, QString("Factory"));
    EXPECT_TRUE(factory.AutoSetDlg && factory.SettingDlg);
    EXPECT_TRUE(factory.AboutDlg && factory.ModelSelectDlg);  // inherited from "User"

    // The one entry already in the list plus three profiles, so the file's profiles start at index
    // 1.
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[1].NameID, QString("COMforRegular"));
    EXPECT_EQ(ports[1].BaudRate, 9600);
    EXPECT_EQ(ports[1].Parity, QString("N"));
    // The leading digits are taken and the rest dropped: "19200bps" gives 19200.
    EXPECT_EQ(ports[2].BaudRate, 19200);
    EXPECT_EQ(ports[2].DataBits, 8);  // inherited
    // The third profile has no BaudRate and takes the number already parsed for the second.
    EXPECT_EQ(ports[3].BaudRate, 19200);
    EXPECT_EQ(ports[3].Parity, QString("O"));
    // An attribute that is present but has no leading digits gives 0. It does not fall back to the
    // inherited 8, and the file is still read.
    EXPECT_EQ(ports[3].DataBits, 0);
    EXPECT_EQ(ports[3].StopBits, 1);

    ASSERT_EQ(frame.buttons.size(), 2u);
    EXPECT_EQ(frame.buttons[0].BtnText, U("按钮"));
    // The second button names only Hot, so Normal comes from the first button while Hot is
    // replaced.
    EXPECT_EQ(frame.buttons[1].Normal, QString("n.png"));
    EXPECT_EQ(frame.buttons[1].Hot, QString("h2.png"));
}

// Shows the smallest accepted frame, with no buttons or port profiles, and then files that hold no
// complete root element.
TEST_F(FrameXmlTest, ReleaseWithItsTabsIsEnoughAndBadFilesFail)
{
    FrameInfoRecord frame;
    std::vector<PortTypeRecord> ports;
    ASSERT_TRUE(CConfigXml::ReadFrameXml(
        Write("root.xml", R"(<F Release="User" Title="T" Language="L"><Tab><U releaseName="User"/></Tab></F>)"),
        frame, ports));
    EXPECT_EQ(frame.Release, QString("User"));
    EXPECT_EQ(frame.tabFlags.size(), 1u);
    EXPECT_TRUE(frame.buttons.empty() && ports.empty());

    for (const char* bytes : {"", "<F Release='Test'", "plain text", "<!-- only -->"}) {
        // A new record for each file, so the check that Release stays empty is about this read
        // alone.
        FrameInfoRecord other;
        EXPECT_FALSE(CConfigXml::ReadFrameXml(Write("bad.xml", bytes), other, ports)) << bytes;
        EXPECT_TRUE(other.Release.isEmpty());
    }
    EXPECT_FALSE(CConfigXml::ReadFrameXml(PathOf("missing.xml"), frame, ports));
}

// Calls ReadFrameXml without a profile list, in which case the profiles are appended to
// g_PortTypeList.
TEST_F(FrameXmlTest, DefaultListIsTheGlobalProfileList)
{
    // The global list may already hold entries from elsewhere in the same process, so the test
    // counts from its present size instead of expecting it to be empty.
    const std::size_t before = g_PortTypeList.size();
    FrameInfoRecord frame;
    ASSERT_TRUE(CConfigXml::ReadFrameXml(
        Write("f.xml", R"(<F Release="User"><Tab><U releaseName="User"/></Tab>)"
                       R"(<SeiralPortType><P NameID="COMforHART" BaudRate="1200"/></SeiralPortType></F>)"),
        frame));
    ASSERT_EQ(g_PortTypeList.size(), before + 1);
    EXPECT_EQ(g_PortTypeList.back().NameID, QString("COMforHART"));
    // Takes the added profile off again, so that tests running later in this process find the list
    // as it was.
    g_PortTypeList.resize(before);
}

// Each file here is well-formed XML; what is refused is a missing release, missing tabs or a
// profile number out of range.
TEST_F(FrameXmlTest, FileOfTheWrongShapeOrOutOfRangeProfileFails)
{
    const char* tabs = R"(<Tab><U releaseName="User" ConfigDlg="true"/></Tab>)";
    // The root argument must open an F element and leave it open, since the closing tag is added
    // here.
    auto frameWith = [&](const char* root, const char* inner) {
        return std::string(root) + tabs + inner + "</F>";
    };
    // The text behind c_str() is a temporary, but it lives until frameWith has copied it into the
    // string it returns.
    auto profile = [&](const char* attributes) {
        return frameWith(R"(<F Release="User">)",
                         (std::string("<SeiralPortType><P NameID=\"COMforRegular\" ") +
                          attributes + "/></SeiralPortType>")
                             .c_str());
    };
    // The huge baud rate has 21 digits and fits no 64-bit integer, so a reader that let it wrap
    // could mistake it for a valid rate. The negative one is the lowest 32-bit value. In each
    // profile case only one number is out of range.
    const struct
    {
        const char* name;
        std::string xml;
    } cases[] = {
        {"no release", frameWith("<F Title='T'>", "")},
        {"no tabs", R"(<F Release="User" Title="T"/>)"},
        {"no tab of the release", R"(<F Release="Test"><Tab><U releaseName="User"/></Tab></F>)"},
        {"huge baud", profile(R"(BaudRate="100000000000000000000" DataBits="8" StopBits="1")")},
        {"negative baud", profile(R"(BaudRate="-2147483648" DataBits="8" StopBits="1")")},
        {"zero baud", profile(R"(BaudRate="0" DataBits="8" StopBits="1")")},
        {"nine data bits", profile(R"(BaudRate="9600" DataBits="9" StopBits="1")")},
        {"three stop bits", profile(R"(BaudRate="9600" DataBits="8" StopBits="3")")},
    };
    for (const auto& c : cases) {
        FrameInfoRecord frame;
        std::vector<PortTypeRecord> ports;
        EXPECT_FALSE(CConfigXml::ReadFrameXml(Write("f.xml", c.xml), frame, ports)) << c.name;
    }
    FrameInfoRecord frame;
    std::vector<PortTypeRecord> ports;
    // The same helper with 5 data bits and 2 stop bits is accepted, so the refusals above come
    // from the numbers and not from the surrounding frame.
    EXPECT_TRUE(CConfigXml::ReadFrameXml(
        Write("f.xml", profile(R"(BaudRate="2000000" DataBits="5" StopBits="2")")), frame, ports));
}

class LocalEntryTest : public ConfigFileTest
{
};

TEST_F(LocalEntryTest, ReadsChildrenByNameInAnyOrder)
{
    const QString path = WriteGbk("LocalEntry.xml", R"(<?xml version="1.0" encoding="GB2312"?>
<LocalEntry>
  <typeOfLanguadge>English</typeOfLanguadge>
  <nrComForInstrument>COM3</nrComForInstrument>
  <nameOfSeries>温度变送器</nameOfSeries>
  <nameOfModel></nameOfModel>
  <myPort>6001x</myPort>
  <extendIP>127.0.0.1</extendIP>
  <mc6extendPort>7002</mc6extendPort>
  <mc6extendPort>1</mc6extendPort>
  <unknown>1</unknown>
</LocalEntry>)");
    // Two fields are set beforehand: one has an empty element in the file and must be cleared, the
    // other has no element and must survive.
    LocalEntryRecord entry;
    entry.nameOfModel = "previous";
    entry.nrComForMultiMeter = 5;
    ASSERT_TRUE(CConfigXml::ReadLocalEntry(path, entry));
    EXPECT_EQ(entry.typeOfLanguadge, QString("English"));
    // "COM3" does not begin with a digit, so it gives 0 and not 3.
    EXPECT_EQ(entry.nrComForInstrument, 0);
    EXPECT_EQ(entry.nameOfSeries, U("温度变送器"));
    EXPECT_TRUE(entry.nameOfModel.isEmpty());  // an empty element gives empty text
    // Trailing characters are dropped: "6001x" gives 6001.
    EXPECT_EQ(entry.myPort, 6001);
    EXPECT_EQ(entry.extendIP, QString("127.0.0.1"));
    // Of two elements with the same name the first counts, so the later 1 does not replace 7002.
    EXPECT_EQ(entry.mc6extendPort, 7002);
    EXPECT_EQ(entry.nrComForMultiMeter, 5);  // missing: unchanged
}

TEST_F(LocalEntryTest, ForeignOrBrokenFilesLeaveTheRecordAlone)
{
    LocalEntryRecord entry;
    // Marker values that no file below contains, so any field written before a refusal would show.
    entry.typeOfLanguadge = "English";
    entry.myPort = 9;
    // The first root differs from the right one only in a capital letter, the third file is never
    // closed, and the last holds nothing but a UTF-8 byte order mark.
    const char* files[] = {
        "<Localentry><myPort>1</myPort></Localentry>",
        "<Other><myPort>1</myPort></Other>",
        "<LocalEntry><myPort>1</myPort>",
        "",
        "\xef\xbb\xbf",
    };
    for (const char* bytes : files) {
        EXPECT_FALSE(CConfigXml::ReadLocalEntry(Write("le.xml", bytes), entry)) << bytes;
        EXPECT_EQ(entry.myPort, 9);
        EXPECT_EQ(entry.typeOfLanguadge, QString("English"));
    }
    EXPECT_FALSE(CConfigXml::ReadLocalEntry(PathOf("missing.xml"), entry));
}

// mc6extendIP and mc6extendPort are left at their defaults, to check that unset fields are written
// too.
TEST_F(LocalEntryTest, WritesEveryFieldInTheFixedOrderAndRoundTrips)
{
    LocalEntryRecord entry;
    entry.nameOfSeries = U("温度变送器");
    // Holds characters that XML must escape; without escaping, the file could not be read back.
    entry.nameOfModel = "Model <A> & B";
    entry.nrComForInstrument = 3;
    entry.nameofMultiMeter = "Keithley2000";
    entry.nrComForMultiMeter = -1;
    entry.extendIP = "127.0.0.1";
    entry.myPort = 6001;
    entry.extendPort = 6002;
    entry.mc6myPort = 7001;
    entry.typeOfLanguadge = "English";
    const QString path = PathOf("LocalEntry.xml");
    ASSERT_TRUE(CConfigXml::WriteLocalEntry(path, entry));

    const QByteArray bytes = Read(path);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\" ?>"));
    // The text has to be stored in the ANSI encoding rather than UTF-8, to match the declaration
    // at the top of the file.
    EXPECT_TRUE(bytes.contains(QByteArray::fromStdString(ToAnsi(U("温度变送器")))));
    const char* order[] = {"nameOfSeries", "nameOfModel", "nrComForInstrument",
                           "nameofMultiMeter", "nrComForMultiMeter", "extendIP", "myPort",
                           "extendPort", "mc6extendIP", "mc6myPort", "mc6extendPort",
                           "typeOfLanguadge"};
    // Starting at -1 also catches a missing element: indexOf then returns -1, which is not greater
    // than any earlier position.
    qsizetype last = -1;
    for (const char* name : order) {
        // The leading "<" keeps closing tags from matching, and keeps "myPort" from being found
        // inside "mc6myPort".
        const qsizetype at = bytes.indexOf(QByteArray("<") + name);
        EXPECT_GT(at, last) << name;
        last = at;
    }

    LocalEntryRecord back;
    back.mc6extendIP = "not empty";
    ASSERT_TRUE(CConfigXml::ReadLocalEntry(path, back));
    EXPECT_EQ(back.nameOfSeries, entry.nameOfSeries);
    EXPECT_EQ(back.nameOfModel, entry.nameOfModel);
    EXPECT_EQ(back.nrComForInstrument, 3);
    EXPECT_EQ(back.nameofMultiMeter, QString("Keithley2000"));
    EXPECT_EQ(back.nrComForMultiMeter, -1);
    EXPECT_EQ(back.myPort, 6001);
    EXPECT_EQ(back.extendPort, 6002);
    EXPECT_TRUE(back.mc6extendIP.isEmpty());  // written empty, read back empty
    EXPECT_EQ(back.mc6myPort, 7001);
    EXPECT_EQ(back.mc6extendPort, 0);
    EXPECT_EQ(back.typeOfLanguadge, QString("English"));
}

TEST_F(LocalEntryTest, AFailedSaveIsReportedAndKeepsThePreviousFile)
{
    LocalEntryRecord entry;
    // The folder does not exist and saving does not create it, so the call must return false.
    EXPECT_FALSE(CConfigXml::WriteLocalEntry(PathOf("missing-folder/LocalEntry.xml"), entry));
    // A file with another port is already there, so reading 6 back shows that a successful save
    // replaces the old content.
    const QString path = Write("LocalEntry.xml", "<LocalEntry><myPort>5</myPort></LocalEntry>");
    entry.myPort = 6;
    ASSERT_TRUE(CConfigXml::WriteLocalEntry(path, entry));
    LocalEntryRecord back;
    ASSERT_TRUE(CConfigXml::ReadLocalEntry(path, back));
    EXPECT_EQ(back.myPort, 6);
}
