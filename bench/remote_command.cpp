// A remote command's round trip: the control system on 127.0.0.1 asks for one configuration
// value of a simulated Ostra transmitter ("Config"/"UploadToData") and, when the model has a
// calibration page, one monitored value ("SettingGetValue"/"GetValueToData"). The same page
// operation called directly is measured alongside; "overhead_ms" is the difference of the two
// medians (the UDP links, the parsing and the reply), which should stay under 5 ms.
// Under a flood of 1,000 stray datagrams a second on the remote port (from another address, or
// without XML from the control system's own address, also at 5,000 a second) the same command
// is timed again: every command is to be answered within 10 ms of its unflooded round trip;
// "ui_cpu_us_per_stray" is what one stray datagram costs the user-interface thread.
#include "BenchSupport.h"
#include "app/TessarinDlg.h"
#include "automation/MyUdp.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/OstraDevice.h"
#include "devsim/UdpPeers.h"
#include "framework/ParamObjects.h"
#include "framework/SettingPageBase.h"
#include "platform/MessageBox.h"
#include "OstraSelection.h"
#include "SampleInstallation.h"
#include "platform/NestedLoop.h"
#include "platform/SerialDevice.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The simulated device and the program's port selection both take this number; they have to agree
// for the two to meet.
constexpr int kCom = 5;

// Swaps every occurrence of the text in the file. The file is read whole and closed before it is
// reopened truncated. A file that cannot be opened is left as it is without a report, and a text
// that is not found leaves the content the same.
void Replace(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    file.close();
    bytes.replace(from, to);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// Takes its own copy, since it sorts. With an even count it gives the upper of the two middle
// values: 30 samples yield index 15, the sixteenth smallest. No samples give 0.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The Test release of the sample on free ports, with an Ostra model started on COM5.
struct Program
{
    // Declared first and so destroyed last: the folder is removed only after the dialog, the
    // device and the client are gone.
    QTemporaryDir dir;
    // Initialised before the constructor's body runs, so it holds the folder from before the
    // change of directory.
    QString previous = QDir::currentPath();
    devsim::ControlClient client;
    std::unique_ptr<devsim::OstraDevice> device;
    std::unique_ptr<CTessarinDlg> dlg;
    // Empty means the program is up. A constructor that stops half-way leaves its reason here, and
    // the benchmarks pass it on as their skip message.
    QString error;

    // Builds the world in order: the copied configuration is edited first, then the current
    // folder, the serial folder and the simulated device are put in place, and only then is the
    // dialog created and started.
    Program()
    {
        if (!dir.isValid() || !bench::CopySample(dir.path())) {
            error = QStringLiteral("cannot copy the sample installation");
            return;
        }
        const QString xml = dir.path() + QStringLiteral("/ConfigFile/ConfigXML/");
        QFile::remove(xml + QStringLiteral("SplashXml.xml"));
        Replace(xml + QStringLiteral("FrameXml.xml"), "Release=\"User\"", "Release=\"Test\"");
        // Port 0 in the two entries below lets the system pick free ports, so fixed numbers cannot
        // collide with another process. RoundTrip therefore asks the socket for its real port each
        // time.
        g_UdpPortZeroTakesAnyPort = true;
        Replace(xml + QStringLiteral("LocalEntry.xml"), "<myPort>6001</myPort>", "<myPort>0</myPort>");
        Replace(xml + QStringLiteral("LocalEntry.xml"), "<mc6myPort>6003</mc6myPort>", "<mc6myPort>0</mc6myPort>");
        // The client is a member and already exists here, so its actual port can be written in as
        // the one the program replies to.
        Replace(xml + QStringLiteral("LocalEntry.xml"), "<extendPort>6002</extendPort>",
                "<extendPort>" + QByteArray::number(client.Port()) + "</extendPort>");
        QDir::setCurrent(dir.path());
        QDir().mkpath(QStringLiteral("ConfigFile/ports"));
        SetSerialPortsFolder(dir.path() + QStringLiteral("/ConfigFile/ports"));
        device = std::make_unique<devsim::OstraDevice>(dir.path() + QStringLiteral("/ConfigFile/ports"), kCom);
        // Answers each message box at once; nobody is there to press a button during a run.
        SetMessageBoxHandler([](QWidget*, const QString&, const QString&, MbButtons, MbIcon, const MbLabels&) {
            return MbAnswer::Ok;
        });
        dlg = std::make_unique<CTessarinDlg>();
        SetMainWindow(dlg.get());
        if (!dlg->OnInitDialog() || !bench::SelectOstra(*dlg, kCom, "C8051F350")) {
            error = QStringLiteral("cannot start the program on the simulated Ostra");
            return;
        }
        dlg->ModelSelect().OnBnClickedStart();
        SendMessage(dlg.get(), WM_SHOW_UDP_ASSISTANT, 0, 0);
        dlg->UdpAssistant().OnBnClickedUdpControl();
    }

    // The dialog goes first, while the message box handler still answers and the installation is
    // still the current folder. The device and the folder follow as members after this body.
    ~Program()
    {
        if (dlg)
            dlg->DestroyWindow();
        dlg.reset();
        SetMainWindow(nullptr);
        SetMessageBoxHandler(nullptr);
        QDir::setCurrent(previous);
    }

    // One command's round trip in ms; nullopt when no reply came.
    std::optional<double> RoundTrip(const std::string& xml)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!client.Send(xml, g_RemoteUdp.m_Socket.LocalPort()))
            return std::nullopt;
        std::optional<std::string> reply;
        // Client and program share this thread, so a plain blocking wait would keep the program
        // from ever reading the command. The nested loop lets it work while the predicate polls
        // for the reply, for at most 10 seconds.
        RunNestedLoopUntil([&] { return (reply = client.TryReceive()).has_value(); }, 10000);
        if (!reply)
            return std::nullopt;
        return MsSince(start);
    }
};

// Benchmark functions receive only their state, so main lends them its Program through this
// pointer. It is null outside the run.
Program* g_Program = nullptr;

// Times the command and the same operation called directly in turn within each iteration, so a
// slow drift of the machine touches both series alike. Medians of 12 ms and 9 ms would report an
// overhead of 3 ms. A missing reply or a failed direct call ends the benchmark before any counter
// is set.
void Compare(benchmark::State& state, const std::string& xml, const std::function<bool()>& direct)
{
    if (!g_Program || !g_Program->error.isEmpty()) {
        state.SkipWithError(g_Program ? g_Program->error.toStdString().c_str() : "no program");
        return;
    }
    std::vector<double> remote;
    std::vector<double> local;
    for (auto _ : state) {
        const auto rt = g_Program->RoundTrip(xml);
        if (!rt) {
            state.SkipWithError("no reply");
            return;
        }
        remote.push_back(*rt);
        const auto start = std::chrono::steady_clock::now();
        if (!direct()) {
            state.SkipWithError("the page operation failed");
            return;
        }
        local.push_back(MsSince(start));
    }
    state.counters["remote_median_ms"] = Median(remote);
    state.counters["direct_median_ms"] = Median(local);
    state.counters["overhead_ms"] = Median(remote) - Median(local);
}

void BM_ConfigUploadToData(benchmark::State& state)
{
    const std::string xml = "<Step><region>Config</region><actionCommand>UploadToData</actionCommand>"
                            "<targetObject>OutHigh</targetObject></Step>";
    Compare(state, xml, [] {
        ConfigDlg& tab = g_Program->dlg->Config();
        CConfigObjProcess* item = tab.FindParameter(QStringLiteral("OutHigh"));
        if (!item)
            return false;
        // Narrows the selection to the one item the remote command names, so both ways are
        // compared on the same work.
        tab.SelectOnly(item);
        return tab.UploadAllPages();
    });
}
BENCHMARK(BM_ConfigUploadToData)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_GetValueToData(benchmark::State& state)
{
    CMySettingDlgVP* page = g_Program ? g_Program->dlg->Setting().CurrentPage() : nullptr;
    if (!page || !page->IsCreated() || page->m_pValues->m_Items.empty()) {
        state.SkipWithError("the started model has no calibration page with monitored values yet");
        return;
    }
    // The command names this item by its key while the direct call uses the pointer, so both read
    // the same value.
    CConfigObjProcess* value = page->m_pValues->m_Items.front();
    const std::string xml = "<Step><region>SettingGetValue</region><actionCommand>GetValueToData</actionCommand>"
                            "<targetObject>" + value->m_Key.toStdString() + "</targetObject></Step>";
    Compare(state, xml, [value] { return value->ReadFromDevice(&g_DeviceComm); });
}
BENCHMARK(BM_GetValueToData)->Unit(benchmark::kMillisecond)->Iterations(30);

// A command the program answers without the device (it names no item of the model): the UDP
// links, the parsing, the log line and the reply, which should take under 0.5 ms (median). The
// first and last fifty round trips show whether a longer log makes each line dearer.
void BM_CommandWithoutDeviceWork(benchmark::State& state)
{
    if (!g_Program || !g_Program->error.isEmpty()) {
        state.SkipWithError(g_Program ? g_Program->error.toStdString().c_str() : "no program");
        return;
    }
    const std::string xml = "<Step><region>Config</region><actionCommand>UploadToData</actionCommand>"
                            "<targetObject>NoSuchItem</targetObject></Step>";
    // Baselines, because earlier benchmarks have already added requests and log lines. A
    // device_requests of 0 confirms that the command stayed off the serial line.
    const int requestsBefore = g_Program->device->RequestCount();
    const int linesBefore = g_Program->dlg->UdpAssistant().LogList()->count();
    std::vector<double> times;
    for (auto _ : state) {
        const auto rt = g_Program->RoundTrip(xml);
        if (!rt) {
            state.SkipWithError("no reply");
            return;
        }
        times.push_back(*rt);
    }
    // Keeps both ranges inside the samples: 1000 round trips compare the first and last 50, while
    // 30 would make both ranges the whole set.
    const std::size_t edge = std::min<std::size_t>(50, times.size());
    state.counters["median_ms"] = Median(times);
    state.counters["first50_median_ms"] = Median({times.begin(), times.begin() + std::ptrdiff_t(edge)});
    state.counters["last50_median_ms"] = Median({times.end() - std::ptrdiff_t(edge), times.end()});
    state.counters["device_requests"] = g_Program->device->RequestCount() - requestsBefore;
    state.counters["log_lines_added"] = g_Program->dlg->UdpAssistant().LogList()->count() - linesBefore;
}
BENCHMARK(BM_CommandWithoutDeviceWork)->Unit(benchmark::kMillisecond)->Iterations(1000);

// Stray datagrams at a steady rate on their own thread, from a socket of their own, while it lives.
class StrayFlood
{
public:
    StrayFlood(const std::string& from, std::string text, unsigned short toPort, int perSecond)
        : m_sender(from), m_text(std::move(text)), m_port(toPort), m_perSecond(perSecond)
    {
        // Started in the body, when every member Run uses is already initialised.
        m_thread = std::thread([this] { Run(); });
    }
    ~StrayFlood()
    {
        // Run checks the flag once per step, about 1 ms at 1,000 a second, and the join keeps the
        // socket and the text alive until it has ended.
        m_stop = true;
        m_thread.join();
    }
    int Sent() const { return m_sent; }

private:
    void Run()
    {
        // 1,000 a second gives a step of 1,000,000 ns, 5,000 a second 200,000 ns. The rate must be
        // above zero.
        const auto step = std::chrono::nanoseconds(1000000000 / m_perSecond);
        auto next = std::chrono::steady_clock::now();
        while (!m_stop) {
            if (m_sender.Send(m_text, m_port))
                ++m_sent;
            // The deadline advances from the previous deadline, not from now, so a late wake-up is
            // made good by the next sends and the average rate holds.
            next += step;
            std::this_thread::sleep_until(next);
        }
    }

    devsim::ControlClient m_sender;
    std::string m_text;
    unsigned short m_port;
    int m_perSecond;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sent{0};
    std::thread m_thread;
};

// Counts the calling thread only, so the flood's own thread stays out of it. It has to be called
// on the user-interface thread for its figure to mean that thread.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Datagrams the kernel dropped for a full receive buffer, machine-wide.
long UdpReceiveBufferErrors()
{
    std::ifstream snmp("/proc/net/snmp");
    std::string header;
    std::string values;
    // The file comes in pairs of lines, names first and values second, so both are read together.
    // The colon in the prefix keeps the UdpLite pair from matching. Without the field the result
    // is -1.
    while (std::getline(snmp, header) && std::getline(snmp, values)) {
        if (header.rfind("Udp:", 0) != 0)
            continue;
        std::istringstream names(header);
        std::istringstream numbers(values);
        std::string name;
        std::string number;
        // Both lines start with the same label, so stepping through them together keeps each name
        // beside its number.
        while (names >> name && numbers >> number) {
            if (name == "RcvbufErrors")
                return std::stol(number);
        }
    }
    return -1;
}

// range(0): 0 strays from another address, 1 strays without XML from the control system's own
// address (another port); range(1): strays a second.
void BM_ConfigUploadUnderStrayFlood(benchmark::State& state)
{
    if (!g_Program || !g_Program->error.isEmpty()) {
        state.SkipWithError(g_Program ? g_Program->error.toStdString().c_str() : "no program");
        return;
    }
    const int kRate = int(state.range(1));
    constexpr int kCommands = 40;
    const bool fromThePeer = state.range(0) == 1;
    const std::string xml = "<Step><region>Config</region><actionCommand>UploadToData</actionCommand>"
                            "<targetObject>OutHigh</targetObject></Step>";
    // The stray from the other address is a well-formed command, so only its sender sets it apart;
    // the one from the control system's address has no XML at all.
    const std::string stray = fromThePeer ? std::string("\x01 not a command")
                                          : "<Step><region>Null</region><actionCommand>ShowWindow</actionCommand>"
                                            "<targetObject>DebugDlg</targetObject></Step>";
    const unsigned short port = g_RemoteUdp.m_Socket.LocalPort();
    // The predicate never holds, so the loop runs its full time and the program goes on handling
    // datagrams meanwhile.
    auto idle = [](int ms) { RunNestedLoopUntil([] { return false; }, ms); };
    for (auto _ : state) {
        std::vector<double> quiet;
        std::vector<double> flooded;
        int answered = 0;
        for (int i = 0; i < kCommands; ++i) {
            if (const auto rt = g_Program->RoundTrip(xml))
                quiet.push_back(*rt);
        }
        // What the thread spends over two seconds without strays; the same span under the flood is
        // compared with it.
        double idleCpu = ThreadCpuMs();
        idle(2000);
        idleCpu = ThreadCpuMs() - idleCpu;

        const long dropsBefore = UdpReceiveBufferErrors();
        // Lives to the end of the iteration, so strays keep coming through both the processor
        // measurement and the timed commands.
        StrayFlood flood(fromThePeer ? "127.0.0.1" : "127.0.0.2", stray, port, kRate);
        // Lets the flood settle for half a second before the counts and the processor time are
        // sampled.
        idle(500);
        const int sentBefore = flood.Sent();
        double floodCpu = ThreadCpuMs();
        idle(2000);
        floodCpu = ThreadCpuMs() - floodCpu;
        const int straysMeasured = flood.Sent() - sentBefore;
        const auto floodStart = std::chrono::steady_clock::now();
        const int sentAtStart = flood.Sent();
        for (int i = 0; i < kCommands; ++i) {
            if (const auto rt = g_Program->RoundTrip(xml)) {
                flooded.push_back(*rt);
                ++answered;
            }
        }
        const double floodSeconds = MsSince(floodStart) / 1000;
        const int straysDuringCommands = flood.Sent() - sentAtStart;
        const long dropsAfter = UdpReceiveBufferErrors();

        state.counters["quiet_median_ms"] = Median(quiet);
        state.counters["flooded_median_ms"] = Median(flooded);
        // The largest element of an empty range cannot be read, so no answers at all report 0.
        state.counters["flooded_max_ms"] = flooded.empty() ? 0 : *std::max_element(flooded.begin(), flooded.end());
        state.counters["penalty_ms"] = Median(flooded) - Median(quiet);
        state.counters["answered"] = answered;
        state.counters["quiet_answered"] = double(quiet.size());
        state.counters["commands"] = kCommands;
        state.counters["strays_per_s"] = straysDuringCommands / std::max(floodSeconds, 1e-3);
        // With 150 ms under the flood, 50 ms idle and 2000 strays sent, this gives 100 * 1000 /
        // 2000 = 50 microseconds each. Strays are counted as sent, not as received.
        state.counters["ui_cpu_us_per_stray"] =
            straysMeasured > 0 ? (floodCpu - idleCpu) * 1000 / straysMeasured : 0;
        state.counters["kernel_drops"] = double(dropsAfter - dropsBefore);
        state.counters["rcvbuf_granted"] = g_RemoteUdp.m_GrantedReceiveBuffer;
    }
    state.SetLabel(fromThePeer ? "no XML from the peer's address" : "from another address");
}
BENCHMARK(BM_ConfigUploadUnderStrayFlood)
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Args({1, 5000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, which picks its platform plugin when constructed. A value
    // already set in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (!bench::LanguageModulesLoad())
        return 1;
    benchmark::Initialize(&argc, argv);
    {
        // The inner block destroys the program while QApplication still exists, as its widgets
        // require, and the pointer is cleared before that.
        Program program;
        g_Program = &program;
        benchmark::RunSpecifiedBenchmarks();
        g_Program = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
