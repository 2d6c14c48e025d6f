#pragma once
// A stand-in for the main window (its message map and timer handler call the reply-timing
// handlers exactly as the program's main window does), a temporary installation whose ports
// folder holds the simulators' lines, the English strings and a message-box recorder.
#include "comm/DeviceComm.h"
#include "comm/DeviceReplyTiming.h"

#include "config/ConfigGlobals.h"
#include "platform/LanguageModule.h"
#include "platform/NestedLoop.h"
#include "support/ChannelRepeats.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstallation.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

class MainWindowStandIn : public MessageTarget
{
public:
    LRESULT OnMessage(unsigned id, WPARAM wParam, LPARAM lParam) override
    {
        switch (id) {
        case WM_SERIAL_SENT:
            ++sent;
            if (onSent)
                std::exchange(onSent, nullptr)();
            return DeviceReplyTiming::OnSerialSent(wParam, lParam);
        case WM_SERIAL_BYTE:
            ++bytes;
            return DeviceReplyTiming::OnSerialByte(wParam, lParam);
        default:
            ++others[id];
            return 0;
        }
    }
    void OnTimer(unsigned id) override { DeviceReplyTiming::OnTimer(id); }

    // Runs once, as the next write is reported gone out (inside the watcher's SendMessage: defer
    // anything that waits for the watcher).
    std::function<void()> onSent;
    int sent = 0;
    int bytes = 0;
    std::map<unsigned, int> others;
};

inline PortTypeRecord Profile(const char* name, int baud = 9600)
{
    PortTypeRecord p;
    p.NameID = QString::fromLatin1(name);
    p.BaudRate = baud;
    p.Parity = QStringLiteral("N");
    p.DataBits = 8;
    p.StopBits = 1;
    return p;
}

// Runs the event loop for a while (lets late bytes arrive, timers fire).
inline void Pump(int ms)
{
    RunNestedLoopUntil([] { return false; }, ms);
}

class ChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(inst.IsValid());
        ASSERT_TRUE(english.Load(QStringLiteral("English"), QCoreApplication::applicationDirPath()));
        SetResourceModule(&english);
        g_DeviceComm.m_Owner = &window;
        g_MeterComm.m_Owner = &window;
        g_Selection.version = ModelVersionRecord{};
        g_Selection.version.seiralPortType = QStringLiteral("COMforBrennik");
        g_FrameInfo.Release = QStringLiteral("Factory");
    }
    void TearDown() override
    {
        g_DeviceComm.ClosePort();
        g_MeterComm.ClosePort();
        g_DeviceComm.m_Owner = nullptr;
        g_MeterComm.m_Owner = nullptr;
        SetResourceModule(nullptr);
    }
    QString Ports() const { return inst.PortsFolder(); }
    static QString Text(int id) { return ResourceModule()->String(id); }
    std::vector<std::pair<QString, QString>> Shown() const
    {
        std::vector<std::pair<QString, QString>> shown;
        for (const RecordedBox& b : boxes.Boxes())
            shown.emplace_back(b.text, b.caption);
        return shown;
    }
    using Boxes = std::vector<std::pair<QString, QString>>;

    TempInstallation inst;
    LanguageModule english;
    MainWindowStandIn window;
    MessageBoxRecorder boxes;
    ChannelRepeats repeats;
    ChannelRepeats meterRepeats{g_MeterComm};
};
