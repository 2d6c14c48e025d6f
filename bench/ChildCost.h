// The time and the peak memory of one run of a piece of work, measured in a child process so
// that what earlier runs left in the allocator does not hide the peak.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

struct ChildCost
{
    bool ran = false;     // the child reported back
    bool result = false;  // what the work returned
    double seconds = 0;   // processor time (user and system): a loaded machine stretches the wall
    double wallSeconds = 0;
    double peakMiB = 0;   // the rise of the resident set's high-water mark
};

namespace detail {

inline long StatusKiB(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long value = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0)
            value = std::atol(line + length);
    std::fclose(status);
    return value;
}

}  // namespace detail

inline double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The same measure in this process: for work that cannot run in a forked child (Qt's painting
// waits for threads a child does not have). Run one such benchmark a process.
inline ChildCost RunHere(const std::function<bool()>& work)
{
    ChildCost cost;
    // "5" sets the high-water mark back to what is resident now.
    if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
    const long before = detail::StatusKiB("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const double processor = ProcessorSeconds();
    cost.result = work();
    cost.seconds = ProcessorSeconds() - processor;
    cost.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.peakMiB = double(detail::StatusKiB("VmHWM:") - before) / 1024.0;
    cost.ran = true;
    return cost;
}

inline ChildCost RunInChild(const std::function<bool()>& work)
{
    ChildCost cost;
    int channel[2];
    if (pipe(channel) != 0)
        return cost;
    const pid_t pid = fork();
    if (pid < 0) {
        close(channel[0]);
        close(channel[1]);
        return cost;
    }
    if (pid == 0) {
        close(channel[0]);
        cost = RunHere(work);
        const bool sent = write(channel[1], &cost, sizeof cost) == ssize_t(sizeof cost);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    ChildCost reported;
    if (read(channel[0], &reported, sizeof reported) == ssize_t(sizeof reported))
        cost = reported;
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return cost;
}

}  // namespace bench
