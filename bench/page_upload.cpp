// A full page upload against a simulated register-framing device: twenty float parameters read
// through the framework and the real channel. The protocol's floor is 30 ms of silence per
// reply, so the upload's time per item should stay within a couple of milliseconds of it.
#include "comm/DeviceComm.h"
#include "comm/DeviceReplyTiming.h"
#include "config/ConfigGlobals.h"
#include "devsim/Devices.h"
#include "framework/ConfigPageBase.h"
#include "framework/ItemKinds.h"
#include "framework/PageLayout.h"
#include "platform/SerialDevice.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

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

constexpr int kItems = 20;

class FloatPage : public CMyDlgVP
{
public:
    FloatPage() : m_Items(kItems) {}
    bool OnInitDialog() override
    {
        PageLayout layout(this);
        for (int i = 0; i < kItems; ++i) {
            m_Items[std::size_t(i)].SetRegister(0x10 + 4 * i);
            layout.Add(this, m_Items[std::size_t(i)],
                       {QStringLiteral("P%1").arg(i), 3182, ItemControl::Edit, kFilterSignedDecimal});
        }
        SelectAll(true);
        return true;
    }
    std::vector<CFloatItem> m_Items;
};

void BM_PageUpload(benchmark::State& state)
{
    QTemporaryDir dir;
    SetSerialPortsFolder(dir.path());
    devsim::RegisterDevice device(dir.path(), 3);
    for (int i = 0; i < kItems; ++i)
        device.Memory().SetFloat(unsigned(0x10 + 4 * i), float(i) + 0.5f);
    MainWindowStandIn window;
    g_Selection.version.seiralPortType = QStringLiteral("COMforBrennik");
    g_DeviceComm.m_Owner = &window;
    PortTypeRecord profile;
    profile.NameID = QStringLiteral("COMforBrennik");
    profile.BaudRate = 9600;
    profile.Parity = QStringLiteral("N");
    profile.DataBits = 8;
    profile.StopBits = 1;
    if (!g_DeviceComm.OpenPort(3, profile)) {
        state.SkipWithError("cannot open the simulator's port");
        return;
    }
    FloatPage page;
    page.Create(nullptr);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = page.ReadAll();
        const double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(took / 1000.0);
        if (!ok) {
            state.SkipWithError("upload failed");
            break;
        }
        state.counters["ms_per_item"] = took / kItems;
        state.counters["above_floor_ms_per_item"] = took / kItems - kReplySilenceMs;
    }
    g_DeviceComm.ClosePort();
    g_DeviceComm.m_Owner = nullptr;
}
BENCHMARK(BM_PageUpload)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
