// A full page upload against a simulated register-framing device: twenty float parameters read
// through the framework and the real channel. The protocol's floor is 30 ms of silence per
// reply, so the upload's time per item should stay within a couple of milliseconds of it.
#include "BenchSupport.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/Devices.h"
#include "framework/ConfigPageBase.h"
#include "framework/ItemKinds.h"
#include "framework/PageLayout.h"
#include "platform/SerialDevice.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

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
    bench::MainWindowStandIn window;
    if (!bench::OpenChannel(window, "COMforBrennik", 9600, 3)) {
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
    bench::CloseChannel();
}
BENCHMARK(BM_PageUpload)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunOffscreen(argc, argv);
}
