#pragma once
// The register-framing calibration pages against the simulated device of their line: pauses
// shortened, the page built and shown without its poll timer (tests tick it), and the device's
// writes, stores and output commands as short texts ("31 384=300.1", "91 0=1", "55 0=1"), its
// reads as command and address ("12 40").
#include "lines/common/RegisterPagesFixture.h"

#include "framework/SettingPageBase.h"
#include "platform/Sleep.h"

#include <QCheckBox>
#include <QPushButton>
#include <algorithm>
#include <optional>

template <class Page>
class RegisterCalibrationTest : public RegisterPagesTest
{
protected:
    void SetUp() override
    {
        RegisterPagesTest::SetUp();
        SetSleepScale(0);
    }
    void TearDown() override
    {
        page.DestroyPage();
        SetSleepScale(1);
        RegisterPagesTest::TearDown();
    }
    void Build()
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
    // A write, store or output command as a short text; nothing for a read or link check.
    static std::optional<QString> WriteStep(const devsim::RegisterAccess& a)
    {
        using Kind = devsim::RegisterAccess::Kind;
        QString value;
        if (a.kind == Kind::Read || a.kind == Kind::LinkCheck)
            return std::nullopt;
        if (a.command == 31 || a.command == 57)
            value = QString::number(double(a.Float()));
        else if (a.kind == Kind::Commit || a.kind == Kind::Discard)
            value = QString::number(a.I32());
        else if (a.command == 21)
            value = QString::number(a.U16());
        else
            value = QString::number(a.U8());
        return QStringLiteral("%1 %2=%3").arg(a.command).arg(a.address).arg(value);
    }
    // WriteStep, and a read as command and address ("12 40").
    static std::optional<QString> RequestStep(const devsim::RegisterAccess& a)
    {
        if (a.kind == devsim::RegisterAccess::Kind::Read)
            return QStringLiteral("%1 %2").arg(a.command).arg(a.address);
        return WriteStep(a);
    }
    template <class Describe>
    std::vector<QString> StepsOf(Describe describe) const
    {
        std::vector<QString> steps;
        for (const devsim::RegisterAccess& a : m_Device->Accesses())
            if (const std::optional<QString> step = describe(a))
                steps.push_back(*step);
        return steps;
    }
    // The device's writes, stores and output commands since the last ResetLog, in order.
    std::vector<QString> Writes() const { return StepsOf(WriteStep); }
    // Every request carried out, in order.
    std::vector<QString> Requests() const { return StepsOf(RequestStep); }
    // Writes() and Requests() as a test expects them, where a step may repeat only as the
    // channel repeated its request.
    testing::AssertionResult WritesAre(const std::vector<QString>& expected) const
    {
        return SameSteps(Writes(), expected, RepeatedSteps<QString>(WriteStep));
    }
    testing::AssertionResult RequestsAre(const std::vector<QString>& expected) const
    {
        return SameSteps(Requests(), expected, RepeatedSteps<QString>(RequestStep));
    }
    // Whether a box shown since the last Clear holds text.
    bool BoxShown(const QString& text) const
    {
        for (const RecordedBox& box : boxes.Boxes())
            if (box.text.contains(text))
                return true;
        return false;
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
