#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// An automatic-reset event: a successful wait consumes the signal.
class Event {
  public:
    void set();
    void reset();
    // Consumes the signal if it is set; never blocks.
    bool tryConsume();
    // Waits on real time; true when the event was signalled within the limit.
    bool waitReal(std::int64_t timeoutMs);
    // Wakes waiters without changing the signal, so they can re-check a clock.
    void poke();

  private:
    friend class ManualClock;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
    std::uint64_t pokes_ = 0;
};

// Every sleep, bounded wait and retry delay of the module goes through the
// installed clock, so tests can run them in virtual time.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMs() = 0;
    virtual void sleepMs(std::int64_t ms) = 0;
    // True when the event was signalled before the limit; consumes the signal.
    virtual bool waitFor(Event& event, std::int64_t timeoutMs) = 0;
};

class RealClock final : public Clock {
  public:
    std::int64_t nowMs() override;
    void sleepMs(std::int64_t ms) override;
    bool waitFor(Event& event, std::int64_t timeoutMs) override;
};

// The clock in force. The real clock is installed unless a test replaced it.
Clock& clock();
// Installs a clock (not owned); nullptr restores the real clock.
void setClock(Clock* clock);

}  // namespace platform
