#include "applet/Logging.h"

std::atomic<HostLogFunction> HostLogCallback{nullptr};
