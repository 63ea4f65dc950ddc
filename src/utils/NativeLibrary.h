#pragma once

#include <string>

// A shared library loaded at run time for one function look-up. The object
// owns the library and releases it when destroyed.
class NativeLibrary {
  public:
    NativeLibrary() = default;
    ~NativeLibrary();
    NativeLibrary(const NativeLibrary&) = delete;
    NativeLibrary& operator=(const NativeLibrary&) = delete;

    // Loads the library on first use and answers the function's address, or
    // null. Once a library is held, later calls look the function up in it,
    // whatever path they name; after a failed load each call tries again.
    void* load(const std::wstring& libraryPath, const char* functionName);
    void unload();

  private:
    void* handle = nullptr;
};
