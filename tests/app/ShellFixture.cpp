/*
 * Prepares a private copy of the sample installation, starts the main window on it and operates it
 * through its own widgets. The constructor only writes files and sets the port flag, so the
 * language or other choices can still be edited until Start builds the window. Everything that
 * goes through Dlg() needs that window. The selection helpers set rows or type keys as a user
 * would, and several then check the program's global state to see whether the action took effect.
 * The destructor puts the shared globals back.
 */
#include "ShellFixture.h"

#include "automation/MyUdp.h"
#include "comm/DeviceComm.h"
#include "framework/SetPointObjects.h"
#include "config/ConfigGlobals.h"
#include "platform/MessageBox.h"
#include "support/PseudoTerminal.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <algorithm>

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// FrameXml.xml is not listed because the constructor writes it separately with the release
// replaced.
const char* const kSampleFiles[] = {
    "ConfigFile/ConfigXML/ModelXml.xml",       "ConfigFile/ConfigXML/LocalEntry.xml",
    "ConfigFile/ConfigXML/GraduationXml.xml",  "ConfigFile/ConfigXML/AutoSetFlowXml.xml",
    "ConfigFile/ConfigXML/AboutTextXml.xml",   "ConfigFile/ConfigXML/AboutTextXmlEng.xml",
};

}  // namespace

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

std::string LanguageLineName(const ::testing::TestParamInfo<std::tuple<std::string, std::string>>& info)
{
    std::string name = std::get<0>(info.param) + "_" + std::get<1>(info.param);
    // GoogleTest accepts only letters, digits and underscores in these names, so a line such as
    // Nimbo-X becomes Nimbo_X.
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

void ShellFixture::UseLanguage(const std::string& language)
{
    const QString entry = QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml");
    QByteArray choices = ReadFileBytes(installation.Path(entry));
    // Looks for the Chinese entry exactly, so a file already switched to another language stays as
    // it is.
    choices.replace("<typeOfLanguadge>Chinese</typeOfLanguadge>",
                    QByteArray("<typeOfLanguadge>") + language.c_str() + "</typeOfLanguadge>");
    installation.WriteFile(entry, choices);
}

ShellFixture::ShellFixture(const QString& release)
{
    for (const char* file : kSampleFiles)
        installation.CopySample(QString::fromLatin1(file));
    // Tests run side by side: the UDP links of the factory release take any free local port.
    g_UdpPortZeroTakesAnyPort = true;
    const QString entry = QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml");
    QByteArray choices = ReadFileBytes(installation.Path(entry));
    choices.replace("<myPort>6001</myPort>", "<myPort>0</myPort>");
    choices.replace("<mc6myPort>6003</mc6myPort>", "<mc6myPort>0</mc6myPort>");
    installation.WriteFile(entry, choices);
    // Read from the source folder, since this file was not copied into the installation. For the
    // release "User" the replacement leaves the text unchanged.
    QByteArray frame = ReadFileBytes(TempInstallation::SourceDir() +
                                     QStringLiteral("/data/ConfigFile/ConfigXML/FrameXml.xml"));
    frame.replace("Release=\"User\"", "Release=\"" + release.toLatin1() + "\"");
    installation.WriteFile(QStringLiteral("ConfigFile/ConfigXML/FrameXml.xml"), frame);
}

ShellFixture::~ShellFixture()
{
    // The window goes first, while the channels and the installation's files still exist. The
    // steps after it reset process-wide state, so the next fixture does not inherit an open port,
    // held values or a selected tab.
    if (m_Dlg)
        m_Dlg->DestroyWindow();
    m_Dlg.reset();
    g_DeviceComm.ClosePort();
    DeviceHeldValues().TakeAll();
    g_MeterComm.ClosePort();
    g_CurrentTab = 0;
    g_UdpPortZeroTakesAnyPort = false;
}

bool ShellFixture::Start()
{
    m_Dlg = std::make_unique<CTessarinDlg>();
    // Registered before the start-up runs, so code called from OnInitDialog can already find the
    // window.
    SetMainWindow(m_Dlg.get());
    return m_Dlg->OnInitDialog();
}

bool ShellFixture::StartOnBareLine(PseudoTerminal& line)
{
    // The link is made before Start, so the port is in place when the window comes up.
    if (!line.IsOpen() || !line.LinkAsCom(kCom, installation.PortsFolder()) || !Start())
        return false;
    m_Dlg->show();
    PortTypeRecord profile;
    profile.BaudRate = 9600;
    profile.Parity = QStringLiteral("N");
    profile.DataBits = 8;
    profile.StopBits = 1;
    if (!g_DeviceComm.OpenPort(kCom, profile))
        return false;
    // Drops what has arrived so far, so the bytes a test reads later come from its own action.
    line.Drain();
    return true;
}

bool ShellFixture::SelectModelByFeature(const QString& key, const QString& chip)
{
    for (std::size_t s = 0; s < g_SeriesList.size(); ++s) {
        const SeriesRecord& series = g_SeriesList[s];
        for (std::size_t m = 0; m < series.models.size(); ++m) {
            const auto& versions = series.models[m].versions;
            // Only a model's first version is compared, and front() needs at least one.
            if (versions.empty() || versions.front().typeFeature != key)
                continue;
            if (!chip.isEmpty() && versions.front().SOstraQarv.solutionMCU != chip)
                continue;
            ModelSelectDlg& page = m_Dlg->ModelSelect();
            // The model row counts within its series, so the series is selected first. If
            // g_Selection does not follow the rows, the search ends with false and no later model
            // is tried.
            page.SeriesList()->setCurrentRow(int(s));
            page.ModelList()->setCurrentRow(int(m));
            return g_Selection.seriesIndex == int(s) && g_Selection.modelIndex == int(m);
        }
    }
    return false;
}

bool ShellFixture::SelectPort(int com)
{
    QComboBox* ports = m_Dlg->ModelSelect().PortList();
    const int row = ports->findText(g_DeviceComm.PortEntry(com));
    if (row < 0)
        return false;
    ports->setCurrentIndex(row);
    return true;
}

bool ShellFixture::ClickTabOf(QWidget* page)
{
    m_Dlg->show();
    CMyTabCtrl& tabs = m_Dlg->TabCtrl();
    const std::vector<QWidget*>& pages = tabs.m_Pages;
    // The position in m_Pages is used as the tab index, so both must keep the same order.
    const auto found = std::find(pages.begin(), pages.end(), page);
    if (found == pages.end())
        return false;
    const int index = int(found - pages.begin());
    QTest::mouseClick(&tabs, Qt::LeftButton, Qt::NoModifier, tabs.tabRect(index).center());
    return tabs.currentIndex() == index && page->isVisible();
}

void ShellFixture::ClickStartButton()
{
    ClickTabOf(&m_Dlg->ModelSelect());
    m_Dlg->ModelSelect().StartButton()->click();
    // The button's handler runs once the click has finished.
    QCoreApplication::processEvents();
}

bool SelectModelByName(ShellFixture& shell, const QString& prefix)
{
    for (std::size_t s = 0; s < g_SeriesList.size(); ++s) {
        const SeriesRecord& series = g_SeriesList[s];
        for (std::size_t m = 0; m < series.models.size(); ++m) {
            // The comparison is case-sensitive, and the first match in catalogue order is taken.
            if (!series.models[m].modelNameEng.startsWith(prefix))
                continue;
            ModelSelectDlg& page = shell.Dlg().ModelSelect();
            page.SeriesList()->setCurrentRow(int(s));
            page.ModelList()->setCurrentRow(int(m));
            return g_Selection.seriesIndex == int(s) && g_Selection.modelIndex == int(m);
        }
    }
    return false;
}

void Click(const CSetObjProcess& point)
{
    // The cast gives null for another kind of widget, so the point must have a QPushButton.
    qobject_cast<QPushButton*>(point.m_pButton)->click();
}

bool TypeableEdit(const CConfigObjProcess& item)
{
    return item.m_pEdit && item.m_pEdit->isEnabled() && !item.m_pEdit->isReadOnly() &&
           item.m_FilterKind != kFilterReadOnly && !item.IsHidden();
}

void RetypeLine(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // Typing an empty text would press no key and leave the selected old text in place, so Delete
    // removes it.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

void RetypeCombo(QComboBox* combo, const QString& text)
{
    // lineEdit() is null unless the combo is editable, so only editable combos may be passed.
    RetypeLine(combo->lineEdit(), text);
}
