// Built into the test library only: the shipped module keeps one processor
// for its whole life.

#include <memory>
#include <mutex>

#include "panel/ProcessorInstance.h"

void QuillbayBLMessageProcessor::ResetInstanceForTesting() {
    panel_detail::InstanceHolder& h = panel_detail::holder();
    std::unique_ptr<QuillbayBLMessageProcessor> fresh =
        std::make_unique<QuillbayBLMessageProcessor>();
    std::lock_guard lock(h.mutex);
    h.instance.swap(fresh);
}
