/*
 * Runs a monitoring page against a simulated device so that a test decides when each poll happens.
 * Open comes first: it builds the page for a model and stops its poll timer. Poll then clears the
 * live log and runs one tick, so Reads gives the addresses of that tick.
 */
#pragma once
// Register-framing monitoring pages against the simulated device of their line (its map with
// the live registers).
#include "lines/common/MonitorPagesFixture.h"

template <class Page, class Device>
class RegisterMonitorTest : public MonitorPagesTest
{
protected:
    void TearDown() override
    {
        page.DestroyPage();
        // s_SelectAll is static, so a value left here would reach the next test.
        Page::s_SelectAll = false;
        MonitorPagesTest::TearDown();
    }
    void Open(const char* model)
    {
        page.DestroyPage();
        UseModel(QString::fromUtf8(model));
        device = &Start<Device>("COMforBrennik", 19200);
        Build(page);
        page.KillTimer(TIMER_PAGE_POLL);
    }
    // A sensor chosen on the input page (selected-sensor slot 2).
    static GraduationEntry& ChooseSensor(float min = -200, float max = 850, float span = 10)
    {
        GraduationEntry& sensor = g_Selection.version.selectedSensor[2];
        sensor.strDisplay = QString::fromUtf8("Pt100(-200~850℃)");
        sensor.unit = QString::fromUtf8("℃");
        sensor.min = min;
        sensor.max = max;
        sensor.rangeMin = span;
        return sensor;
    }
    QString MinRangeText(const GraduationEntry& sensor, const char* span) const
    {
        return sensor.strDisplay + QStringLiteral("Min range is") + QString::fromLatin1(span) + sensor.unit;
    }
    std::vector<unsigned> Reads() const { return device->Live().ReadAddresses(); }
    void Poll()
    {
        ClearLive(device->Live());
        page.PollTick();
    }

    Page page;
    // Null until Open has run; Reads and Poll dereference it.
    SimulatedDevice<Device>* device = nullptr;
};
