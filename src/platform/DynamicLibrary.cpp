/*
 * Thin wrappers over dlopen, dlsym and dlclose that tolerate null handles; a failed load leaves a
 * module-not-found code in lastError(), while a failed symbol lookup sets no error there.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include "platform/Platform.h"

namespace platform {

void* loadLibrary(const std::string& path) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) setLastError(kErrorModNotFound);
    return library;
}

void* findFunction(void* library, const char* name) {
    if (library == nullptr || name == nullptr) return nullptr;
    return dlsym(library, name);
}

void freeLibrary(void* library) {
    if (library != nullptr) dlclose(library);
}

}  // namespace platform
