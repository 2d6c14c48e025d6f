// The platform's share of I/O costs: code page conversion (every XML text and datagram goes
// through it) and a serial round trip through a pseudo-terminal (a transaction's floor, minus
// the wire and the device).
#include "platform/CodePage.h"
#include "platform/SerialDevice.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

namespace {

// One repeat is 29 UTF-16 units mixing Chinese text, a degree sign and plain ASCII, so the
// conversion meets both wide and single-byte characters; 3000 repeats give 87,000 units.
QString SampleText(int repeats)
{
    QString text;
    for (int i = 0; i < repeats; ++i)
        text += QStringLiteral("温度变送器 Pt100 -200~850℃ 4-20mA ");
    return text;
}

void BM_ToAnsi(benchmark::State& state)
{
    const QString text = SampleText(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ToAnsi(text));
    // QString counts 16-bit units, hence the factor of two: Arg(1) is 29 units, so 58 bytes an
    // iteration.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ToAnsi)->Arg(1)->Arg(3000);

void BM_FromAnsi(benchmark::State& state)
{
    const std::string bytes = ToAnsi(SampleText(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(FromAnsi(bytes));
    // The rate here counts the encoded bytes, not the UTF-16 ones as in BM_ToAnsi, so the two
    // figures have different bases.
    state.SetBytesProcessed(state.iterations() * static_cast<long>(bytes.size()));
}
BENCHMARK(BM_FromAnsi)->Arg(1)->Arg(3000);

// 20 bytes out, echoed back by a thread on the master side, read in again.
void BM_SerialRoundTrip(benchmark::State& state)
{
    QTemporaryDir dir;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    SetSerialPortsFolder(dir.path());
    // The slave side is linked as com1 inside the folder just set, which is how Open(1) below
    // reaches the pseudo-terminal. It must be unlocked before anything opens it.
    if (symlink(ptsname(master), (dir.path() + "/com1").toLocal8Bit().constData()) != 0) {
        state.SkipWithError("no link");
        return;
    }
    SerialDevice device;
    if (!device.Open(1, SerialSettings{115200, 'N', 8, 1})) {
        state.SkipWithError("open failed");
        return;
    }
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        char buffer[64];
        while (!stop) {
            pollfd p{master, POLLIN, 0};
            // The 50 ms limit lets the thread look at the stop flag again when no data comes, so
            // the join below cannot hang on a silent line.
            if (poll(&p, 1, 50) > 0) {
                const ssize_t n = read(master, buffer, sizeof buffer);
                if (n > 0 && write(master, buffer, static_cast<size_t>(n)) != n)
                    break;
            }
        }
    });
    std::uint8_t frame[20] = {0x01, 0x03, 0x00, 0x10};
    std::uint8_t reply[64];
    for (auto _ : state) {
        device.Write(frame, sizeof frame);
        long got = 0;
        // A terminal may deliver the 20 bytes in several pieces, so the reads are added up until
        // the whole frame is back.
        while (got < static_cast<long>(sizeof frame)) {
            const long n = device.Read(reply, sizeof reply, 5000);
            if (n <= 0)
                break;
            got += n;
        }
    }
    // The thread uses the descriptor and the flag by reference, so it is joined before the master
    // is closed.
    stop = true;
    echo.join();
    device.Close();
    close(master);
}
BENCHMARK(BM_SerialRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
