#pragma once

#include <string>

namespace platform {

// The error number a failed load leaves in lastError(): the module was not found
// or could not be loaded.
inline constexpr int kErrorModNotFound = 126;

// Loads a shared library, resolving its symbols at once and keeping them to
// itself. Null on failure, with lastError() set.
void* loadLibrary(const std::string& path);
// The address of an exported function, or null.
void* findFunction(void* library, const char* name);
void freeLibrary(void* library);

}  // namespace platform
