// Building pages: a start of communication or a language switch rebuilds every page of every
// tab, so laying a page out from its declarations must stay well under a frame (16 ms) for a
// large page. Also the framework's own cost per item of a read-all (without device traffic).
#include "BenchSupport.h"
#include "framework/ConfigPageBase.h"
#include "framework/PageLayout.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class QuietItem : public CObjEditProcess
{
public:
    bool ReadFromDevice(CDeviceComm*) override
    {
        m_Value = QStringLiteral("12.345");
        return true;
    }
};

class WidePage : public CMyDlgVP
{
public:
    explicit WidePage(int items) : m_Items(std::size_t(items)) {}
    bool OnInitDialog() override
    {
        PageLayout layout(this);
        int n = 0;
        for (QuietItem& item : m_Items)
            layout.Add(this, item, {QStringLiteral("Item%1").arg(n++), 3182, ItemControl::Edit,
                                    kFilterSignedDecimal, QStringLiteral("mA")});
        SelectAll(true);
        return true;
    }
    std::vector<QuietItem> m_Items;
};

void BM_BuildPage(benchmark::State& state)
{
    for (auto _ : state) {
        WidePage page(int(state.range(0)));
        page.Create(nullptr);
        benchmark::DoNotOptimize(page.m_Group.m_Items.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildPage)->Arg(8)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_ReadAllWithoutDevice(benchmark::State& state)
{
    WidePage page(int(state.range(0)));
    page.Create(nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(page.ReadAll());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadAllWithoutDevice)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunOffscreen(argc, argv); }
