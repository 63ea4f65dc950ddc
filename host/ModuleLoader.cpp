#include "host/ModuleLoader.h"

#include <dlfcn.h>

namespace hub {

ModuleEntryPoints inProcessModule() {
    ModuleEntryPoints points;
    points.initialize = &::initialize;
    points.processMessage = &::processMessage;
    points.finalize = &::finalize;
    return points;
}

LoadedModule::LoadedModule(void* handle, std::string path, ModuleEntryPoints entryPoints)
    : handle_(handle), path_(std::move(path)), entryPoints_(entryPoints) {}

LoadedModule::~LoadedModule() {
    if (handle_) dlclose(handle_);
}

bool LoadedModule::isMapped(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

std::unique_ptr<LoadedModule> LoadedModule::open(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::unique_ptr<LoadedModule>();
    };
    // Local binding: the module's symbols must not resolve anything of ours,
    // nor ours theirs.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        return fail(why ? why : "dlopen failed");
    }
    ModuleEntryPoints points;
    points.initialize = reinterpret_cast<decltype(points.initialize)>(dlsym(handle, "initialize"));
    points.processMessage =
        reinterpret_cast<decltype(points.processMessage)>(dlsym(handle, "processMessage"));
    points.finalize = reinterpret_cast<decltype(points.finalize)>(dlsym(handle, "finalize"));
    if (!points.complete()) {
        dlclose(handle);
        return fail(path + " lacks one of initialize, processMessage, finalize");
    }
    return std::unique_ptr<LoadedModule>(new LoadedModule(handle, path, points));
}

}  // namespace hub
