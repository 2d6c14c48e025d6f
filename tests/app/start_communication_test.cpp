// Start of communication against simulated devices on a pseudo-terminal linked as COM7:
// identification of every line's check, the rebuild, the last choices and the title, and
// the failures.
#include "ShellFixture.h"

#include "comm/CommStrings.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "devsim/Devices.h"
#include "devsim/LineIdentity.h"
#include "framework/LangString.h"
#include "platform/BusyGuard.h"
#include "platform/NestedLoop.h"
#include "platform/SerialDevice.h"
#include "support/CookedTerminal.h"
#include "support/LineHolder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Relative to the installation folder. The test removes this file before the start and reads it
// back afterwards.
const QString kStartLocalEntry = QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml");

// Chooses the simulator class in MakeDevice. PrepareDevice casts by the same value, so both must
// be given the same one for a device.
enum class Framing { Regular, Register, Modbus };

// One start to try: the key and chip find the model in the catalogue, the framing picks the
// simulator, and the release decides which tabs and pages are expected.
struct LineCase
{
    const char* feature;
    const char* chip;  // for the Ostra line: the chip of the version to take
    Framing framing;
    const char* release;
};

// The first version of the model the fixture selected.
const ModelRecord& SelectedModel()
{
    // The whole model record is returned, by reference into g_SeriesList; callers pick the version
    // themselves. A selection must exist, because an index of -1 would become a huge std::size_t
    // and operator[] does not check it.
    return g_SeriesList[std::size_t(g_Selection.seriesIndex)]
        .models[std::size_t(g_Selection.modelIndex)];
}

// The caller owns the device. It can be made before a model is selected, because whatever depends
// on the version is left to PrepareDevice.
std::unique_ptr<devsim::Simulator> MakeDevice(const ShellFixture& shell, Framing framing)
{
    const QString ports = shell.installation.PortsFolder();
    switch (framing) {
    case Framing::Regular:
        return std::make_unique<devsim::RegularDevice>(ports, kCom);
    case Framing::Register: {
        auto device = std::make_unique<devsim::RegisterDevice>(ports, kCom);
        // Independent of the version, so it is set up here for each register device.
        devsim::AnswerStoreProbe(*device);
        return device;
    }
    case Framing::Modbus:
        return std::make_unique<devsim::ModbusDevice>(ports, kCom);
    }
    // Reached only by a value outside the three enumerators.
    return nullptr;
}

// Gives the device what the version's identification expects of it.
void PrepareDevice(devsim::Simulator& device, Framing framing, const ModelVersionRecord& version)
{
    if (framing == Framing::Register) {
        // In the user release the requests carry the version's authorisation codes.
        const ModelVersionRecord saved = g_Selection.version;
        // RegisterFrameDelimiters takes no version argument and works from g_Selection, so the
        // version is swapped in for the call. It is put back afterwards, leaving the start to find
        // the selection as the model list made it.
        g_Selection.version = version;
        std::uint8_t start = 0, end = 0;
        RegisterFrameDelimiters(start, end);
        g_Selection.version = saved;
        // The cast is unchecked and relies on MakeDevice having built a RegisterDevice for this
        // framing.
        static_cast<devsim::RegisterDevice&>(device).SetAuthorisation(start, end, false);
    }
    if (framing == Framing::Regular) {
        const QString& layout = version.SOstraQarv.numOfCH;
        // The layout text becomes a number: "1In2Out" gives 12, "2In2Out" gives 22, and a version
        // with another layout, or none, gives 0.
        const std::uint16_t code = layout == "1In2Out" ? 12 : layout == "2In2Out" ? 22 : 0;
        devsim::SetChannelType(static_cast<devsim::RegularDevice&>(device), code);
    }
}

}  // namespace

// Only carries the parameter. The shell is built inside the test body because its release comes
// from the LineCase.
class StartEveryLine : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(StartEveryLine, IdentifiesTheDeviceAndUnlocksTheTabs)
{
    const LineCase& line = GetParam();
    const QString release = QString::fromLatin1(line.release);
    ShellFixture shell(release);
    // The device is there before the port scan.
    auto device = MakeDevice(shell, line.framing);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QString::fromLatin1(line.feature),
                                           QString::fromLatin1(line.chip)))
        << line.feature;
    // A copy, so that the comparisons after the start use the record as it was before. The version
    // reference points into this copy and not into the catalogue.
    const ModelRecord model = SelectedModel();
    const ModelVersionRecord& version = model.versions.front();
    // Has to come after the model selection, which supplies the version, and before the start,
    // which questions the device.
    PrepareDevice(*device, line.framing, version);
    ASSERT_TRUE(shell.SelectPort(kCom));

    // With the old file gone, the record read back below must have been written by this start.
    QFile::remove(shell.installation.Path(kStartLocalEntry));
    shell.Dlg().ModelSelect().OnBnClickedStart();

    // The streamed text is evaluated only when the check fails, so Last() is not asked for a box
    // when there is none.
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(g_Selection.version.typeFeature, version.typeFeature);
    EXPECT_EQ(g_Selection.comPort, kCom);
    EXPECT_EQ(g_CurrentPort, kCom);
    EXPECT_FALSE(shell.Dlg().TabCtrl().m_TabLock);
    const bool factory = release != QLatin1String("User");
    // The index of the tab control depends on the release, 2 in the factory release and 1 in the
    // user release, while g_CurrentTab is 0 in both.
    EXPECT_EQ(shell.Dlg().TabCtrl().currentIndex(), factory ? 2 : 1);
    EXPECT_EQ(g_CurrentTab, 0);
    EXPECT_EQ(shell.Dlg().windowTitle(), g_FrameInfo.Title + QStringLiteral(" : ") + model.modelName);
    // isVisibleTo() tells whether the page would show if the dialog did, so the check does not
    // need the dialog on screen.
    EXPECT_TRUE(shell.Dlg().Config().isVisibleTo(&shell.Dlg()));
    EXPECT_FALSE(shell.Dlg().ModelSelect().isVisibleTo(&shell.Dlg()));
    EXPECT_TRUE(shell.Dlg().ModelSelect().StartButton()->isEnabled());
    EXPECT_EQ(shell.Dlg().AutoSet().MultimeterPage().IsCreated(), factory);

    LocalEntryRecord written;
    ASSERT_TRUE(CConfigXml::ReadLocalEntry(shell.installation.Path(kStartLocalEntry), written));
    EXPECT_EQ(written.nrComForInstrument, kCom);
    EXPECT_EQ(written.nameOfModel, model.modelName);
    EXPECT_EQ(written.nameOfSeries, g_Selection.seriesName);
    // Also a line without an identity check gets its flow.
    EXPECT_EQ(g_CurrentFlow.name, g_Selection.version.autoSetFlow);
    // A version that names a flow must get steps, and one that names none must get an empty flow.
    EXPECT_EQ(g_CurrentFlow.steps.empty(), g_Selection.version.autoSetFlow.isEmpty());
}

// One Ostra chip and the Brennik line run in both releases, to cover both tab layouts. The keys
// are looked up as text, so their spelling has to stay as it is, "Fearture_" included.
INSTANTIATE_TEST_SUITE_P(
    Lines, StartEveryLine,
    ::testing::Values(LineCase{"Feature_Ostra_Qarv", "C8051F350", Framing::Regular, "User"},
                      LineCase{"Feature_Ostra_Qarv", "Aducm361", Framing::Regular, "User"},
                      LineCase{"Feature_Ostra_Qarv", "Aducm361", Framing::Regular, "Factory"},
                      LineCase{"Feature_Rundel_Qarv", "", Framing::Regular, "User"},
                      LineCase{"Feature_Nabbit", "", Framing::Regular, "User"},
                      LineCase{"Feature_Lumbo", "", Framing::Regular, "User"},
                      LineCase{"Feature_Hesk", "", Framing::Regular, "User"},
                      LineCase{"Feature_Brennik", "", Framing::Register, "User"},
                      LineCase{"Feature_Brennik", "", Framing::Register, "Factory"},
                      LineCase{"Feature_Nimbo", "", Framing::Register, "User"},
                      LineCase{"Fearture_Wend", "", Framing::Register, "User"},
                      LineCase{"Fearture_Yelvan", "", Framing::Register, "User"},
                      LineCase{"", "", Framing::Modbus, "User"}),
    [](const ::testing::TestParamInfo<LineCase>& info) {
        // googletest accepts only letters, digits and underscores here, and names must be unique.
        // The release is therefore part of the name: Feature_Ostra_Qarv_Aducm361 occurs twice and
        // differs only by _User and _Factory.
        std::string name = info.param.feature[0] ? info.param.feature : "NoCheck";
        name += std::string("_") + info.param.chip + "_" + info.param.release;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// A terminal someone works in, linked as a COM name: the program's start-up scan lists it and
// leaves it as it found it, settings and a line typed ahead, through its close as well.
TEST(PortScan, AStartAndCloseLeaveATerminalOnAComNameAsTheyFoundIt)
{
    ShellFixture shell(QStringLiteral("User"));
    PseudoTerminal line;
    ASSERT_TRUE(line.LinkAsCom(kCom, shell.installation.PortsFolder()));
    CookedTerminal terminal(line);
    ASSERT_TRUE(terminal.IsOpen());
    const termios before = terminal.Settings();
    // Typed before the start, so the line already waits in the terminal's input when the scan
    // comes by. A flush of the port would lose it.
    ASSERT_TRUE(terminal.TypeAhead("typed ahead\n"));
    ASSERT_TRUE(shell.Start());
    shell.Dlg().show();
    ASSERT_TRUE(SelectModelByName(shell, QStringLiteral("Ostra-R")));
    EXPECT_TRUE(shell.SelectPort(kCom)) << "listed";
    // Settings are compared twice, here after the scan and again after the close, which shows
    // which of the two changed them.
    EXPECT_TRUE(SameSettings(before, terminal.Settings()));
    shell.Dlg().close();
    EXPECT_TRUE(SameSettings(before, terminal.Settings()));
    // Read last, so the one check covers the scan and the close together.
    EXPECT_EQ(terminal.Waiting(), QByteArray("typed ahead\n"));
}

namespace {

// Reads the speed without setting it. O_NOCTTY keeps the line from becoming the controlling
// terminal and O_NONBLOCK keeps open() from waiting for a carrier. If the open fails, the zeroed
// termios yields speed 0, which cannot pass for B115200.
speed_t StartLineSpeed(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    if (fd >= 0) {
        ::tcgetattr(fd, &tio);
        ::close(fd);
    }
    return cfgetospeed(&tio);
}

}  // namespace

// A device whose line another program also has open (a simulator run on its own does): the
// scan lists the line as in use, without opening it, and a start on it opens it as any other.
TEST(PortScan, ALineAnotherProgramHasIsListedAsInUseAndStarts)
{
    ShellFixture shell(QStringLiteral("User"));
    auto device = MakeDevice(shell, Framing::Regular);
    // The other holder must have the line before shell.Start(), because the scan decides there how
    // to list it. Its 115200 is the mark that shows later whether the speed was touched.
    LineHolder other(device->SlavePath(), B115200);
    ASSERT_TRUE(other.IsHolding());
    ASSERT_TRUE(shell.Start());
    shell.Dlg().show();
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Ostra_Qarv"), QStringLiteral("C8051F350")));
    PrepareDevice(*device, Framing::Regular, SelectedModel().versions.front());
    QComboBox* ports = shell.Dlg().ModelSelect().PortList();
    // The port name is put into the translated text, so the expected entry follows the language in
    // use.
    const QString entry = LoadLangString(IDS_PORT_IN_USE).arg(QStringLiteral("COM%1").arg(kCom));
    ASSERT_GE(ports->findText(entry), 0) << "listed as in use";
    EXPECT_EQ(device->RequestCount(), 0);
    EXPECT_EQ(StartLineSpeed(device->SlavePath()), B115200) << "not re-timed";

    // The list holds the "in use" wording, so the plain name is typed instead; the start has to
    // find the port from that.
    RetypeCombo(ports, QStringLiteral("COM%1").arg(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(g_CurrentPort, kCom);
    EXPECT_TRUE(g_PortOpened);
    EXPECT_FALSE(shell.Dlg().TabCtrl().m_TabLock);
}
