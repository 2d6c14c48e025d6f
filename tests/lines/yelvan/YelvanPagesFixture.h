#pragma once
// The Yelvan pages against a simulated Yelvan relay on the register framing (pseudo-terminal).
#include "lines/common/RegularPagesFixture.h"

#include "devsim/YelvanDevice.h"
#include "lines/yelvan/YelvanDevInfoDlg.h"
#include "lines/yelvan/YelvanInputDlg.h"
#include "lines/yelvan/YelvanOutputDlg.h"

#include <QComboBox>

class YelvanPagesTest : public RegularPagesTest
{
protected:
    void SetUp() override
    {
        RegularPagesTest::SetUp();
        g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
    }
    void TearDown() override
    {
        g_DeviceComm.ClosePort();
        yelvan.reset();
        g_LocalEntry.typeOfLanguadge.clear();
        RegularPagesTest::TearDown();
    }

    // The model's first version becomes the current one and a relay answers; in "User" the
    // device takes only requests framed by the line's codes.
    SimulatedDevice<devsim::YelvanDevice>& StartYelvan(const char* modelPrefix, const char* release = "Factory")
    {
        g_FrameInfo.Release = QString::fromLatin1(release);
        UseModel(QString::fromLatin1(modelPrefix));
        g_DeviceComm.ClosePort();
        yelvan.reset();
        yelvan = std::make_unique<SimulatedDevice<devsim::YelvanDevice>>(inst.PortsFolder(), kCom);
        repeats.Clear();
        if (g_FrameInfo.Release == QLatin1String("User"))
            yelvan->SetAuthorisation(195, 60, true);
        PortTypeRecord profile;
        profile.NameID = QStringLiteral("COMforBrennik");
        profile.BaudRate = 19200;
        profile.Parity = QStringLiteral("N");
        profile.DataBits = 8;
        profile.StopBits = 1;
        EXPECT_EQ(g_Selection.version.seiralPortType, profile.NameID);
        EXPECT_TRUE(g_DeviceComm.OpenPort(kCom, profile));
        return *yelvan;
    }
    // The relay's log and the channel's repeats start again.
    void ResetLog()
    {
        static_cast<devsim::YelvanDevice&>(*yelvan).ResetLog();
        repeats.Clear();
    }
    // The addresses the relay wrote against those the program writes, an address repeated only
    // where the channel sent its write again.
    testing::AssertionResult WrittenAre(const std::vector<unsigned>& expected) const
    {
        return SameSteps(yelvan->WrittenAddresses(), expected,
                         repeats.Steps<unsigned>([](const Bytes& frame) -> std::optional<unsigned> {
                             const std::optional<FrameRequest> r = RequestOfFrame(frame);
                             if (!r || frame.size() != kRegisterFrameSize || r->command != 1)
                                 return std::nullopt;
                             return r->address;
                         }));
    }
    void BuildAll()
    {
        Build(info);
        Build(input);
        Build(output);
    }
    // What the tab's button does: every page validated, then every page written.
    bool Download()
    {
        for (CMyDlgVP* page : {static_cast<CMyDlgVP*>(&info), static_cast<CMyDlgVP*>(&input),
                               static_cast<CMyDlgVP*>(&output)})
            if (!page->ValidateAll())
                return false;
        for (CMyDlgVP* page : {static_cast<CMyDlgVP*>(&info), static_cast<CMyDlgVP*>(&input),
                               static_cast<CMyDlgVP*>(&output)})
            if (!page->WriteAll())
                return false;
        return true;
    }
    bool Upload() { return info.ReadAll() && input.ReadAll() && output.ReadAll(); }
    static void Choose(CConfigObjProcess& item, const QString& text)
    {
        ASSERT_NE(item.m_pCombo, nullptr);
        const int index = item.m_pCombo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        item.m_pCombo->setCurrentIndex(index);
        emit item.m_pCombo->activated(index);
    }
    static QString ComboText(const CConfigObjProcess& item) { return item.m_pCombo ? item.m_pCombo->currentText() : QString(); }
    static QStringList List(const CConfigObjProcess& item)
    {
        QStringList texts;
        for (int i = 0; item.m_pCombo && i < item.m_pCombo->count(); ++i)
            texts << item.m_pCombo->itemText(i);
        return texts;
    }
    // The sensor group of the current model and its entry at a position.
    static const GraduationEntry& Entry(std::size_t position)
    {
        return YelvanInputDlg::SensorGroup()->entries.at(position);
    }

    YelvanDevInfoDlg info;
    YelvanInputDlg input;
    YelvanOutputDlg output;
    std::unique_ptr<SimulatedDevice<devsim::YelvanDevice>> yelvan;
};
