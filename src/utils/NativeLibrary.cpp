#include "utils/NativeLibrary.h"

#include "platform/DynamicLibrary.h"
#include "platform/Platform.h"
#include "utils/StringUtils.h"
#include "utils/UtilityLog.h"

NativeLibrary::~NativeLibrary() { unload(); }

void* NativeLibrary::load(const std::wstring& libraryPath, const char* functionName) {
    if (handle == nullptr) {
        handle = platform::loadLibrary(StringUtils::toUTF8String(libraryPath));
        if (handle == nullptr) {
            utilLog(kLogError, L"NativeLibrary", L"Unable to load library at path: %ls. Error: %d",
                    libraryPath, platform::lastError());
        }
    }
    return handle != nullptr ? platform::findFunction(handle, functionName) : nullptr;
}

void NativeLibrary::unload() {
    if (handle != nullptr) platform::freeLibrary(handle);
    handle = nullptr;
}
