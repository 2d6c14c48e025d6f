// devsim: runs one simulated device or multimeter on a pseudo-terminal linked as a COM port.
#include "devsim/BrennikDevice.h"
#include "devsim/CavelDevice.h"
#include "devsim/Devices.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/JaskDevice.h"
#include "devsim/LineIdentity.h"
#include "devsim/NimboDevice.h"
#include "devsim/HeskDevice.h"
#include "devsim/LiveRegisters.h"
#include "devsim/LumboDevice.h"
#include "devsim/PelkoDevice.h"
#include "devsim/OstraDevice.h"
#include "devsim/SorrelDevice.h"
#include "devsim/YelvanDevice.h"
#include "devsim/UdpPeers.h"
#include "devsim/WendDevice.h"
#include "platform/CodePage.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// main passes this text through QString::arg, which puts the comma-separated fault names in place
// of %1 near the end. A second %1 anywhere in the text would be filled with the same names. The
// raw literal ends at the first closing parenthesis followed directly by a double quote, so that
// pair can't be used inside the text.
const char* kUsage = R"(Usage: devsim --framing NAME --com N [options]
       devsim --framing gateway [--udp-port P] [gateway options]
       devsim --framing client --to P --send TEXT [--listen P] [--from ADDRESS]

Runs a simulated device (or multimeter) on a pseudo-terminal and links it as
"comN" in the ports folder, where the program finds COM port N. Runs until
interrupted (Ctrl+C); the link is removed on exit. The first line printed,
"devsim: ... device on COMN ...", tells that the device is set up and answers.
The exclusive mark a killed program left on the line (no program holds the
line's lock) is cleared, and said; a connected program's mark is never touched.

Framings:
  regular     7-byte Regular framing (Ostra, Rundel, Hesk, Lumbo, Pelko lines):
              command 2 reads, 1 writes two bytes, 13 stores
  ostra       an Ostra transmitter on the Regular framing: its register map,
              the store at 511 (13) and the linearisation tables (20, 21)
  rundel      a Rundel output module on the Regular framing
  hesk        a Hesk isolator on the Regular framing: its register map, no
              store command; samples (5, 4) and output drives (6, 7) for
              calibration, ended by 13 at 352
  lumbo       a Lumbo splitter (one input, four outputs) on the Regular
              framing: its register map, no store command; input samples
              (5), output drives (6 to 9) and the fixed output (352, 14),
              ended by 13 at 352
  pelko       a Nabbit-Pelko converter on the Regular framing: addresses
              count 16-bit words (also for --u16), command 9 at 0 with the
              code 0x5AA5 restores its defaults, 8 backs them up; 12 drives
              the output with a raw value
  register    20-byte register framing "COMforBrennik": 12/22/32 read 1/2/4
              bytes, 11/21/31 write them, 91 commits, 92 discards, 0 is the
              link check
  brennik, nimbo, cavel, dorsalo, sorrel
              a device of that line on the register framing: its register
              map (other registers and widths unanswered), commit 91 and
              discard 92 at 0 on a stored image, link check 0; requests
              framed by the codes A5 ... 5A (165/90, the "User" release) are
              taken as well as AA ... 55
  wend        a Wend transmitter or alarm end on the register framing: its
              register map (inputs, Modbus, outputs, relays, live values),
              commit and discard as above, the codes 182/107 to registers 1
              and 2; requests framed B6 ... 6B (the "User" release) are taken
  modbus      Modbus RTU slave: function 3 (holding), 4 (input), 6 (write)
  yelvan      a Yelvan relay on the register framing: its register map, 16-bit
              registers read with 2 and written with 1 (at once, no commit),
              the probe 13 at 511; in the "User" release add --auth C3:3C
  jask-pruvo  a Jask-Pruvo device on Modbus RTU (slave 10): its register map
              (--type Vorlant, the default, or Ulmetra) and the save (170 to 513)
  jask-zindel a Jask-Zindel device on Modbus RTU (slave 7): its register map and
              the save (3 to 512)
  keithley    Keithley 2000: answers every "...?" with the reading
  fluke       Fluke 8845: answers every "...?;" with the reading
  gateway     the calibrator's UDP gateway on 127.0.0.1 (no --com): prints
              every "Step" text it gets, answers MC6MeasureV/MC6MeasureI
  client      a control system: sends one command to the program's remote
              port and prints the reply it receives on its own port
              (--listen; waits up to 10 s)
              Both print the program's GBK texts as UTF-8; the client sends
              its command in GBK.

Options:
  --ports DIR         ports folder (default: ConfigFile/ports)
  --com N             COM number to link (1 to 32); an existing comN that
                      is not a simulator's leftover (a link to a gone
                      pseudo-terminal) is refused, never replaced
  --slave N           Modbus slave address (default 1)
  --word-addressed    register framing: addresses count 16-bit words
  --auth XX:YY        register framing: write-authorisation start and end
                      bytes (hex) accepted besides AA and 55
  --auth-required     refuse writes, commit and discard framed AA ... 55
  --user-locked       brennik ... dorsalo, wend: writes, commit and discard
                      framed AA ... 55 go unanswered (a device sold for "User")
  --commit-needs-codes
                      brennik, nimbo, dorsalo, wend: a commit framed AA ... 55
                      is answered only after both code registers got the codes
  --silence CMD@A     brennik ... dorsalo, wend, sorrel: never answer command
                      CMD at address A (repeatable)
  --store-probe       register framing: answer the store probe (command 13)
                      as the Yelvan devices do
  --u8 A=V  --u16 A=V  --i32 A=V  --float A=V
                      preset memory at address A (decimal or 0x hex)
  --script-u8 A=V,V,...  --script-u16 A=V,V,...  --script-i32 A=V,V,...
  --script-float A=V,V,...
                      map devices (ostra ... pelko, brennik ... sorrel, yelvan):
                      live readings of register A, each read takes the next,
                      the last one stays (a process value that moves)
  --script-mode A@B,B=M,M:V,V,...
                      brennik ... dorsalo, wend, sorrel: float readings of
                      register A while the bytes at B,B hold the modes M,M
                      (a calibration page's measuring mode); repeatable
  --holding R=V  --input R=V
                      preset a Modbus holding or input register
  --type NAME         jask-pruvo: register map "Vorlant" or "Ulmetra"
  --reading V         multimeter reading (default 0)
  --readings V,V,...  readings for the next queries, in order
  --meter-reply KIND  reading (default), garbage, half (number cut off before
                      its exponent), prompt (only "=>") or short (two
                      significant digits, "+4.5E-03")
  --prompt            Fluke: "=>" prompt after every answer
  --lag               a query runs only at the next line end, so each request
                      gets the answer to the one before it
  --udp-port P        gateway: port to bind (default: any free, printed)
  --gateway-mode M    value (default), echo (MC6V/MC6I first), garbage,
                      silence, late, wrong-source (from 127.0.0.2)
  --value TEXT        gateway: the value text (default 1.00000)
  --values T,T,...    gateway: value texts for the measurements, in order, then
                      the same again from the first (one flow run after another)
  --late-ms MS        gateway: delay of the late mode (default 300)
  --to P --send TEXT  client: the program's remote port and the command
  --listen P          client: the port the reply comes to, the program's
                      control-system port (default 6002, the sample's
                      extendPort; 0: any free port, said on standard
                      error before the command goes). The program answers to
                      another port only once its UDP page names that port
                      and is applied.
  --from ADDRESS      client: source address (default 127.0.0.1; any
                      127.x.y.z works on Linux)
  --reply-delay MS    wait before every reply (default 0)
  --fault NAME[:N]    misbehave on the next N requests (N = -1: always;
                      default 1); repeat to queue several. Names:
                      %1
  --verbose           print every request received
  --help              this text

Example (try the program without hardware; ./run.sh runs the program in
~/.local/share/tessarin, whose ports folder is ConfigFile/ports there):
  devsim --framing ostra --com 3 --ports ~/.local/share/tessarin/ConfigFile/ports
)";

// Set once by OnSignal and never cleared. The gateway loop in RunUdpPeer and the main loop both
// test it between sleeps of 50 ms, so the program leaves a loop within about that time of a
// signal. It is atomic because a signal handler writes it while ordinary code reads it.
std::atomic<bool> g_stop{false};

// Does nothing but raise the flag: printing, freeing memory or removing files is not allowed in a
// signal handler. The loops see the flag and return normally, so destructors run and clean up
// outside the handler.
void OnSignal(int)
{
    g_stop = true;
}

// Splits "A=V" at the first '=' and converts only the address; the value stays text because its
// type depends on the option that carried it. Base 0 takes decimal, 0x hex and, with a leading
// zero, octal: "0x110=5" gives a = 272 and value "5", while "010=5" gives a = 8. An empty value
// passes here and fails later in the caller's number conversion.
bool ParsePair(const QString& text, unsigned& a, QString& value)
{
    const int eq = text.indexOf('=');
    // Text without '=' gives -1 and text that starts with '=' gives 0; both lack a usable address.
    if (eq <= 0)
        return false;
    bool ok = false;
    a = text.left(eq).toUInt(&ok, 0);
    value = text.mid(eq + 1);
    return ok;
}

// "A@B,B=M,M:V,V,...": readings of float register A while the bytes B hold the modes M.
bool AddModeScript(devsim::RegisterMapDevice& device, const QString& text)
{
    // Four groups: address, mode byte addresses, modes, readings. Each of the first three runs to
    // the next separator, so "100@8,9=1,2:3.5,4" gives "100", "8,9", "1,2" and "3.5,4". Being
    // static, the pattern is built once, however many scripts are given.
    static const QRegularExpression form(QStringLiteral("^([^@]+)@([^=]+)=([^:]+):(.+)$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    const unsigned address = m.captured(1).toUInt(&ok, 0);
    // Keeps the address within 16 bits, the same limit --silence applies to its addresses.
    if (!ok || address > 0xFFFF)
        return false;
    std::vector<unsigned> modeBytes;
    for (const QString& b : m.captured(2).split(',')) {
        // The value is stored before it is checked. That does no harm, as a bad one makes the
        // function return with the local vector, before the device is touched.
        modeBytes.push_back(b.toUInt(&ok, 0));
        if (!ok || modeBytes.back() > 0xFFFF)
            return false;
    }
    std::vector<std::uint8_t> modes;
    for (const QString& mode : m.captured(3).split(',')) {
        const unsigned n = mode.toUInt(&ok, 0);
        // Checked before the cast below, which would otherwise fold 256 to 0 and match the wrong
        // mode.
        if (!ok || n > 255)
            return false;
        modes.push_back(static_cast<std::uint8_t>(n));
    }
    // Modes belong to mode bytes by position, so "8,9=1,2" wants 1 at 8 and 2 at 9. With unequal
    // counts, such as "8,9=1", one side would have no partner.
    if (modes.size() != modeBytes.size())
        return false;
    std::vector<float> readings;
    for (const QString& r : m.captured(4).split(',')) {
        readings.push_back(r.toFloat(&ok));
        // toFloat also accepts "inf" and "nan" as numbers, so ok alone is not enough to keep them
        // out of the readings.
        if (!ok || !std::isfinite(readings.back()))
            return false;
    }
    // Reached only once all four parts have parsed, so a script that is refused leaves the device
    // as it was. The pattern demands some text after the colon and each piece must convert, so
    // readings holds at least one value here.
    device.ScriptByMode(address, modeBytes, modes, readings);
    return true;
}

// Prints the message with a pointer to --help and returns the exit status 2, so a caller can write
// "return Fail(...)" from main or RunUdpPeer. Status 2 means that the run was refused or could not
// be set up; the client's missing reply uses 1 instead.
int Fail(const QString& message)
{
    std::fprintf(stderr, "devsim: %s (see devsim --help)\n", message.toLocal8Bit().constData());
    return 2;
}

// Formats bytes for the --verbose request list as two upper-case hex digits each, zero-padded and
// separated by spaces: 10 and 255 become "0A FF". The trailing space left by the loop is trimmed,
// and an empty request gives an empty text.
QString Hex(const devsim::Bytes& bytes)
{
    QString text;
    for (std::uint8_t b : bytes)
        text += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return text.trimmed();
}

}  // namespace

// Runs the client for one exchange or the gateway until a signal, and returns the exit status for
// main. Text options arrive null when they were not given; that is how a missing --send or --value
// is told apart. Exceptions from the gateway or the client's exchange end in the outer handler as
// status 2.
int RunUdpPeer(const QString& framing, int udpPort, const QString& mode, const QString& value,
               const QStringList& values, int lateMs, int to, const QString& send, const QString& from,
               int listenPort)
{
    try {
        if (framing == "client") {
            // Port 0 is refused here because a datagram can't be addressed to it. For --listen
            // below, 0 is allowed and lets the system choose.
            if (to < 1 || to > 65535 || send.isNull())
                return Fail("the client needs --to P and --send TEXT");
            if (listenPort < 0 || listenPort > 65535)
                return Fail("--listen takes a port 0 to 65535");
            // Declared outside the inner try so that it lives on for the exchange. The inner try
            // covers the construction alone, so that its failure gets a message naming the address
            // and port instead of the general one at the end.
            std::unique_ptr<devsim::ControlClient> client;
            try {
                client = std::make_unique<devsim::ControlClient>(from.toStdString(),
                                                                 static_cast<unsigned short>(listenPort));
            } catch (const std::exception&) {
                return Fail(QStringLiteral("cannot listen on %1 port %2 (in use? choose another with --listen)")
                                .arg(from).arg(listenPort));
            }
            // A port the system chose is said before anything is sent, on standard error so
            // that standard output stays the reply alone.
            if (listenPort == 0) {
                std::fprintf(stderr, "devsim: client listening on %s port %d\n", from.toLocal8Bit().constData(),
                             client->Port());
                std::fflush(stderr);
            }
            // The program reads and writes datagrams in its code page; the terminal is UTF-8.
            if (!client->Send(ToAnsi(send), static_cast<unsigned short>(to)))
                return Fail("cannot send");
            // The wait is in milliseconds and the message below states it as 10 s; the usage text
            // does too. Change all three together.
            const auto reply = client->Receive(10000);
            if (!reply) {
                std::printf("devsim: no reply within 10 s on %s port %d (the program answers to its "
                            "control-system address, extendIP and extendPort in LocalEntry.xml)\n",
                            from.toLocal8Bit().constData(), client->Port());
                // Status 1 lets a calling script tell "sent, but no answer" from a bad command
                // line or a failed set-up, which give 2.
                return 1;
            }
            // The reply is converted from the program's code page to UTF-8 for the terminal, the
            // reverse of what was done to the command before it was sent.
            std::printf("%s\n", FromAnsi(*reply).toUtf8().constData());
            return 0;
        }
        // Without --udp-port this is 0 and the system picks a port; the line printed below takes
        // the real number from gateway.Port().
        devsim::CalibratorGateway gateway(static_cast<unsigned short>(udpPort));
        using M = devsim::CalibratorGateway::Mode;
        // Maps the names accepted by --gateway-mode to the gateway's modes. A new mode needs an
        // entry here and a mention in the usage text; a name not in the table is refused after the
        // loop.
        const std::pair<const char*, M> modes[] = {{"value", M::Value},       {"echo", M::Echo},
                                                   {"garbage", M::Garbage},   {"silence", M::Silence},
                                                   {"late", M::Late},         {"wrong-source", M::WrongSource}};
        bool known = false;
        for (const auto& [name, m] : modes) {
            if (mode == QLatin1String(name)) {
                gateway.SetMode(m);
                known = true;
            }
        }
        if (!known)
            return Fail("bad --gateway-mode " + mode);
        // Without --value the call is skipped, so the gateway keeps its own default text.
        if (!value.isNull())
            gateway.SetValueText(value.toStdString());
        std::vector<std::string> script;
        for (const QString& v : values)
            script.push_back(v.toStdString());
        // The true asks for the list to start again from its first text after the last one, as the
        // usage text says of --values. Without the option an empty list is passed.
        gateway.ScriptValues(std::move(script), true);
        gateway.SetLateMs(lateMs);
        // This path returns before main installs its own handlers, so the gateway needs them here.
        // The client has returned by now and never installs any: Ctrl+C ends its wait at once.
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        std::printf("devsim: calibrator gateway on 127.0.0.1 port %d\n", gateway.Port());
        // Standard output is block-buffered when it goes to a pipe or file. Without the flush, a
        // script waiting for the port number would not see it.
        std::fflush(stdout);
        // Counts the texts already printed. Texts() is asked for the whole list on each pass and
        // only the entries from this index on are new: with shown = 2 and three texts, just "step
        // 3" is printed. This relies on entries keeping their positions.
        std::size_t shown = 0;
        while (!g_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const auto texts = gateway.Texts();
            for (; shown < texts.size(); ++shown)
                std::printf("step %zu:\n%s\n", shown + 1, FromAnsi(texts[shown]).toUtf8().constData());
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception& e) {
        return Fail(QString::fromLocal8Bit(e.what()));
    }
}

// Works in a fixed order: read all options, hand over to RunUdpPeer for the UDP framings, build
// the device, apply presets, scripts, faults and reply delay, announce the device, then poll until
// a signal. Options that need the device are kept as text until it exists. A failure at any stage
// returns normally, so a simulator already built is destroyed on the way out.
int main(int argc, char** argv)
{
    // Used for its decoded argument list; the event loop is never started. Code that relied on
    // queued signals or timers in this thread would not run.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString framing, ports = QStringLiteral("ConfigFile/ports"), jaskType = QStringLiteral("Vorlant");
    int com = 0, slave = 1, replyDelay = 0;
    bool wordAddressed = false, authRequired = false, verbose = false, storeProbe = false;
    bool userLocked = false, commitNeedsCodes = false;
    QStringList silences;
    QStringList modeScripts;
    QStringList scripts;
    QStringList gatewayValues;
    // -1 stands for "no --auth given". The parser refuses negative codes, so testing authStart
    // alone later tells whether both are set.
    int authStart = -1, authEnd = -1;
    double reading = 0;
    QStringList presets, faults;
    std::vector<double> readings;
    QString meterReply = QStringLiteral("reading"), gatewayMode = QStringLiteral("value"), gatewayValue, send, from = QStringLiteral("127.0.0.1");
    bool prompt = false, lag = false;
    int udpPort = 0, lateMs = 300, to = 0, listenPort = 6002;

    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the following argument as the option's value and moves i past it. At the end of
        // the list it returns false without moving, and the chain falls through to the "unknown or
        // incomplete" message. It must stand after the && in each test: called before the name
        // matched, it would swallow an argument. A value that itself begins with "--" is taken as
        // it is.
        auto next = [&](QString& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        QString v;
        if (a == "--help" || a == "-h") {
            // Leaves as soon as it is reached, so options after --help are not looked at, while a
            // bad one before it has already ended the run.
            std::printf("%s", QString::fromUtf8(kUsage).arg(devsim::FaultNames().join(", ")).toLocal8Bit().constData());
            return 0;
        } else if (a == "--framing" && next(v)) {
            framing = v;
        } else if (a == "--com" && next(v)) {
            // toInt gives 0 for text that is not a number, and the range check after the loop
            // refuses 0 along with a missing --com.
            com = v.toInt();
        } else if (a == "--ports" && next(v)) {
            ports = v;
        } else if (a == "--slave" && next(v)) {
            slave = v.toInt(nullptr, 0);
        } else if (a == "--type" && next(v)) {
            jaskType = v;
        } else if (a == "--word-addressed") {
            wordAddressed = true;
        } else if (a == "--auth" && next(v)) {
            const QStringList parts = v.split(':');
            bool ok1 = false, ok2 = false;
            // With anything but two parts both flags stay false and the check below refuses the
            // option. "C3:3C" gives 195 and 60; the base is 16 even without a 0x prefix.
            if (parts.size() == 2) {
                authStart = parts[0].toInt(&ok1, 16);
                authEnd = parts[1].toInt(&ok2, 16);
            }
            if (!ok1 || !ok2 || authStart > 255 || authEnd > 255 || authStart < 0 || authEnd < 0)
                return Fail("bad --auth " + v);
        } else if (a == "--auth-required") {
            authRequired = true;
        } else if (a == "--user-locked") {
            userLocked = true;
        } else if (a == "--commit-needs-codes") {
            commitNeedsCodes = true;
        } else if (a == "--silence" && next(v)) {
            // Kept as text; the command and address are checked when the register map device is
            // built.
            silences << v;
        } else if (a == "--script-mode" && next(v)) {
            modeScripts << v;
        } else if (a == "--store-probe") {
            storeProbe = true;
        } else if ((a == "--u8" || a == "--u16" || a == "--i32" || a == "--float" || a == "--holding" || a == "--input") && next(v)) {
            // The option's name and its value are joined by one space and split there again once
            // the device exists. "--u16 0x110=64" is stored as it stands. All preset kinds share
            // one list, so they are applied in command-line order and a later one for the same
            // register overwrites an earlier one.
            presets << a + ' ' + v;
        } else if ((a == "--script-u8" || a == "--script-u16" || a == "--script-i32" || a == "--script-float")
                   && next(v)) {
            scripts << a + ' ' + v;
        } else if (a == "--reading" && next(v)) {
            reading = v.toDouble();
        } else if (a == "--readings" && next(v)) {
            // Repeated --readings options add to the same list, whereas a repeated --values
            // replaces the one before.
            for (const QString& r : v.split(','))
                readings.push_back(r.toDouble());
        } else if (a == "--meter-reply" && next(v)) {
            meterReply = v;
        } else if (a == "--prompt") {
            prompt = true;
        } else if (a == "--lag") {
            lag = true;
        } else if (a == "--udp-port" && next(v)) {
            udpPort = v.toInt();
        } else if (a == "--gateway-mode" && next(v)) {
            gatewayMode = v;
        } else if (a == "--value" && next(v)) {
            gatewayValue = v;
        } else if (a == "--values" && next(v)) {
            gatewayValues = v.split(',');
        } else if (a == "--late-ms" && next(v)) {
            lateMs = v.toInt();
        } else if (a == "--to" && next(v)) {
            to = v.toInt();
        } else if (a == "--send" && next(v)) {
            send = v;
        } else if (a == "--listen" && next(v)) {
            bool ok = false;
            // Conversion is checked here, unlike for the other ports, because 0 is a valid choice
            // for --listen and toInt also returns 0 for text that is no number.
            listenPort = v.toInt(&ok);
            if (!ok)
                return Fail("--listen takes a port number, not " + v);
        } else if (a == "--from" && next(v)) {
            from = v;
        } else if (a == "--reply-delay" && next(v)) {
            replyDelay = v.toInt();
        } else if (a == "--fault" && next(v)) {
            faults << v;
        } else if (a == "--verbose") {
            verbose = true;
        } else {
            // Also reached by a known option whose value is missing, because next() then returned
            // false and no other branch matches.
            return Fail("unknown or incomplete option " + a);
        }
    }
    // Comes before the --com check because these two framings use UDP and have no COM port.
    if (framing == "gateway" || framing == "client")
        return RunUdpPeer(framing, udpPort, gatewayMode, gatewayValue, gatewayValues, lateMs, to, send, from,
                          listenPort);
    if (com < 1 || com > 32)
        return Fail("--com N (1 to 32, as the program lists them) is required");

    // Before the link exists: a signal from then on still removes it on the way out, a closed
    // terminal's hang-up included.
    std::signal(SIGINT, OnSignal);
    // SIGTERM and SIGHUP get the same handler as Ctrl+C. Their default action would end the
    // process at once, with no destructors run.
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGHUP, OnSignal);
    // With SIGPIPE ignored, a write to a pipe whose reader has gone fails with an error instead of
    // killing the process, so the program can still end through its normal path.
    std::signal(SIGPIPE, SIG_IGN);
    // Decides both who may use --script-mode and which framings enter the register map branch
    // below. That branch's last else builds a DorsaloDevice, so a name added here without its own
    // case there would silently run as dorsalo.
    const QStringList registerMapFramings{"brennik", "nimbo", "cavel", "dorsalo", "wend", "sorrel"};
    // Only the register map branch reads the mode scripts. Without this check another framing
    // would drop them without a word.
    if (!modeScripts.isEmpty() && !registerMapFramings.contains(framing))
        return Fail("--script-mode needs a register map device (brennik ... dorsalo, wend, sorrel)");
    // sim owns the device. The four pointers below look into it and stay null where the framing
    // has no such part; the preset and script steps use that to refuse options that don't fit.
    // They remain valid after the unique_ptr is moved, since the object itself stays where it is,
    // but not beyond sim.
    std::unique_ptr<devsim::Simulator> sim;
    devsim::RegisterMemory* memory = nullptr;
    devsim::ModbusDevice* modbus = nullptr;
    devsim::JaskDevice* jask = nullptr;
    devsim::LiveRegisters* live = nullptr;
    try {
        if (framing == "regular") {
            auto d = std::make_unique<devsim::RegularDevice>(ports, com);
            // Taken before the move, which leaves d null. The branches below keep the same order.
            memory = &d->Memory();
            sim = std::move(d);
        } else if (framing == "ostra" || framing == "rundel" || framing == "hesk" || framing == "lumbo"
                   || framing == "pelko") {
            std::unique_ptr<devsim::RegularMapDevice> d;
            if (framing == "ostra")
                d = std::make_unique<devsim::OstraDevice>(ports, com);
            else if (framing == "rundel")
                d = std::make_unique<devsim::RundelDevice>(ports, com);
            else if (framing == "hesk")
                d = std::make_unique<devsim::HeskDevice>(ports, com);
            else if (framing == "lumbo")
                d = std::make_unique<devsim::LumboDevice>(ports, com);
            else
                d = std::make_unique<devsim::PelkoDevice>(ports, com);
            // These devices offer both a memory for presets and live registers for scripts. The
            // plain regular and register framings set memory alone, so they take --u16 but refuse
            // --script-u16.
            live = &d->Live();
            memory = &d->Memory();
            sim = std::move(d);
        } else if (framing == "register") {
            // The last argument is the number of bytes one address step stands for: 2 with
            // --word-addressed, otherwise 1.
            auto d = std::make_unique<devsim::RegisterDevice>(ports, com, wordAddressed ? 2 : 1);
            // The requirement from --auth-required is handed over only together with a pair of
            // codes, here and for yelvan.
            if (authStart >= 0)
                d->SetAuthorisation(static_cast<std::uint8_t>(authStart), static_cast<std::uint8_t>(authEnd), authRequired);
            if (storeProbe)
                devsim::AnswerStoreProbe(*d);
            memory = &d->Memory();
            sim = std::move(d);
        } else if (registerMapFramings.contains(framing)) {
            std::unique_ptr<devsim::RegisterMapDevice> d;
            if (framing == "brennik")
                d = std::make_unique<devsim::BrennikDevice>(ports, com);
            else if (framing == "nimbo")
                d = std::make_unique<devsim::NimboDevice>(ports, com);
            else if (framing == "cavel")
                d = std::make_unique<devsim::CavelDevice>(ports, com);
            else if (framing == "wend")
                d = std::make_unique<devsim::WendDevice>(ports, com);
            else if (framing == "sorrel")
                d = std::make_unique<devsim::SorrelDevice>(ports, com);
            else
                d = std::make_unique<devsim::DorsaloDevice>(ports, com);
            d->SetUserLocked(userLocked);
            d->SetCommitNeedsCodes(commitNeedsCodes);
            for (const QString& silence : silences) {
                bool ok1 = false, ok2 = false;
                // "12@0x110" silences command 12 at address 272. The limits match the types the
                // device takes: the command goes into one byte and the address stays within 16
                // bits.
                const unsigned command = silence.section('@', 0, 0).toUInt(&ok1, 0);
                const unsigned address = silence.section('@', 1).toUInt(&ok2, 0);
                if (!ok1 || !ok2 || command > 255 || address > 0xFFFF || !silence.contains('@'))
                    return Fail("bad --silence " + silence);
                d->SilenceAt(static_cast<std::uint8_t>(command), address);
            }
            // Scripts are handed to the device one by one, so those before a bad one have already
            // been added; the return then destroys the device with them.
            for (const QString& script : modeScripts)
                if (!AddModeScript(*d, script))
                    return Fail("bad --script-mode " + script);
            live = &d->Live();
            memory = &d->Memory();
            sim = std::move(d);
        } else if (framing == "modbus") {
            auto d = std::make_unique<devsim::ModbusDevice>(ports, com, static_cast<std::uint8_t>(slave));
            // Set for the plain modbus framing alone. The Jask devices go through their own
            // pointer, because their setters can refuse a register.
            modbus = d.get();
            sim = std::move(d);
        } else if (framing == "yelvan") {
            auto d = std::make_unique<devsim::YelvanDevice>(ports, com);
            // The codes are given at run time: "--auth C3:3C" makes the relay take requests framed
            // 195 and 60.
            if (authStart >= 0)
                d->SetAuthorisation(static_cast<std::uint8_t>(authStart), static_cast<std::uint8_t>(authEnd), authRequired);
            live = &d->Live();
            memory = &d->Memory();
            sim = std::move(d);
        } else if (framing == "jask-pruvo" || framing == "jask-zindel") {
            // Holds for jask-zindel as it stands. --type is read and checked for jask-pruvo only,
            // where "Vorlant" is the default.
            devsim::JaskDevice::Model model = devsim::JaskDevice::Model::Zindel;
            if (framing == "jask-pruvo") {
                if (jaskType != "Vorlant" && jaskType != "Ulmetra")
                    return Fail("--type must be Vorlant or Ulmetra");
                model = jaskType == "Vorlant" ? devsim::JaskDevice::Model::PruvoVorlant
                                              : devsim::JaskDevice::Model::PruvoUlmetra;
            }
            auto d = std::make_unique<devsim::JaskDevice>(ports, com, model);
            jask = d.get();
            sim = std::move(d);
        } else if (framing == "keithley" || framing == "fluke") {
            auto d = std::make_unique<devsim::MeterDevice>(ports, com, framing == "keithley"
                                                                          ? devsim::MeterDevice::Model::Keithley2000
                                                                          : devsim::MeterDevice::Model::Fluke8845);
            d->SetReading(reading);
            d->ScriptReadings(readings);
            d->SetPrompt(prompt);
            d->SetLag(lag);
            using R = devsim::MeterDevice::Reply;
            // "reading" needs no call, as the device is left with its usual reply; a name that
            // matches nothing returns before the device is handed to sim.
            if (meterReply == "garbage")
                d->SetReplyKind(R::Garbage);
            else if (meterReply == "half")
                d->SetReplyKind(R::HalfNumber);
            else if (meterReply == "prompt")
                d->SetReplyKind(R::LonePrompt);
            else if (meterReply == "short")
                d->SetReplyKind(R::ShortForm);
            else if (meterReply != "reading")
                return Fail("bad --meter-reply " + meterReply);
            sim = std::move(d);
        } else {
            return Fail("--framing must be regular, ostra, rundel, hesk, lumbo, pelko, register, brennik, nimbo, "
                        "cavel, dorsalo, wend, sorrel, yelvan, modbus, jask-pruvo, jask-zindel, keithley, fluke, gateway or "
                        "client");
        }
    } catch (const devsim::LinkTaken& e) {
        // Gives the same status 2 as Fail but without the pointer to --help. It has to stay ahead
        // of the general handler to be chosen for this type.
        std::fprintf(stderr, "devsim: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        return Fail(QString::fromLocal8Bit(e.what()));
    }

    for (const QString& p : presets) {
        // The first space separates the option's name from "A=V"; option names hold no space, so
        // spaces inside the value do no harm.
        const QString kind = p.section(' ', 0, 0);
        unsigned address = 0;
        QString value;
        if (!ParsePair(p.section(' ', 1), address, value))
            return Fail("bad preset " + p);
        bool ok = false;
        if (kind == "--holding" || kind == "--input") {
            const unsigned v = value.toUInt(&ok, 0);
            // jask and modbus are never both set. The Jask setters return false for a register
            // outside the device's map, which ends the run here. With a bad number this block is
            // skipped and the next check reports it, since modbus is null for a Jask device.
            if (jask && ok) {
                const auto reg = static_cast<std::uint16_t>(address);
                const auto word = static_cast<std::uint16_t>(v);
                if (!(kind == "--holding" ? jask->SetHolding(reg, word) : jask->SetInput(reg, word)))
                    return Fail(kind + " names a register outside the device's map: " + p);
                continue;
            }
            if (!modbus || !ok)
                return Fail(kind + " needs --framing modbus, jask-pruvo or jask-zindel and a number");
            if (kind == "--holding")
                modbus->SetHolding(static_cast<std::uint16_t>(address), static_cast<std::uint16_t>(v));
            else
                modbus->SetInput(static_cast<std::uint16_t>(address), static_cast<std::uint16_t>(v));
            continue;
        }
        // Null for modbus, the Jask devices and the multimeters, which have no byte-addressed
        // memory to preset.
        if (!memory)
            return Fail(kind + " needs a framing with a register memory");
        if (kind == "--float") {
            const float f = value.toFloat(&ok);
            if (ok)
                memory->SetFloat(address, f);
        } else {
            // Parsed as 64 bits so that signed and unsigned spellings of a 32-bit value both
            // convert: for --i32, -1 and 0xFFFFFFFF store the same four bytes.
            const long long n = value.toLongLong(&ok, 0);
            if (ok && kind == "--u8")
                memory->SetU8(address, static_cast<std::uint8_t>(n));
            else if (ok && kind == "--u16")
                memory->SetU16(address, static_cast<std::uint16_t>(n));
            else if (ok)
                memory->SetI32(address, static_cast<std::int32_t>(n));
        }
        // One check serves all memory kinds. Each store above is guarded by ok, so a value that
        // didn't convert has changed nothing.
        if (!ok)
            return Fail("bad value in " + p);
    }
    for (const QString& p : scripts) {
        const QString kind = p.section(' ', 0, 0);
        unsigned address = 0;
        QString values;
        if (!live)
            return Fail(kind + " needs a map device (ostra ... pelko, brennik ... sorrel, yelvan)");
        if (!ParsePair(p.section(' ', 1), address, values))
            return Fail("bad script " + p);
        // Hides the outer list of the same name, which holds the multimeter's readings. Each entry
        // here is the raw bytes that one read of the register answers with.
        std::vector<devsim::LiveRegisters::Reading> readings;
        for (const QString& text : values.split(',')) {
            bool ok = false;
            // Writing the number with RegisterMemory's own setters and reading the bytes back
            // gives the same byte order as a preset of that type, without repeating the order
            // here. Each value gets a fresh scratch.
            devsim::RegisterMemory scratch(8);
            if (kind == "--script-float") {
                scratch.SetFloat(0, text.toFloat(&ok));
                readings.push_back(scratch.Read(0, 4));
            } else {
                const long long n = text.toLongLong(&ok, 0);
                if (kind == "--script-u8") {
                    ok = ok && n >= 0 && n <= 255;
                    // A single byte has no order, so it needs no trip through scratch.
                    readings.push_back({static_cast<std::uint8_t>(n)});
                } else if (kind == "--script-u16") {
                    ok = ok && n >= 0 && n <= 65535;
                    scratch.SetU16(0, static_cast<std::uint16_t>(n));
                    readings.push_back(scratch.Read(0, 2));
                } else {
                    // Accepts the signed and the unsigned 32-bit range together, from -2147483648
                    // to 4294967295. The cast goes through uint32_t first, which wraps by 2^32: -1
                    // and 4294967295 both become the bits FFFFFFFF, and 4294967296 is refused.
                    ok = ok && n >= INT32_MIN && n <= 4294967295LL;
                    scratch.SetI32(0, static_cast<std::int32_t>(static_cast<std::uint32_t>(n)));
                    readings.push_back(scratch.Read(0, 4));
                }
            }
            // Out-of-range numbers were already cast and added above, but the return drops the
            // local list before any of it reaches the device.
            if (!ok)
                return Fail("bad value in " + p);
        }
        // Called once per option with the complete list. It is never empty: splitting gives at
        // least one piece, and an empty piece fails its conversion.
        live->Script(address, readings);
    }
    for (const QString& f : faults) {
        const auto fault = devsim::FaultFromName(f.section(':', 0, 0));
        bool ok = true;
        // "NAME" means one request, "NAME:3" three and "NAME:-1" every request from then on.
        // "NAME:" has a colon but no number, so the conversion fails and the fault is refused.
        const int times = f.contains(':') ? f.section(':', 1).toInt(&ok) : 1;
        if (!fault || !ok)
            return Fail("bad --fault " + f);
        // Faults go in as they stood on the command line, so several of them queue in that order.
        sim->InjectFault(*fault, times);
    }
    sim->SetReplyDelay(replyDelay);

    // Not empty when the constructor found a comN link whose pseudo-terminal was gone and put its
    // own in place.
    if (!sim->ReplacedLink().isEmpty())
        std::printf("devsim: replaced %s, a leftover link to %s, which no longer exists\n",
                    QDir(ports).absoluteFilePath(QStringLiteral("com%1").arg(com)).toLocal8Bit().constData(),
                    sim->ReplacedLink().toLocal8Bit().constData());
    // Printed after presets, scripts, faults and delay are in place, so whoever waits for this
    // line meets the device fully set up. Keep any new set-up step above it.
    std::printf("devsim: %s device on COM%d (%s -> %s)\n", framing.toLocal8Bit().constData(), com,
                QDir(ports).absoluteFilePath(QStringLiteral("com%1").arg(com)).toLocal8Bit().constData(),
                sim->SlavePath().toLocal8Bit().constData());
    // Needed when the output goes to a pipe or file: the line would otherwise sit in the buffer
    // while the loop below runs, and a waiting script would hang.
    std::fflush(stdout);
    std::size_t shown = 0;
    // The mark seen on the previous pass. Held and HeldWithoutLock are states that last over many
    // passes, and the comparison reports them once instead of every 50 ms.
    auto lastMark = devsim::PtyLink::Mark::None;
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // A program killed while connected leaves its exclusive mark on the line, which this
        // simulator keeps open: nobody could open it again.
        const auto mark = sim->CheckExclusiveMark();
        // Printed whenever it is returned, without comparing with lastMark, because clearing is an
        // event of its own and not a lasting state.
        if (mark == devsim::PtyLink::Mark::Cleared)
            std::printf("devsim: COM%d was left marked exclusive by a program that ended without closing it "
                        "(killed?); cleared\n",
                        com);
        else if (verbose && mark == devsim::PtyLink::Mark::Held && lastMark != mark)
            std::printf("devsim: COM%d is held by a program\n", com);
        else if (mark == devsim::PtyLink::Mark::HeldWithoutLock && lastMark != mark)
            std::printf("devsim: COM%d is marked exclusive by a program that has it open without its lock; "
                        "left marked\n",
                        com);
        // Updated on every pass, None included, so a program that closes the port and opens it
        // again is reported again: Held, None, Held prints twice. A close and reopen between two
        // polls goes unnoticed.
        lastMark = mark;
        std::fflush(stdout);
        if (verbose) {
            // Asks for the request list and prints from index shown on, as the gateway loop does
            // with its texts. Numbering starts at 1 and continues across passes.
            const auto requests = sim->Requests();
            for (; shown < requests.size(); ++shown)
                std::printf("request %zu: %s\n", shown + 1, Hex(requests[shown]).toLocal8Bit().constData());
            std::fflush(stdout);
        }
    }
    // Reached only after a signal ended the loop. sim is still alive here; it is destroyed when
    // main returns, which is why the exit must go through this return and not through exit().
    std::printf("devsim: %d requests served\n", sim->RequestCount());
    return 0;
}
