#pragma once

// The module's three entry points, either those linked into this program or
// those of a shared library loaded at run time.

#include <memory>
#include <string>

#include "applet/HostRecords.h"

namespace hub {

struct ModuleEntryPoints {
    int (*initialize)(const wchar_t* initXml, const HostContext* context) = nullptr;
    const wchar_t* (*processMessage)(const HostMessage* message,
                                     ReleaseFunction* releaseSlot) = nullptr;
    int (*finalize)(const wchar_t* argument) = nullptr;

    bool complete() const { return initialize && processMessage && finalize; }
};

// The core's own exports, linked into this program.
ModuleEntryPoints inProcessModule();

// A module loaded with dlopen; unloaded when destroyed.
class LoadedModule {
  public:
    // nullptr, with the reason in error, when the library does not load or
    // lacks one of the three entry points.
    static std::unique_ptr<LoadedModule> open(const std::string& path,
                                              std::string* error = nullptr);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // True while the library at the path is mapped into the process (after
    // the last handle is closed it can stay mapped, for instance while a
    // thread still holds thread-local objects of it).
    static bool isMapped(const std::string& path);

    const ModuleEntryPoints& entryPoints() const { return entryPoints_; }
    const std::string& path() const { return path_; }

  private:
    LoadedModule(void* handle, std::string path, ModuleEntryPoints entryPoints);

    void* handle_;
    std::string path_;
    ModuleEntryPoints entryPoints_;
};

}  // namespace hub
