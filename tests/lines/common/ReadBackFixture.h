#pragma once
// The debug tab's read-back pages and calculators against a simulated device of either framing:
// the version record is set up field by field, the device's memory preset, and what the page
// asked of the device is read back from the simulator's request log in order.
#include "lines/common/RegularPagesFixture.h"

#include "devsim/Devices.h"
#include "framework/DebugPageBase.h"
#include "framework/PageLayout.h"
#include "tabs/DebugDlg.h"

#include <QPushButton>
#include <optional>

// One request as (command, register).
using Access = std::pair<int, int>;

// A page row: key, label and the text its edit shows.
struct ReadBackRow
{
    QString key, label, text;
    bool operator==(const ReadBackRow&) const = default;
};

inline void PrintTo(const ReadBackRow& row, std::ostream* os)
{
    *os << '{' << row.key.toStdString() << ", " << row.label.toStdString() << ", " << row.text.toStdString() << '}';
}

class ReadBackTest : public RegularPagesTest
{
protected:
    void SetUp() override
    {
        RegularPagesTest::SetUp();
        g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
    }
    void TearDown() override
    {
        tab.reset();
        g_LocalEntry.typeOfLanguadge.clear();
        RegularPagesTest::TearDown();
    }

    // A Regular or register device (devsim's plain ones answer every address from memory).
    devsim::RegularDevice& StartRegular()
    {
        g_DeviceComm.ClosePort();
        m_Register.reset();
        m_Regular.reset();  // before the new one links its port
        m_Regular = std::make_unique<devsim::RegularDevice>(inst.PortsFolder(), kCom);
        Open(QStringLiteral("COMforRegular"));
        return *m_Regular;
    }
    devsim::RegisterDevice& StartRegister()
    {
        g_DeviceComm.ClosePort();
        m_Regular.reset();
        m_Register.reset();
        m_Register = std::make_unique<devsim::RegisterDevice>(inst.PortsFolder(), kCom);
        m_Register->SetRule(2, {devsim::RegisterDevice::Kind::Read, 2});
        Open(QStringLiteral("COMforBrennik"));
        return *m_Register;
    }
    devsim::Simulator& Device()
    {
        return m_Regular ? static_cast<devsim::Simulator&>(*m_Regular) : *m_Register;
    }
    static std::optional<Access> AccessOf(const devsim::Bytes& request)
    {
        if (request.size() < 4)
            return std::nullopt;
        return Access{request[1], request[2] * 256 + request[3]};
    }
    std::vector<Access> Accesses()
    {
        std::vector<Access> log;
        for (const devsim::Bytes& r : Device().Requests())
            if (const std::optional<Access> a = AccessOf(r))
                log.push_back(*a);
        return log;
    }
    // Accesses() as a test expects them; a request repeats only where the channel repeated it.
    testing::AssertionResult AccessesAre(const std::vector<Access>& expected)
    {
        return SameSteps(Accesses(), expected, repeats.Steps<Access>(AccessOf));
    }
    // The device's log and the channel's repeats start again.
    void ResetRequests()
    {
        Device().ResetRequests();
        repeats.Clear();
    }

    // The debug tab with the pages of the current version, as a start of communication makes it.
    CMyDebugGetParaDlgVP* ShowPages()
    {
        tab = std::make_unique<DebugDlg>();
        if (!tab->Create(nullptr))
            return nullptr;
        tab->show();
        if (!tab->ShowModelPages())
            return nullptr;
        return tab->CurrentPage();
    }
    static QPushButton* UploadButton(QWidget* page)
    {
        return page->findChild<QPushButton*>(QStringLiteral("upload"));
    }
    static std::vector<ReadBackRow> Rows(const CMyDebugGetParaDlgVP& page)
    {
        std::vector<ReadBackRow> rows;
        for (CConfigObjProcess* item : page.m_Group.m_Items)
            rows.push_back({item->m_Key, PageLayout::RowLabel(*item), item->m_pEdit ? item->m_pEdit->text() : QString()});
        return rows;
    }

    std::unique_ptr<DebugDlg> tab;

private:
    void Open(const QString& framing)
    {
        PortTypeRecord profile;
        profile.NameID = framing;
        profile.BaudRate = 9600;
        profile.Parity = QStringLiteral("N");
        profile.DataBits = 8;
        profile.StopBits = 1;
        g_Selection.version.seiralPortType = framing;
        repeats.Clear();
        EXPECT_TRUE(g_DeviceComm.OpenPort(kCom, profile));
    }
    std::unique_ptr<devsim::RegularDevice> m_Regular;
    std::unique_ptr<devsim::RegisterDevice> m_Register;
};

