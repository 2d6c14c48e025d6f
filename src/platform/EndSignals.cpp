#include "platform/EndSignals.h"

#include "platform/SerialDevice.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_first = 0;  // the first signal's number, 0 before it
unsigned g_boundSeconds = 0;
std::function<void(int)> g_onFirst;

void Say(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, length);
}

extern "C" void OnEndSignal(int signal)
{
    if (signal == SIGALRM && g_first == 0)
        return;  // not our bound
    if (g_first != 0) {
        Say(signal == SIGALRM ? "tessarin: the end took too long; ended at once\n"
                              : "tessarin: a second signal; ended at once\n");
        EndAtOnce(g_first);
    }
    g_first = signal;
    // The bound holds even when the UI thread never comes back to read the pipe; while it
    // runs its loop it keeps pushing the bound on (CatchEndSignals).
    ::alarm(g_boundSeconds);
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

}  // namespace

void EndAtOnce(int signal)
{
    ClearExclusiveMarksNow();
    ::_exit(128 + signal);
}

bool CatchEndSignals(std::function<void(int signal)> onFirst, unsigned boundSeconds)
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    g_onFirst = std::move(onFirst);
    g_boundSeconds = boundSeconds > 0 ? boundSeconds : 1;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        unsigned char number = 0;
        if (::read(g_pipe[0], &number, 1) != 1)
            return;
        // One end is enough: later signals are the handler's.
        notifier->setEnabled(false);
        // The bound is for a program whose loop no longer runs, not for one that is ending an
        // operation: every tick of its loop (nested ones included) starts the bound anew.
        ::alarm(g_boundSeconds);
        auto* rearm = new QTimer(notifier);
        QObject::connect(rearm, &QTimer::timeout, rearm, [] { ::alarm(g_boundSeconds); });
        rearm->start(std::chrono::milliseconds(std::min(1000u, g_boundSeconds * 250u)));
        if (g_onFirst)
            g_onFirst(number);
    });
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    const int caught[] = {SIGINT, SIGTERM, SIGHUP, SIGALRM};
    for (const int signal : caught)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (const int signal : caught) {
        if (::sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    return true;
}
