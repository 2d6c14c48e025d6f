// The Jask lines through the real main window: start communication with a simulated device
// (no identity check), upload, change a value, download, and find it saved in the device.
#include "AutomationFixture.h"
#include "ShellFixture.h"

#include "automation/StepCodes.h"

#include "config/ConfigGlobals.h"
#include "devsim/JaskDevice.h"
#include "framework/LangString.h"
#include "lines/jask/ConfigJaskPruvoDlgs.h"
#include "lines/jask/ConfigJaskZindelDlgs.h"
#include "lines/jask/JaskRegisters.h"
#include "config/ConfigXml.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Sleep.h"
#include "support/ChannelRepeats.h"
#include "support/StopWhen.h"

#include <algorithm>
#include <map>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {


// Selects the model whose English name starts with prefix.
bool SelectModel(ShellFixture& shell, const QString& prefix)
{
    // The first match in list order wins. The callers end their prefix with a space, so a longer
    // model name that merely begins with the same letters does not match.
    for (std::size_t s = 0; s < g_SeriesList.size(); ++s) {
        for (std::size_t m = 0; m < g_SeriesList[s].models.size(); ++m) {
            if (!g_SeriesList[s].models[m].modelNameEng.startsWith(prefix))
                continue;
            // The series row comes first because m counts within the models of series s. The same
            // row under another series would be a different model.
            shell.Dlg().ModelSelect().SeriesList()->setCurrentRow(int(s));
            shell.Dlg().ModelSelect().ModelList()->setCurrentRow(int(m));
            // Setting the rows is not enough: the selection that the rest of the program reads
            // must have followed them.
            return g_Selection.seriesIndex == int(s) && g_Selection.modelIndex == int(m);
        }
    }
    return false;
}

// Runs the tests with waits cut to a hundredth. The scale is global, so TearDown() puts it back,
// which GoogleTest does even when a test body stops at a failed ASSERT.
class JaskEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override { SetSleepScale(0.01); }
    void TearDown() override { SetSleepScale(1); }

    // Brings the program to the point where the Config tab can be used. The tests create their
    // simulated device on kCom first, so it is there when Start is clicked. The return type is
    // void because the ASSERT macros need it.
    void StartOn(ShellFixture& shell, const char* model)
    {
        ASSERT_TRUE(shell.Start());
        ASSERT_TRUE(SelectModel(shell, QString::fromLatin1(model)));
        ASSERT_TRUE(shell.SelectPort(kCom));
        shell.Dlg().ModelSelect().OnBnClickedStart();
        ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
        ASSERT_EQ(g_CurrentPort, kCom);
    }
};

}  // namespace

TEST_F(JaskEndToEnd, PruvoVorlantUploadChangeTheAlarmAndDownload)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::JaskDevice device(shell.installation.PortsFolder(), kCom, devsim::JaskDevice::Model::PruvoVorlant);
    StartOn(shell, "Jask-Pruvo-V ");
    ConfigDlg& tab = shell.Dlg().Config();
    ASSERT_EQ(tab.ShownPages().size(), 3u);
    auto* input = FindShownPage<CfgJaskPruvoInputInfo>(tab);
    ASSERT_NE(input, nullptr);

    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(input->m_AlarmUpper.m_pEdit->text(), "85.0");

    input->m_AlarmUpper.m_pEdit->setText(QStringLiteral("95.5"));
    device.ResetLog();
    tab.OnBnClickedDownload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shell.boxes.Count(), 0u);
    // The register holds tenths, so 95.5 must arrive as 955. StoredHolding() gives the value the
    // device has saved, as opposed to Holding(), its live value.
    EXPECT_EQ(device.StoredHolding(11), 955);
    EXPECT_EQ(device.Saves(), 1);
    // Guards the next line, since back() on an empty vector is undefined.
    ASSERT_FALSE(device.WrittenRegisters().empty());
    // The save has to come after the values, because this model stores only what it holds when the
    // save arrives.
    EXPECT_EQ(device.WrittenRegisters().back(), 513);
}

// What a technician types into the focused wiring combo never reaches the device: the combo
// takes no typing, and a text put in by other means is refused before the first byte.
TEST_F(JaskEndToEnd, PruvoWiringTakesNoTypingAndNoStrangeText)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::JaskDevice device(shell.installation.PortsFolder(), kCom, devsim::JaskDevice::Model::PruvoVorlant);
    // Set before the upload, so the combo has a known entry to keep: 3 is shown as "3-Wiring".
    device.SetHolding(18, 3);
    StartOn(shell, "Jask-Pruvo-V ");
    ConfigDlg& tab = shell.Dlg().Config();
    auto* input = FindShownPage<CfgJaskPruvoInputInfo>(tab);
    ASSERT_NE(input, nullptr);
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    QComboBox* wiring = input->m_Wiring.m_pCombo;
    ASSERT_EQ(wiring->currentText(), "3-Wiring");

    shell.Dlg().show();
    shell.Dlg().activateWindow();
    // Keyboard focus exists only in an active window. The tab and the page are brought to the
    // front below for the same reason: a hidden combo could not become the focus widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell.Dlg()));
    const std::vector<QWidget*>& tabs = shell.Dlg().TabCtrl().m_Pages;
    const auto configTab = std::find(tabs.begin(), tabs.end(), &tab);
    ASSERT_NE(configTab, tabs.end());
    shell.Dlg().SelectTab(int(configTab - tabs.begin()));
    tab.ShowOnlyPage(input);
    wiring->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), wiring);
    QTest::keyClicks(QApplication::focusWidget(), "xyz");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    // Input methods deliver finished text as a commit event and not as key presses, so blocking
    // keys alone would not stop it. The event goes to the focus object, as it would from the
    // platform.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("xyz"));
    QApplication::sendEvent(QGuiApplication::focusObject(), &commit);
    EXPECT_EQ(wiring->currentText(), "3-Wiring");

    // setEditText() changes the text of an editable combo directly and so gets past the block on
    // typing. It brings about the state that the download itself has to refuse.
    wiring->setEditText(QStringLiteral("xyz"));  // a paste
    device.ResetLog();
    shell.boxes.Clear();
    tab.OnBnClickedDownload();
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(3187));
    EXPECT_NE(tab.StatusLine()->text(), LoadLangString(3106));
    // The log was cleared just before the download, so an empty list means the refusal came before
    // any write, not after one that was undone.
    EXPECT_TRUE(device.WrittenRegisters().empty());
    EXPECT_EQ(device.StoredHolding(18), 3);
}

TEST_F(JaskEndToEnd, ZindelUploadChangeTheTypeAndDownload)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::JaskDevice device(shell.installation.PortsFolder(), kCom, devsim::JaskDevice::Model::Zindel);
    StartOn(shell, "Jask-Zindel ");
    ConfigDlg& tab = shell.Dlg().Config();
    ASSERT_EQ(tab.ShownPages().size(), 2u);
    auto* input = FindShownPage<CfgJaskZindelInputInfoDlg>(tab);
    ASSERT_NE(input, nullptr);

    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(input->m_InputUpper.m_pEdit->text(), "10.0");

    // The entry is looked up by its text, so the test does not depend on its place in the list.
    // findText() returns -1 when there is none, hence the check.
    const int fourTo20 = input->m_InputType.m_pCombo->findText(QStringLiteral("4-20 mA"));
    ASSERT_GE(fourTo20, 0);
    input->m_InputType.m_pCombo->setCurrentIndex(fourTo20);
    // Setting the index from code does not send activated(), so it is sent by hand. The limits are
    // entered after it, once the new type is in place.
    emit input->m_InputType.m_pCombo->activated(fourTo20);
    input->m_InputUpper.m_pEdit->setText(QStringLiteral("20"));
    input->m_InputLower.m_pEdit->setText(QStringLiteral("4"));
    ChannelRepeats repeats;
    device.ResetLog();
    tab.OnBnClickedDownload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    // Register 20 takes the code of the type, while the limits go out in tenths: 20 becomes 200 in
    // register 22 and 4 becomes 40 in register 21.
    EXPECT_EQ(device.StoredHolding(20), 4);
    EXPECT_EQ(device.StoredHolding(22), 200);
    EXPECT_EQ(device.StoredHolding(21), 40);
    // The order counts as well as the values: type, upper limit, lower limit, register 23, and 512
    // at the end. The repeats recorded during the download are passed along so that a frame sent
    // again is not taken for a wrong step.
    EXPECT_TRUE(SameSteps(device.WrittenRegisters(), {20, 22, 21, 23, 512},
                          repeats.Steps<std::uint16_t>(ModbusWrittenRegisterOfFrame)));
}

TEST_F(JaskEndToEnd, PruvoFileSavedInChineseOpensAndDownloadsInEnglish)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::JaskDevice device(shell.installation.PortsFolder(), kCom, devsim::JaskDevice::Model::PruvoVorlant);
    // The file dialog handler holds a reference to this string, so assigning it decides what the
    // next save or open dialog answers. It is declared before the answers object and therefore
    // outlives it.
    QString nextFile;
    // Replaces the file dialogs for the length of the test. The destructor puts the earlier
    // handler back, also when a failed ASSERT leaves the test early.
    struct DialogAnswers
    {
        explicit DialogAnswers(const QString& file)
            : previous(SetFileDialogHandler([&file](QWidget*, const FileDialogRequest&) { return file; }))
        {
        }
        ~DialogAnswers() { SetFileDialogHandler(previous); }
        FileDialogHandler previous;
    } answers(nextFile);
    StartOn(shell, "Jask-Pruvo-V ");
    ASSERT_EQ(g_LocalEntry.typeOfLanguadge, QStringLiteral("Chinese"));
    const QString chineseName = g_Selection.modelName;
    // A pointer, not a reference, because the tab and its page are fetched again after the
    // language change and second start.
    ConfigDlg* tab = &shell.Dlg().Config();
    tab->OnBnClickedUpload();
    ASSERT_EQ(tab->StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    auto* output = FindShownPage<CfgJaskPruvoOutptInfo>(*tab);
    ASSERT_NE(output, nullptr);
    output->m_RelayMode.m_pCombo->setCurrentIndex(1);
    output->m_AlarmMode.m_pCombo->setCurrentIndex(1);
    nextFile = shell.installation.Path(QStringLiteral("pruvo.xml"));
    tab->OnBnClickedSave();
    ASSERT_EQ(tab->StatusLine()->text(), LoadLangString(3108)) << shell.boxes.Last().text.toStdString();
    // The file is read back without the window to show that it holds the Chinese model name and
    // list texts, not list positions. That is what makes opening it in English a real test.
    ParamFileRecord saved;
    ASSERT_TRUE(CConfigXml::LoadParamFile(nextFile, saved));
    EXPECT_EQ(saved.modelName, chineseName);
    // A missing key gives an empty QString, which then fails the comparison with the expected
    // text.
    auto savedValue = [&](const char* key) {
        for (const ParamPair& pair : saved.params)
            if (pair.key == QLatin1String(key))
                return pair.value;
        return QString();
    };
    EXPECT_EQ(savedValue("RelayMode"), QString::fromUtf8("分开"));
    EXPECT_EQ(savedValue("AlarmMode"), QString::fromUtf8("欠温报警"));

    shell.Dlg().ModelSelect().OnBnClickedLanguage();
    ASSERT_EQ(g_LocalEntry.typeOfLanguadge, QStringLiteral("English"));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    // The same model now has another name, so comparing the name in the file with the current one
    // would not be enough to accept it.
    ASSERT_NE(g_Selection.modelName, chineseName);
    tab = &shell.Dlg().Config();
    output = FindShownPage<CfgJaskPruvoOutptInfo>(*tab);
    ASSERT_NE(output, nullptr);
    // The Chinese session saved only to a file, so the device still holds its old values. The
    // combo shows "Simultaneous" here, which makes the change brought by the file visible.
    tab->OnBnClickedUpload();
    ASSERT_EQ(tab->StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(output->m_RelayMode.m_pCombo->currentText(), QStringLiteral("Simultaneous"));

    // The Chinese file is this model's, and its list texts are the English entries at their
    // places.
    tab->OnBnClickedOpen();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(output->m_RelayMode.m_pCombo->currentText(), QStringLiteral("Separated"));
    EXPECT_EQ(output->m_AlarmMode.m_pCombo->currentText(), QStringLiteral("Under T Alarm"));
    device.ResetLog();
    tab->OnBnClickedDownload();
    ASSERT_EQ(tab->StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shell.boxes.Count(), 0u);
    // Both combos stand at index 1, yet the stored values are 2 and 1. The register value belongs
    // to the list in question and cannot be taken to equal the index.
    EXPECT_EQ(device.StoredHolding(17), 2);
    EXPECT_EQ(device.StoredHolding(15), 1);

    // A list text of neither language: the file applies nothing.
    QByteArray text;
    {
        QFile file(nextFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        text = file.readAll();
    }
    // The file is in the ANSI code page, so the search bytes must be converted the same way.
    // Without this check, a text that is not found would leave the file unchanged and replace()
    // would not tell.
    ASSERT_TRUE(text.contains(ToAnsi(QString::fromUtf8("分开")).c_str()));
    text.replace(ToAnsi(QString::fromUtf8("分开")).c_str(), "Apart");
    // The alarm text is changed too, though the box expected below names only "Apart". This shows
    // that one bad entry also holds back the others.
    text.replace(ToAnsi(QString::fromUtf8("欠温报警")).c_str(), ToAnsi(QString::fromUtf8("窗口报警")).c_str());
    ASSERT_TRUE(shell.installation.WriteFile(QStringLiteral("apart.xml"), text));
    nextFile = shell.installation.Path(QStringLiteral("apart.xml"));
    // Both combos go back to their first entry, away from what the earlier file had set, so a
    // partly applied file would show.
    output->m_RelayMode.m_pCombo->setCurrentIndex(0);
    output->m_AlarmMode.m_pCombo->setCurrentIndex(0);
    tab->OnBnClickedOpen();
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text,
              LoadLangString(9390).arg(QStringLiteral("Apart"), output->m_RelayMode.m_Caption.trimmed()));
    EXPECT_EQ(output->m_RelayMode.m_pCombo->currentText(), QStringLiteral("Simultaneous"));
    EXPECT_EQ(output->m_AlarmMode.m_pCombo->currentText(), QStringLiteral("Over T Alarm"));
}

// ---- The save's answer ----

namespace {

// How the device treats the save command. Done also serves the model that sends no save, since its
// writes are stored anyway.
enum class SaveAnswer { Done, Exception, Silent };

// One case of the table below. The model prefix and the simulated device must belong together, and
// the register must be the one that key has on that model.
struct SaveRow
{
    // Becomes part of the test's name, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char* name;
    const char* model;
    devsim::JaskDevice::Model device;
    const char* key;      // a ticked edit the download writes
    int reg;              // its register, the value in tenths
    SaveAnswer answer;
};

// GoogleTest finds this through the namespace of SaveRow and uses it in its messages. Without it a
// failing case would be printed as raw bytes.
void PrintTo(const SaveRow& row, std::ostream* out)
{
    *out << row.name;
}

// Not derived from JaskEndToEnd, so the test sets the sleep scale and goes through the start steps
// itself.
class JaskSaveAnswers : public ::testing::TestWithParam<SaveRow>
{
};

}  // namespace

// The save the device answers stored the values: done. An exception refuses it: the download
// fails, what it wrote goes back, the status says the device kept its stored values, and a
// step's item is as before. No answer is no refusal: done, with the status saying that only an
// upload after switching off and on confirms it. The Ulmetra Pruvo sends no save and stores
// every write: done. The same by a remote command and by the technician's download.
TEST_P(JaskSaveAnswers, StatusBoxAndImagesSayWhatTheDeviceStored)
{
    const SaveRow& row = GetParam();
    SetSleepScale(0.01);
    AutomationFixture f(QStringLiteral("Factory"));
    devsim::JaskDevice device(f.shell.installation.PortsFolder(), kCom, row.device);
    ASSERT_TRUE(f.shell.Start());
    ASSERT_TRUE(SelectModel(f.shell, QString::fromLatin1(row.model)));
    ASSERT_TRUE(f.shell.SelectPort(kCom));
    f.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    f.EnableRemote();
    ConfigDlg& tab = f.Dlg().Config();
    const auto reg = static_cast<std::uint16_t>(row.reg);
    // Read once, ahead of both passes, so that each starts from and is compared with the same
    // value.
    const std::uint16_t before = device.StoredHolding(reg);
    const bool saves = row.device != devsim::JaskDevice::Model::PruvoUlmetra;
    // The Ulmetra Pruvo also gets the Pruvo save register here. It expects no access to it, and
    // the count below needs a register to look for.
    const int saveReg = row.device == devsim::JaskDevice::Model::Zindel ? jask::kZindelSave : jask::kPruvoSave;
    const QString key = QString::fromLatin1(row.key);

    for (const bool remote : {true, false}) {
        SCOPED_TRACE(remote ? "remote" : "download");
        // The first pass may have left a new value behind. SetHolding() resets the live and the
        // stored value together, so the second pass does not start from the first one's result.
        ASSERT_TRUE(device.SetHolding(reg, before));
        tab.OnBnClickedUpload();
        ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << f.shell.boxes.Last().text.toStdString();
        CConfigObjProcess* item = tab.FindParameter(key);
        ASSERT_NE(item, nullptr);
        const QString shown = item->m_Value;
        // Half a unit lower, so the download has a real change to write: 85.0 is held as 850,
        // becomes 845 and is typed as "84.5". The starting value must be at least 5, or the
        // subtraction would wrap in 16 bits.
        const std::uint16_t value = static_cast<std::uint16_t>(before - 5);
        const QString text = QString::number(value / 10.0, 'f', 1);
        // The fault is tied to function 6 on the save register, so the value itself is still
        // written and only the save goes wrong. It is set after the upload.
        if (row.answer == SaveAnswer::Exception)
            device.InjectFaultAt(6, static_cast<unsigned>(saveReg), devsim::Fault::ModbusException);
        else if (row.answer == SaveAnswer::Silent)
            device.InjectFaultAt(6, static_cast<unsigned>(saveReg), devsim::Fault::Silence);
        device.ResetLog();
        const int savesBefore = device.Saves();
        f.shell.boxes.Clear();
        int code = 0;
        if (remote) {
            // Named strings, because the step is built from their c_str() pointers, which must
            // stay valid during the call.
            const std::string target = key.toStdString();
            const std::string recv = text.toStdString();
            const auto reply = f.Command(StepXml({{"region", "Config"},
                                                  {"actionCommand", "DownloadFromData"},
                                                  {"targetObject", target.c_str()},
                                                  {"valueRecv", recv.c_str()}}));
            ASSERT_TRUE(reply);
            code = ReplyField(*reply, "statusCode").toInt();
        } else {
            // Only this item is left selected, so the technician's download covers the same single
            // value as the remote step.
            tab.SelectOnly(item);
            item->m_pEdit->setText(text);
            tab.OnBnClickedDownload();
        }
        const QString status = tab.StatusLine()->text();
        // One save, carried out only when answered; none without a save command.
        const std::vector<devsim::JaskDevice::Access> log = device.Log();
        // A save refused with an exception still appears in the log, so it counts as one access
        // here. A silent one leaves no entry, and the Ulmetra sends none.
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&](const devsim::JaskDevice::Access& a) { return a.function == 6 && a.reg == saveReg; }),
                  saves && row.answer != SaveAnswer::Silent ? 1 : 0);
        // Counts saves carried out, not received: an exception gives 0 here although the log has
        // its access. The difference is taken because Saves() keeps its earlier count.
        EXPECT_EQ(device.Saves() - savesBefore, saves && row.answer == SaveAnswer::Done ? 1 : 0);
        // Holds for the refused save too: the failure is told in the status line alone.
        EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
        switch (row.answer) {
        case SaveAnswer::Done:
            EXPECT_EQ(status, LoadLangString(3106));
            EXPECT_EQ(device.StoredHolding(reg), value);
            if (remote) {
                EXPECT_EQ(code, STEP_OK_DATA);
            }
            break;
        case SaveAnswer::Exception:
            EXPECT_TRUE(status.startsWith(LoadLangString(3104))) << status.toStdString();
            EXPECT_TRUE(status.contains(LoadLangString(9721))) << status.toStdString();
            // The value was written before the save was refused, so the live register shows
            // whether it was put back. The stored one would be unchanged either way.
            EXPECT_EQ(device.Holding(reg), before) << "what it wrote went back";
            EXPECT_EQ(device.StoredHolding(reg), before);
            if (remote) {
                EXPECT_EQ(code, STEP_DOWNLOAD_FAILED);
                // After a failed step the item must show the uploaded value again, not the one the
                // command brought.
                EXPECT_EQ(item->m_Value, shown);
            }
            break;
        case SaveAnswer::Silent:
            EXPECT_TRUE(status.startsWith(LoadLangString(3106))) << status.toStdString();
            EXPECT_TRUE(status.contains(LoadLangString(9722))) << status.toStdString();
            // Live and stored values differ in this case: with the 850 from above, the device
            // works with 845 but would return to 850 when restarted. That is why the status asks
            // for confirmation.
            EXPECT_EQ(device.Holding(reg), value);
            EXPECT_EQ(device.StoredHolding(reg), before) << "the save never reached it";
            if (remote) {
                EXPECT_EQ(code, STEP_OK_DATA);
            }
            break;
        }
        // The note about an unconfirmed save belongs to silence alone. The exception case checks
        // only parts of its status, so without this line the note could slip in there.
        EXPECT_FALSE(status.contains(LoadLangString(9722)) && row.answer != SaveAnswer::Silent);
        // Otherwise a fault left over from this pass could strike in the next one.
        device.ClearFaults();
    }
    SetSleepScale(1);
}

// The Ulmetra has a single row, as it has no save that could be refused or go unanswered. It also
// keeps the alarm in another register, hence .ulmetra in place of .standard. The lambda at the end
// puts the row's name in the test name.
INSTANTIATE_TEST_SUITE_P(
    Rows, JaskSaveAnswers,
    ::testing::Values(
        SaveRow{"PruvoV_Answered", "Jask-Pruvo-V ", devsim::JaskDevice::Model::PruvoVorlant, "AlarmUpper", jask::kAlarmUpper.standard, SaveAnswer::Done},
        SaveRow{"PruvoV_Exception", "Jask-Pruvo-V ", devsim::JaskDevice::Model::PruvoVorlant, "AlarmUpper", jask::kAlarmUpper.standard, SaveAnswer::Exception},
        SaveRow{"PruvoV_Silent", "Jask-Pruvo-V ", devsim::JaskDevice::Model::PruvoVorlant, "AlarmUpper", jask::kAlarmUpper.standard, SaveAnswer::Silent},
        SaveRow{"PruvoU_NoSave", "Jask-Pruvo-U ", devsim::JaskDevice::Model::PruvoUlmetra, "AlarmUpper", jask::kAlarmUpper.ulmetra, SaveAnswer::Done},
        SaveRow{"Zindel_Answered", "Jask-Zindel ", devsim::JaskDevice::Model::Zindel, "InputUpper", jask::kInputUpper, SaveAnswer::Done},
        SaveRow{"Zindel_Exception", "Jask-Zindel ", devsim::JaskDevice::Model::Zindel, "InputUpper", jask::kInputUpper, SaveAnswer::Exception},
        SaveRow{"Zindel_Silent", "Jask-Zindel ", devsim::JaskDevice::Model::Zindel, "InputUpper", jask::kInputUpper, SaveAnswer::Silent}),
    [](const ::testing::TestParamInfo<SaveRow>& info) { return std::string(info.param.name); });

// A stop asked once the device has carried out the download's first write: the Ulmetra stores
// each write, so that was a store and the download finishes, every register new; the Vorlant
// stores by its save, so the download stops and what it wrote goes back.
TEST_F(JaskEndToEnd, AStopAfterTheFirstWriteFinishesOnlyWhereWritesAreStored)
{
    const struct
    {
        const char* model;
        devsim::JaskDevice::Model device;
        // True where a write is itself a store, so that stopping halfway would leave a mix of old
        // and new values saved.
        bool finishes;
    } rows[] = {
        {"Jask-Pruvo-U ", devsim::JaskDevice::Model::PruvoUlmetra, true},
        {"Jask-Pruvo-V ", devsim::JaskDevice::Model::PruvoVorlant, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.model);
        ShellFixture shell(QStringLiteral("User"));
        devsim::JaskDevice device(shell.installation.PortsFolder(), kCom, row.device);
        StartOn(shell, row.model);
        ConfigDlg& tab = shell.Dlg().Config();
        tab.OnBnClickedUpload();
        ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
        // A whole download names the registers and values; the device then holds others.
        device.ResetLog();
        tab.OnBnClickedDownload();
        ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
        // Collects what a full download sends, without refused writes and without the save, which
        // is a command and not a value.
        std::map<std::uint16_t, std::uint16_t> wrote;
        for (const devsim::JaskDevice::Access& a : device.Log())
            if (a.function == 6 && !a.refused && a.reg != jask::kPruvoSave)
                wrote[a.reg] = a.value;
        // The stop comes after the first write, so at least one more register is needed to tell
        // finishing from stopping.
        ASSERT_GE(wrote.size(), 2u);
        // Each register is moved one away from what the page will send, for example 850 to 851.
        // Afterwards value means written and value + 1 means untouched or put back.
        for (const auto& [reg, value] : wrote)
            ASSERT_TRUE(device.SetHolding(reg, static_cast<std::uint16_t>(value + 1)));
        const int saves = device.Saves();
        device.ResetLog();

        {
            // The log was cleared above; otherwise the writes of the first download would meet the
            // condition at once. The block ends the watch before the results are checked.
            const StopWhen stop([&device] { return !device.WrittenRegisters().empty(); });
            tab.OnBnClickedDownload();
            // Without this check the finishing row would also pass if the stop had not been asked
            // at all.
            ASSERT_TRUE(stop.Asked());
        }
        EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
        if (row.finishes) {
            EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3106));
            // The live and the stored value are both checked for every register, since the point
            // is that no part of the set stays old.
            for (const auto& [reg, value] : wrote) {
                EXPECT_EQ(device.Holding(reg), value) << reg;
                EXPECT_EQ(device.StoredHolding(reg), value) << reg;
            }
        } else {
            EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(9770));
            // The count is unchanged since before the stopped download, so no save was carried out
            // and the values written back were not stored by one either.
            EXPECT_EQ(device.Saves(), saves);
            for (const auto& [reg, value] : wrote) {
                EXPECT_EQ(device.Holding(reg), value + 1) << reg;
                EXPECT_EQ(device.StoredHolding(reg), value + 1) << reg;
            }
        }
    }
}
