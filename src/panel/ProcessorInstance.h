#pragma once

// The one processor of the module, shared by the exports and the test
// library's reset; nothing else reaches it except through GetInstance().

#include <memory>
#include <mutex>

#include "panel/QuillbayBLMessageProcessor.h"

namespace panel_detail {

struct InstanceHolder {
    std::mutex mutex;
    std::unique_ptr<QuillbayBLMessageProcessor> instance =
        std::make_unique<QuillbayBLMessageProcessor>();
};

// A function-local static: constructed once, thread-safely, on first use and
// destroyed when the library is unloaded.
inline InstanceHolder& holder() {
    static InstanceHolder h;
    return h;
}

}  // namespace panel_detail
