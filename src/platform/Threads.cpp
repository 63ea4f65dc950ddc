#include "platform/Threads.h"

#include <system_error>
#include <thread>

namespace platform {

struct Thread::State {
    std::thread thread;
    Event finished;
    std::mutex mutex;
    bool ended = false;
};

Thread::~Thread() {
    // An owner that forgot to wait still must not leave a joinable thread
    // behind (std::thread would terminate the process); waiting here could
    // block forever, so the thread is let go.
    abandon();
}

bool Thread::start(std::function<void()> body) {
    if (state_) return false;
    auto state = std::make_shared<State>();
    try {
        // The thread keeps its own reference, so an abandoned thread still has
        // its state when it ends.
        state->thread = std::thread([state, body = std::move(body)]() mutable {
            body();
            {
                std::lock_guard lock(state->mutex);
                state->ended = true;
            }
            state->finished.set();
        });
    } catch (const std::system_error&) {
        return false;
    }
    state_ = std::move(state);
    return true;
}

bool Thread::waitForExit(std::int64_t timeoutMs) {
    if (!state_) return true;
    bool ended;
    {
        std::lock_guard lock(state_->mutex);
        ended = state_->ended;
    }
    if (!ended) ended = clock().waitFor(state_->finished, timeoutMs);
    if (!ended) return false;
    state_->thread.join();
    state_.reset();
    return true;
}

void Thread::abandon() {
    if (!state_) return;
    if (state_->thread.joinable()) state_->thread.detach();
    state_.reset();
}

}  // namespace platform
