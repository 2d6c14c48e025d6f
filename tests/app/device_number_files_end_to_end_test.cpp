// A parameter file carries one unit's number, type and firmware; opened on another unit, none of
// them reaches it unless the technician ticks the number, and the status says the pages hold a
// file not yet downloaded. A default file never fills them. The real main window against the
// simulated units of four lines, in "User" (the number locked) and "Factory".
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/HeskDevice.h"
#include "devsim/OstraDevice.h"
#include "devsim/Simulator.h"
#include "devsim/SorrelDevice.h"
#include "devsim/YelvanDevice.h"
#include "framework/ConfigPageBase.h"
#include "framework/LangString.h"
#include "lines/sorrel/SorrelRegisters.h"
#include "platform/Files.h"
#include "platform/Sleep.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

namespace number_files {

// Answers file dialogs with one fixed path for as long as it lives. The destructor puts back the
// handler that was there before, so copying is deleted: a second copy would restore the handler a
// second time.
class AnswerPath
{
public:
    // Setting the new handler returns the old one, so one initialiser both installs and remembers.
    // The lambda holds its own copy of the path, because it is called long after the argument is
    // gone.
    explicit AnswerPath(const QString& path)
        : m_Previous(SetFileDialogHandler([path](QWidget*, const FileDialogRequest&) { return path; }))
    {
    }
    ~AnswerPath() { SetFileDialogHandler(m_Previous); }
    AnswerPath(const AnswerPath&) = delete;
    AnswerPath& operator=(const AnswerPath&) = delete;

private:
    FileDialogHandler m_Previous;
};

// Where a line's simulated unit keeps its number.
struct NumberLine
{
    // The trailing space in the values is part of the name the model is selected by, so keep it.
    const char* model;
    std::function<std::unique_ptr<devsim::Simulator>(const QString& ports)> make;
    std::function<std::int64_t(devsim::RegisterMemory&)> number;
    std::function<void(devsim::RegisterMemory&, std::int64_t)> setNumber;
    // Casts down without a check, so pass it only a simulator that came from the same line's make.
    std::function<devsim::RegisterMemory&(devsim::Simulator&)> memory;
};

// For lines that keep the number in two 16-bit words, the low one at 274 and the high one at 276.
// Reading widens the high word to 64 bits before multiplying, since 65535 * 65536 does not fit a
// 32-bit int.
template <class Device>
NumberLine WordLine(const char* model)
{
    return {model,
            [](const QString& ports) { return std::make_unique<Device>(ports, kCom); },
            [](devsim::RegisterMemory& m) { return std::int64_t(m.U16(276)) * 65536 + m.U16(274); },
            [](devsim::RegisterMemory& m, std::int64_t n) {
                // 1234567 splits into 54919 here and 18 in the next word, as 18 * 65536 + 54919 =
                // 1234567.
                m.SetU16(274, std::uint16_t(n % 65536));
                m.SetU16(276, std::uint16_t(n / 65536));
            },
            [](devsim::Simulator& d) -> devsim::RegisterMemory& { return static_cast<Device&>(d).Memory(); }};
}

// This line keeps the number in one signed 32-bit register. Reading goes through an unsigned type
// so that a number of 2147483648 or more comes back positive instead of negative.
NumberLine SorrelLine()
{
    return {"Sorrel-3 ",
            [](const QString& ports) { return std::make_unique<devsim::SorrelDevice>(ports, kCom); },
            [](devsim::RegisterMemory& m) { return std::int64_t(std::uint32_t(m.I32(sorrel::kDevId))); },
            [](devsim::RegisterMemory& m, std::int64_t n) { m.SetI32(sorrel::kDevId, std::int32_t(n)); },
            [](devsim::Simulator& d) -> devsim::RegisterMemory& { return static_cast<devsim::SorrelDevice&>(d).Memory(); }};
}

// Any name not matched here gets the Sorrel line, so a new line needs its own branch before the
// last return as well as its name in the suite's values.
NumberLine LineNamed(const std::string& name)
{
    if (name == "Yelvan") {
        NumberLine line = WordLine<devsim::YelvanDevice>("Yelvan-R ");
        // The "User" release frames the requests with the line's own codes.
        line.make = [](const QString& ports) {
            // Only make is replaced; number, setNumber and memory stay those of WordLine. The
            // device is held by its own type until the codes are set, then handed over as the base
            // type.
            auto device = std::make_unique<devsim::YelvanDevice>(ports, kCom);
            device->SetAuthorisation(195, 60, false);
            return std::unique_ptr<devsim::Simulator>(std::move(device));
        };
        return line;
    }
    if (name == "Hesk")
        return WordLine<devsim::HeskDevice>("Hesk-VI ");
    if (name == "Ostra")
        return WordLine<devsim::OstraDevice>("Ostra-R ");
    return SorrelLine();
}

// Brings the shell up to a started model on kCom; both tests create the simulated unit first. A
// failed ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// as well. One box with text 3850 is accepted and cleared; anything else fails the count below.
void StartOn(ShellFixture& shell, const char* model)
{
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectModelByName(shell, QString::fromUtf8(model)));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    // A line without a read-back page says so outside "User".
    if (shell.boxes.Count() == 1 && shell.boxes.Last().text == LoadLangString(3850))
        shell.boxes.Clear();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
}

// Called before the upload so that the tests do not depend on which boxes start out ticked.
void TickEverything(ConfigDlg& tab)
{
    for (CMyDlgVP* page : tab.ShownPages())
        page->SelectAll(true);
}

// The result is null when the tab has no such parameter: the tests insist on DevID, but skip
// DevType and DevFirmVer where a line lacks them.
CConfigObjProcess* Item(ConfigDlg& tab, const char* key)
{
    return tab.FindParameter(QString::fromLatin1(key));
}

// The parameter is the line name, then the release; the test body and the suite's name generator
// both rely on that order.
class NumberByFile : public ::testing::TestWithParam<std::tuple<std::string, std::string>>
{
};

// The file was saved from a unit numbered 7654321; the unit now on the line is 1234567.
TEST_P(NumberByFile, OpenThenDownloadKeepsTheUnitsOwnNumber)
{
    const auto& [lineName, release] = GetParam();
    const NumberLine line = LineNamed(lineName);
    SetSleepScale(0);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("unit.xml"));
    // Declared before the shell, so it is destroyed after it. The same path answers both the save
    // and the later open.
    AnswerPath answer(path);

    ShellFixture shell(QString::fromStdString(release));
    const std::unique_ptr<devsim::Simulator> device = line.make(shell.installation.PortsFolder());
    devsim::RegisterMemory& m = line.memory(*device);
    // Set before the upload, so the saved file comes from a unit holding 7654321.
    line.setNumber(m, 7654321);
    ASSERT_NO_FATAL_FAILURE(StartOn(shell, line.model));
    ConfigDlg& tab = shell.Dlg().Config();
    TickEverything(tab);
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    tab.OnBnClickedSave();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3108)) << shell.boxes.Last().text.toStdString();

    // Changing the registers under the running simulator stands in for swapping units. Nothing is
    // uploaded again, so the file is opened over pages last filled from the first unit.
    line.setNumber(m, 1234567);
    CConfigObjProcess* number = Item(tab, "DevID");
    ASSERT_NE(number, nullptr);
    const QString shownNumber = number->GetControlText();
    tab.OnBnClickedOpen();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(9953).arg(QDir::toNativeSeparators(path)));
    EXPECT_FALSE(number->IsChecked());
    // Locked, the number is the one the device showed, not the file's.
    if (number->m_ReadOnly) {
        EXPECT_EQ(number->GetControlText(), shownNumber);
    }
    for (const char* key : {"DevType", "DevFirmVer"}) {
        if (CConfigObjProcess* item = Item(tab, key)) {
            EXPECT_FALSE(item->IsChecked()) << key;
        }
    }

    // The number is unticked here, so this download must leave the registers alone: in the
    // two-word lines, still 54919 and 18.
    tab.OnBnClickedDownload();
    ASSERT_TRUE(tab.StatusLine()->text().startsWith(LoadLangString(3106)))
        << tab.StatusLine()->text().toStdString() << " / " << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(line.number(m), 1234567);

    // Ticked by the technician, it is copied (where the release lets it be typed at all).
    if (!number->m_ReadOnly) {
        // Ticks this one box instead of the whole page, so the number's tick is the only
        // difference from the download before.
        number->m_pSelectBox->setChecked(true);
        tab.OnBnClickedDownload();
        ASSERT_TRUE(tab.StatusLine()->text().startsWith(LoadLangString(3106))) << shell.boxes.Last().text.toStdString();
        // Any value other than 1234567 shows that the tick let the number through.
        EXPECT_NE(line.number(m), 1234567);
    }
    SetSleepScale(1);
}

// Four lines by two releases give eight tests, named like Yelvan_User. GoogleTest accepts only
// letters, digits and underscores in these names, so the values must keep to them.
INSTANTIATE_TEST_SUITE_P(Lines, NumberByFile,
                         ::testing::Combine(::testing::Values("Yelvan", "Sorrel", "Hesk", "Ostra"),
                                            ::testing::Values("User", "Factory")),
                         [](const ::testing::TestParamInfo<std::tuple<std::string, std::string>>& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param);
                         });

// Ostra's defaults fill the set-up, never the unit's type, firmware or number.
TEST(OstraDefaultsFile, LeaveTheDeviceInformationAsTheUnitHolds)
{
    SetSleepScale(0);
    ShellFixture shell(QStringLiteral("User"));
    // The default files are put in the installation before the shell starts, and a missing sample
    // stops the test here.
    for (const char* file : {"RTDConfig.xml", "RConfig.xml", "TCConfig.xml", "mVConfig.xml", "UniversalConfig.xml"})
        ASSERT_TRUE(shell.installation.CopySample(QStringLiteral("ConfigFile/ConfigXML/DefalutParameter/") + QLatin1String(file)));
    devsim::OstraDevice device(shell.installation.PortsFolder(), kCom);
    devsim::RegisterMemory& m = device.Memory();
    m.SetU16(274, 1234567 % 65536);
    m.SetU16(276, 1234567 / 65536);
    m.SetU16(12, 123);  // firmware 1.23
    ASSERT_NO_FATAL_FAILURE(StartOn(shell, "Ostra-R "));
    ConfigDlg& tab = shell.Dlg().Config();
    TickEverything(tab);
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    CConfigObjProcess* firmware = Item(tab, "DevFirmVer");
    CConfigObjProcess* number = Item(tab, "DevID");
    ASSERT_NE(firmware, nullptr);
    ASSERT_NE(number, nullptr);
    // Fixes the starting point: the page shows the unit's own firmware before the defaults are
    // loaded, so the same text afterwards means they left it alone.
    ASSERT_EQ(firmware->GetControlText(), "1.23");

    tab.OnBnClickedDefaults();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(firmware->GetControlText(), "1.23");
    EXPECT_EQ(number->GetControlText(), "1234567");
    EXPECT_FALSE(number->IsChecked());
    tab.OnBnClickedDownload();
    ASSERT_TRUE(tab.StatusLine()->text().startsWith(LoadLangString(3106)))
        << tab.StatusLine()->text().toStdString() << " / " << shell.boxes.Last().text.toStdString();
    // Checks the unit's registers and not just the page: 18 * 65536 + 54919 must still be there
    // after the defaults were downloaded.
    EXPECT_EQ(std::int64_t(m.U16(276)) * 65536 + m.U16(274), 1234567);
    SetSleepScale(1);
}

}  // namespace number_files
