#pragma once
// Register-framing calibration pages (Brennik, Dorsalo) against their line's simulated device:
// the page built and shown (poll timer stopped: tests poll by hand), pauses shortened, and the
// device's log as short texts.
#include "lines/common/RegisterPagesFixture.h"

#include "framework/SettingPageBase.h"
#include "platform/Sleep.h"

#include <QCheckBox>
#include <QPushButton>
#include <algorithm>

template <class Page>
class CalibrationPageTest : public RegisterPagesTest
{
protected:
    void SetUp() override
    {
        RegisterPagesTest::SetUp();
        SetSleepScale(0);
        g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
    }
    void TearDown() override
    {
        page.DestroyPage();
        SetSleepScale(1);
        g_LocalEntry.typeOfLanguadge.clear();
        RegisterPagesTest::TearDown();
    }
    template <class Device>
    SimulatedDevice<Device>& Open(const char* model)
    {
        page.DestroyPage();
        UseModel(QString::fromUtf8(model));
        auto& device = Start<Device>();
        BuildPage();
        ResetLog();
        return device;
    }
    void BuildPage()
    {
        page.DestroyPage();
        ASSERT_TRUE(page.Create(nullptr));
        page.show();
        page.KillTimer(TIMER_PAGE_POLL);
    }
    static void Click(const CSetObjProcess& point) { qobject_cast<QPushButton*>(point.m_pButton)->click(); }
    static QString ButtonText(const CSetObjProcess& point)
    {
        auto* button = qobject_cast<QPushButton*>(point.m_pButton);
        return button ? button->text() : QString();
    }
    // Clicks the value's own box, as the technician does.
    static void Tick(CConfigObjProcess& value, bool on)
    {
        ASSERT_NE(value.m_pSelectBox, nullptr) << value.m_Key.toStdString();
        if (value.m_pSelectBox->isChecked() != on)
            value.m_pSelectBox->click();
        ASSERT_EQ(value.m_pSelectBox->isChecked(), on) << value.m_Key.toStdString();
    }
    // Ticks only these points, clicking their boxes as the technician does.
    void Only(std::initializer_list<CSetObjProcess*> points)
    {
        for (CSetObjProcess* point : page.m_SetPoints.m_Items) {
            if (!point->m_pSelectBox)
                continue;
            const bool on = std::find(points.begin(), points.end(), point) != points.end();
            if (point->m_pSelectBox->isChecked() != on)
                point->m_pSelectBox->click();
            ASSERT_EQ(point->IsChecked(), on) << point->m_Key.toStdString();
        }
    }
    // Types a value and saves only this point.
    bool SaveOnly(CSetObjProcess& point, const QString& text)
    {
        Only({&point});
        point.m_pEdit->setText(text);
        return page.CheckAndSave();
    }
    // The nth set point with this key.
    CSetObjProcess& Point(const char* key, int nth = 0)
    {
        for (CSetObjProcess* point : page.m_SetPoints.m_Items)
            if (point->m_Key == QLatin1String(key) && nth-- == 0)
                return *point;
        ADD_FAILURE() << "no set point " << key;
        static CSetObjProcess none;
        return none;
    }
    std::vector<QString> SetPointKeys() const
    {
        std::vector<QString> keys;
        for (const CSetObjProcess* point : page.m_SetPoints.m_Items)
            keys.push_back(point->m_Key);
        return keys;
    }
    std::vector<QString> ValueKeys() const
    {
        std::vector<QString> keys;
        for (const CConfigObjProcess* value : page.m_Values.m_Items)
            keys.push_back(value->m_Key);
        return keys;
    }
    // Everything but reads since the last ResetLog, as "command address=value": "11 110=0",
    // "31 18=4", "91 0=0", "55 0=0", "57 0=12".
    std::vector<QString> Sent() const
    {
        std::vector<QString> sent;
        for (const devsim::RegisterAccess& a : m_Device->Accesses())
            if (std::optional<QString> text = SentText(a))
                sent.push_back(*text);
        return sent;
    }
    // Sent() against the steps the program sends, a step repeated only where the channel sent
    // its request again.
    testing::AssertionResult SentIs(const std::vector<QString>& expected) const
    {
        return SameSteps(Sent(), expected, RepeatedSteps<QString>(SentText));
    }
    static std::optional<QString> SentText(const devsim::RegisterAccess& a)
    {
        using devsim::RegisterAccess;
        if (a.kind == RegisterAccess::Kind::Read)
            return std::nullopt;
        QString value;
        if (a.command == 31 || a.command == 57)
            value = QString::number(double(a.Float()));
        else if (a.command == 91)
            value = QString::number(a.I32());
        else if (a.command == 21)
            value = QString::number(a.U16());
        else
            value = QString::number(a.U8());
        return QStringLiteral("%1 %2=%3").arg(a.command).arg(a.address).arg(value);
    }
    static std::vector<QString> L(std::initializer_list<const char*> texts)
    {
        std::vector<QString> list;
        for (const char* text : texts)
            list.push_back(QString::fromUtf8(text));
        return list;
    }

    Page page;
};
