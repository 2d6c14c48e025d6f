// What the benchmarks that talk to a simulated device share: the main window's part in the
// channel's reply timing, opening the channel on a plain 8N1 profile, and the benchmark main.
#pragma once

#include "comm/DeviceComm.h"
#include "comm/DeviceReplyTiming.h"
#include "config/ConfigGlobals.h"
#include "platform/LanguageModule.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace bench {

class MainWindowStandIn : public MessageTarget
{
public:
    LRESULT OnMessage(unsigned id, WPARAM wParam, LPARAM lParam) override
    {
        if (id == WM_SERIAL_SENT)
            return DeviceReplyTiming::OnSerialSent(wParam, lParam);
        if (id == WM_SERIAL_BYTE)
            return DeviceReplyTiming::OnSerialByte(wParam, lParam);
        return 0;
    }
    void OnTimer(unsigned id) override { DeviceReplyTiming::OnTimer(id); }
};

// The owner stays attached until CloseChannel, even when the port does not open.
inline bool OpenChannel(MessageTarget& owner, const char* profileName, int baud, int com)
{
    g_DeviceComm.m_Owner = &owner;
    PortTypeRecord profile;
    profile.NameID = QString::fromLatin1(profileName);
    profile.BaudRate = baud;
    profile.Parity = QStringLiteral("N");
    profile.DataBits = 8;
    profile.StopBits = 1;
    g_Selection.version.seiralPortType = profile.NameID;
    return g_DeviceComm.OpenPort(com, profile);
}

inline void CloseChannel()
{
    g_DeviceComm.ClosePort();
    g_DeviceComm.m_Owner = nullptr;
}

// The program's texts come from the language modules beside the executable; without them it
// shows empty texts and refuses a window Download, and a figure would time another program.
// The reason, or nullptr when both load.
inline const char* MissingLanguageModule()
{
    for (const char* name : {"Chinese", "English"}) {
        LanguageModule module;
        if (!module.Load(QString::fromLatin1(name)))
            return "a language module does not load beside the benchmark";
    }
    return nullptr;
}

// For a main: false, said on standard error, when a language module does not load.
inline bool LanguageModulesLoad()
{
    if (const char* missing = MissingLanguageModule()) {
        std::fprintf(stderr, "%s\n", missing);
        return false;
    }
    return true;
}

inline int RunOffscreen(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!LanguageModulesLoad())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
