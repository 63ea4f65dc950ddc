#pragma once

// The one processor of the module, shared by the exports and the test
// library's reset; nothing else reaches it except through GetInstance().

#include <memory>
#include <mutex>

#include "panel/QuillbayBLMessageProcessor.h"

namespace panel_detail {

// Shared: an export that is running keeps the processor it started with, so
// a finalize meanwhile cannot free it under that call.
struct InstanceHolder {
    std::mutex mutex;
    std::shared_ptr<QuillbayBLMessageProcessor> instance =
        std::make_shared<QuillbayBLMessageProcessor>();
};

// A function-local static: constructed once, thread-safely, on first use and
// destroyed when the library is unloaded.
inline InstanceHolder& holder() {
    static InstanceHolder h;
    return h;
}

}  // namespace panel_detail
