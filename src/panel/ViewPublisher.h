#pragma once

// What the panel UI was last sent of each cloud's view, and the sending of
// "UPDATE_VIEW": a view goes out only when something the UI shows changed
// since the last one, and views go out one at a time, in the order their
// states were reached.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/ThreadSafety.h"
#include "utils/NamedLock.h"

// What "UPDATE_VIEW" last carried for a cloud; a missing entry reads as zeros.
struct SentViewState {
    std::int32_t viewState = 0;
    std::int64_t totalSpace = 0;
    std::int64_t usedSpace = 0;
};

// For the thread-safety analysis the publisher itself is the capability that
// a Turn holds, so that the owner can order its own locks after it.
class CAPABILITY("view publisher") ViewPublisher {
  public:
    // Sends one message to the panel UI without waiting for its answer.
    using SendToUI = std::function<void(const std::wstring& name, const std::wstring& payload)>;

    explicit ViewPublisher(SendToUI sendToUI);

    enum class Change {
        kChanged,    // recorded as the cloud's last sent view
        kSameState,  // the same view state, one that shows no space figures
        kSameSpace,  // the same view state and the same space figures
    };
    struct Comparison {
        Change change;
        // What the cloud was last sent before this view; zeros when nothing.
        SentViewState last;
    };

    // One thread's turn at publishing: from the snapshot of a view to its
    // send. Its lock ("Quillbay_ViewUpdate") is held across the send to the
    // UI on purpose: two threads could otherwise send an older view after a
    // newer one, leaving it on screen. Only short leaf locks are taken
    // inside a turn (the owner's state lock, the record of sent views); a
    // turn may be nested in one of the same thread.
    class SCOPED_CAPABILITY Turn {
      public:
        explicit Turn(ViewPublisher& publisher) ACQUIRE(publisher);
        ~Turn() RELEASE();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

        // Compares the cloud's view with what it was last sent and, when it
        // changed, records the view as sent: one step, so that two turns over
        // the same view send it once. showsSpace: the view state shows the
        // space figures, so a change of those alone is a change. The caller
        // holds what keeps the view a snapshot while it is compared.
        Comparison record(const std::wstring& cloudId, const SentViewState& view, bool showsSpace);
        // Sends the document to the UI as "UPDATE_VIEW".
        void send(const std::wstring& document);

      private:
        ViewPublisher& publisher;
    };

    // The operations below are for any thread, outside a turn or in one,
    // also with the owner's state lock held: the record's lock is a leaf.

    // The cloud gets a record of zeros unless it has one.
    void addCloud(const std::wstring& cloudId) EXCLUDES(sentLock);
    // The cloud's next view goes out whatever it shows (its record becomes
    // zeros, made when missing).
    void resetSent(const std::wstring& cloudId) EXCLUDES(sentLock);
    // As resetSent, for a cloud that has a record only.
    void resetSentIfKnown(const std::wstring& cloudId) EXCLUDES(sentLock);
    // Forgets every cloud.
    void clear() EXCLUDES(sentLock);

    // What the cloud was last sent; zeros when it has no record.
    SentViewState lastSent(const std::wstring& cloudId) const EXCLUDES(sentLock);
    // The cloud has a record.
    bool knows(const std::wstring& cloudId) const EXCLUDES(sentLock);
    // No cloud has a record.
    bool empty() const EXCLUDES(sentLock);
    // The turn lock's label; safe to read from any thread.
    const std::wstring& lockId() const { return viewUpdateLock.id; }

  private:
    NamedLock viewUpdateLock{L"Quillbay_ViewUpdate"};
    mutable platform::Mutex sentLock;
    std::map<std::wstring, SentViewState> lastViewStateSentToUI GUARDED_BY(sentLock);
    const SendToUI sendToUI;
};
