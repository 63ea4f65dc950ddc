// Built into the test library only: the shipped module makes a fresh
// processor only when an initialize follows a finalize.

#include <memory>
#include <mutex>

#include "panel/ProcessorInstance.h"

void QuillbayBLMessageProcessor::ResetInstanceForTesting() {
    panel_detail::InstanceHolder& h = panel_detail::holder();
    std::shared_ptr<QuillbayBLMessageProcessor> fresh =
        std::make_shared<QuillbayBLMessageProcessor>();
    {
        std::lock_guard lock(h.mutex);
        h.instance.swap(fresh);
    }
    // The old one goes outside the lock: its destructor may ask for the
    // instance.
}
