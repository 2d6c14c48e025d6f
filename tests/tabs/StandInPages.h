#pragma once
// Configuration pages for tests of the tab: items that talk to an in-memory device (a map of
// key to value text) and log every read, write and extra step, so a test sees the order of
// the traffic, what failed and what the progress bar showed at each step.
#include "comm/DeviceComm.h"
#include "framework/ConfigPageBase.h"
#include "framework/DeviceChannel.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "platform/MessageBox.h"
#include "tabs/ConfigPages.h"
#include "comm/HeldValues.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

struct FakeDevice
{
    QMap<QString, QString> values;
    QStringList log;         // "R key", "W key", "X page" (an extra step)
    QString failOn;          // the log entry that fails ("W OutHigh")
    // Log entries after which the device confirms a store, or a discard, of everything written
    // before (as a page's commit item would).
    QStringList commitAfter;
    QStringList discardAfter;
    std::vector<int> progressAtStep;  // progress bar value at each logged step
    CMyProgressCtrl* progress = nullptr;
    // Runs inside every transfer, as the nested loop of a slow device would.
    std::function<void()> duringTransfer;

    bool Transfer(const QString& entry)
    {
        log << entry;
        if (progress)
            progressAtStep.push_back(progress->value());
        if (duringTransfer)
            duringTransfer();
        if (entry == failOn)
            return false;
        if (commitAfter.contains(entry) || discardAfter.contains(entry))
            DeviceHeldValues().AfterStore(commitAfter.contains(entry), {});
        return true;
    }
};

class FakeItem : public CObjEditProcess
{
public:
    explicit FakeItem(FakeDevice& device) : m_Device(device) {}
    bool ReadFromDevice(CDeviceComm*) override
    {
        if (!m_Device.Transfer(QStringLiteral("R ") + m_Key))
            return false;
        m_Value = m_Device.values.value(m_Key);
        return true;
    }
    bool WriteToDevice(CDeviceComm*) override
    {
        if (!m_Device.Transfer(QStringLiteral("W ") + m_Key))
            return false;
        m_Device.values[m_Key] = m_Value;
        return true;
    }
    // Hidden items have no control and nothing to check; a text starting with "!" fails the
    // item's own check (3182).
    bool ValidateValue() override
    {
        if (IsHidden())
            return true;
        if (!m_Value.startsWith(QLatin1Char('!')))
            return CObjEditProcess::ValidateValue();
        MessageBox(nullptr, LoadLangString(3182), QStringLiteral("Error"));
        return false;
    }

private:
    FakeDevice& m_Device;
};

struct ItemSpec
{
    QString key;
    bool hidden = false;
};

class StandInPage : public CMyDlgVP, public CRestoreDefaults
{
public:
    StandInPage(FakeDevice& device, QString nameEn, QString nameCn, std::vector<ItemSpec> items,
                int extraSteps = 0)
        : m_Device(device), m_NameEn(std::move(nameEn)), m_NameCn(std::move(nameCn)),
          m_Specs(std::move(items)), m_ExtraSteps(extraSteps)
    {
        for (std::size_t i = 0; i < m_Specs.size(); ++i)
            m_Items.push_back(std::make_unique<FakeItem>(device));
    }

    bool OnInitDialog() override
    {
        CMyDlgVP::OnInitDialog();
        m_Group.m_NameEn = m_NameEn;
        m_Group.m_NameCn = m_NameCn;
        m_Group.m_Items.clear();
        PageLayout layout(this);
        for (std::size_t i = 0; i < m_Specs.size(); ++i) {
            FakeItem& item = *m_Items[i];
            item.m_Value.clear();
            layout.Add(this, item,
                       ItemDecl(m_Specs[i].key, 0,
                                m_Specs[i].hidden ? ItemControl::Hidden : ItemControl::Edit));
            if (!m_Specs[i].hidden) {
                item.m_Caption = m_Specs[i].key;
                item.m_pSelectBox->setText(item.m_Caption);
            }
        }
        SelectAll(true);
        ++m_Creations;
        return true;
    }

    int ExtraDownloadCount() override { return m_ExtraSteps; }
    bool DownloadExtra() override
    {
        for (int i = 0; i < m_ExtraSteps; ++i)
            StepProgress();
        return m_Device.Transfer(QStringLiteral("X ") + m_NameEn);
    }
    void OnPageActivate() override { ++m_Activations; }
    bool RestoreDefaults() override { return m_Device.Transfer(QStringLiteral("D ") + m_NameEn); }

    FakeItem& Item(int i) { return *m_Items[i]; }
    FakeItem* Item(const QString& key)
    {
        for (std::size_t i = 0; i < m_Specs.size(); ++i)
            if (m_Specs[i].key == key)
                return m_Items[i].get();
        return nullptr;
    }

    int m_Creations = 0;
    int m_Activations = 0;

private:
    FakeDevice& m_Device;
    QString m_NameEn;
    QString m_NameCn;
    std::vector<ItemSpec> m_Specs;
    std::vector<std::unique_ptr<FakeItem>> m_Items;
    int m_ExtraSteps;
};
