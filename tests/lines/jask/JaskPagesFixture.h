#pragma once
// The Jask pages against a simulated Jask device over Modbus RTU on a pseudo-terminal, with the
// sample installation's models and input types. Pauses are shortened (SetSleepScale).
#include "lines/common/RegularPagesFixture.h"

#include "devsim/JaskDevice.h"
#include "platform/Sleep.h"

#include <QComboBox>
#include <QDateEdit>

class JaskPagesTest : public RegularPagesTest
{
protected:
    void SetUp() override
    {
        RegularPagesTest::SetUp();
        SetSleepScale(0.01);
        g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
        if (g_GradJaskZindel.empty()) {
            std::vector<GraduationGroup> ostra, brennik, wend;
            const QString folder = TempInstallation::SourceDir() + QStringLiteral("/data/ConfigFile/ConfigXML/");
            CConfigXml::ReadGraduationXml(folder + QStringLiteral("GraduationXml.xml"), ostra, brennik,
                                          g_GradJaskZindel, wend);
        }
        ASSERT_FALSE(g_GradJaskZindel.empty());
    }
    void TearDown() override
    {
        g_DeviceComm.ClosePort();
        jask.reset();
        SetSleepScale(1);
        g_LocalEntry.typeOfLanguadge.clear();
        RegularPagesTest::TearDown();
    }

    // The model's first version becomes the current one, and a device of its map answers.
    SimulatedDevice<devsim::JaskDevice>& StartJask(const char* modelPrefix, devsim::JaskDevice::Model model)
    {
        UseModel(QString::fromLatin1(modelPrefix));
        g_DeviceComm.ClosePort();
        jask.reset();  // its link goes before the next one is made
        jask = std::make_unique<SimulatedDevice<devsim::JaskDevice>>(inst.PortsFolder(), kCom, model);
        repeats.Clear();
        PortTypeRecord profile;
        profile.NameID = QStringLiteral("COMforModbusJask");
        profile.BaudRate = 9600;
        profile.Parity = QStringLiteral("E");
        profile.DataBits = 8;
        profile.StopBits = 1;
        EXPECT_EQ(g_Selection.version.seiralPortType, profile.NameID);
        EXPECT_TRUE(g_DeviceComm.OpenPort(kCom, profile));
        return *jask;
    }
    // The device's log and the channel's repeats start again.
    void ResetLog()
    {
        static_cast<devsim::JaskDevice&>(*jask).ResetLog();
        repeats.Clear();
    }
    // The device's log since the last ResetLog.
    std::vector<ModbusStep> LoggedRequests() const
    {
        std::vector<ModbusStep> requests;
        for (const devsim::JaskDevice::Access& a : jask->Log())
            requests.push_back({a.function, a.reg, a.value});
        return requests;
    }
    // The channel's repeats as requests of that log.
    std::vector<RepeatedStep<ModbusStep>> RepeatedRequests() const
    {
        return repeats.Steps<ModbusStep>(ModbusStepOfFrame);
    }
    // The log against the requests the program sends, one repeated only where the channel sent
    // it again.
    testing::AssertionResult LogIs(const std::vector<ModbusStep>& expected) const
    {
        return SameSteps(LoggedRequests(), expected, RepeatedRequests());
    }
    // The log as the program asked it, the channel's repeats taken out.
    std::vector<ModbusStep> Asked() const { return WithoutRepeats(LoggedRequests(), RepeatedRequests()); }
    // The registers written (and not refused) against the ones the program writes, in order.
    testing::AssertionResult WritesAre(const std::vector<std::uint16_t>& expected) const
    {
        return SameSteps(jask->WrittenRegisters(), expected, repeats.Steps<std::uint16_t>(ModbusWrittenRegisterOfFrame));
    }

    // What the tab's button does: every page validated, then every page written, in page order.
    static bool Download(std::initializer_list<CMyDlgVP*> pages)
    {
        for (CMyDlgVP* page : pages)
            if (!page->ValidateAll())
                return false;
        for (CMyDlgVP* page : pages)
            if (!page->WriteAll())
                return false;
        return true;
    }
    static bool Upload(std::initializer_list<CMyDlgVP*> pages)
    {
        for (CMyDlgVP* page : pages)
            if (!page->ReadAll())
                return false;
        return true;
    }
    // A choice in a combo, as the user makes it.
    static void Choose(CConfigObjProcess& item, const QString& text)
    {
        ASSERT_NE(item.m_pCombo, nullptr);
        const int index = item.m_pCombo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        item.m_pCombo->setCurrentIndex(index);
        emit item.m_pCombo->activated(index);
    }
    static QStringList List(const CConfigObjProcess& item)
    {
        QStringList texts;
        for (int i = 0; item.m_pCombo && i < item.m_pCombo->count(); ++i)
            texts << item.m_pCombo->itemText(i);
        return texts;
    }
    static QString ComboText(const CConfigObjProcess& item) { return item.m_pCombo ? item.m_pCombo->currentText() : QString(); }
    static void Untick(CConfigObjProcess& item) { item.m_pSelectBox->setChecked(false); }

    std::unique_ptr<SimulatedDevice<devsim::JaskDevice>> jask;
};
