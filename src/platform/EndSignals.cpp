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
#include <time.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_first = 0;  // the first signal's number, 0 before it
// The resumes after a stop (SIGCONT), and of them those the bound was armed again for: the time
// a process spends stopped is not time its loop failed to run.
volatile std::sig_atomic_t g_resumes = 0;
volatile std::sig_atomic_t g_resumesCounted = 0;
unsigned g_boundSeconds = 0;
std::function<void(int)> g_onFirst;

void Say(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, length);
}

bool ContinuePending()
{
    sigset_t pending;
    return ::sigpending(&pending) == 0 && ::sigismember(&pending, SIGCONT) == 1;
}

// Whether this alarm is not the end of a hung loop: a resume not yet counted (SIGCONT pending
// here, or its handler ran), or a newer alarm armed since (the loop ran after the resume).
// Every thread wakes at the resume: another one may take SIGCONT, or run the loop, at the
// moment this one takes the alarm, so they are given a moment before the answer is no.
// The moment is 500 ms by the clock, not a count of sleeps: on a loaded machine each sleep may
// last far longer than asked.
bool ResumedSinceArmed(bool* pending)
{
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        *pending = ContinuePending();
        if (*pending || g_resumes != g_resumesCounted)
            return true;
        if (const unsigned left = ::alarm(0); left > 0) {
            ::alarm(left);
            return true;
        }
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long waitedMs = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waitedMs >= 500)
            return false;
        const timespec slice{0, 10 * 1000 * 1000};
        ::nanosleep(&slice, nullptr);
    }
}

extern "C" void OnResume(int)
{
    g_resumes = g_resumes + 1;
}

extern "C" void OnEndSignal(int signal)
{
    if (signal == SIGALRM && g_first == 0)
        return;  // not our bound
    // An alarm that came due while the process was stopped (Ctrl+Z, SIGSTOP) is delivered with
    // the resume, before its SIGCONT: the bound starts again from there.
    bool pending = false;
    if (signal == SIGALRM && ResumedSinceArmed(&pending)) {
        // A pending resume is handled right after this one: counted now, it arms no more.
        g_resumesCounted = g_resumes + (pending ? 1 : 0);
        const unsigned left = ::alarm(0);
        ::alarm(left > 0 ? left : g_boundSeconds);
        return;
    }
    if (g_first != 0) {
        Say(signal == SIGALRM ? "tessarin: the end took too long; ended at once\n"
                              : "tessarin: a second signal; ended at once\n");
        EndAtOnce(g_first);
    }
    g_first = signal;
    g_resumesCounted = g_resumes;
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
        QObject::connect(rearm, &QTimer::timeout, rearm, [] {
            g_resumesCounted = g_resumes;  // the loop ran after the resume
            ::alarm(g_boundSeconds);
        });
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
    // Held back while an end handler runs, so that the alarm's handler sees it pending.
    sigaddset(&action.sa_mask, SIGCONT);
    action.sa_flags = SA_RESTART;
    for (const int signal : caught) {
        if (::sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    struct sigaction resume = {};
    resume.sa_handler = OnResume;
    sigemptyset(&resume.sa_mask);
    resume.sa_flags = SA_RESTART;
    return ::sigaction(SIGCONT, &resume, nullptr) == 0;
}
