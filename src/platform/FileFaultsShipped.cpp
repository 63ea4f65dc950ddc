// The shipped module plants no faults: every file call goes to the system.

#include "platform/FileFaults.h"

namespace platform {

bool takeFileFault(FileOperation, const std::wstring&) { return false; }

}  // namespace platform
