#pragma once
// Shared machinery of the UI-thread services (messages, boxes): not for use above the platform.
#include <QEvent>
#include <cstdint>
#include <memory>

namespace platform_detail {

// One cross-thread call that a worker waits for. The worker's wait ends when the UI thread
// has run the call, when the call was dropped (its receiver went away), or when the
// application quits before the call started; a call abandoned that way never runs later.
class SyncCall
{
public:
    // UI thread, before running: false when the caller has given up (do not run).
    bool TryStart();
    // UI thread, after running.
    void Finish(std::intptr_t result);
    // Never run (receiver destroyed or event discarded): the caller gets 0.
    void Drop();
    // Worker: waits; true with the result when it ran, false when dropped or abandoned.
    bool Wait(std::intptr_t& result);

private:
    enum class State { Pending, Running, Done, Dropped };
    State m_state = State::Pending;
    std::intptr_t m_result = 0;
};

// Installs the application hooks (quit detection) once; safe from any thread.
void EnsureUiHooks();
// The application has begun to quit: workers stop waiting on the UI thread.
void MarkApplicationQuitting();
bool IsApplicationQuitting();
void ResetApplicationQuitting();

}  // namespace platform_detail
