// quillbay-host: runs scenario files against the module and prints the
// conversation. See host/README.md for the scenario format.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "host/ModuleLoader.h"
#include "host/Scenario.h"
#include "host/StandInHub.h"
#include "host/TestEnvironment.h"
#include "panel/QuillbayBLMessageProcessor.h"
#include "platform/ManualClock.h"
#include "utils/StringUtils.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// An installed program loads the module installed with it; one run from the
// build tree loads the module built with it.
std::string defaultModulePath() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path installed = self.parent_path() / QUILLBAY_INSTALLED_MODULE;
        if (std::filesystem::exists(installed, ec)) return installed.lexically_normal().string();
    }
    return QUILLBAY_DEFAULT_MODULE;
}

void usage(std::ostream& out) {
    out << "usage: quillbay-host [--module PATH | --in-process] [--log-level N]\n"
           "                     [--payload-limit N] SCENARIO...\n"
           "  --module PATH   load this module (default: the one installed beside this\n"
           "                  program, else " QUILLBAY_DEFAULT_MODULE
           ")\n"
           "  --in-process    drive the core linked into this program; its waits then run\n"
           "                  on the virtual clock that \"advance\" moves\n"
           "  --log-level N   print log lines from level N on (10 trace .. 50 severe);\n"
           "                  overrides the scenario's log-level\n"
           "  --payload-limit N  print at most N characters of a payload or reply (0: all);\n"
           "                  overrides the scenario's payload-limit\n"
           "Exit status: 0 when every expectation holds, 1 when one fails, 2 on bad usage,\n"
           "a scenario that does not parse or a module that does not load.\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Narrow %s arguments in log formats are UTF-8.
    std::setlocale(LC_ALL, "C.UTF-8");

    std::string modulePath = defaultModulePath();
    bool inProcess = false;
    std::optional<int> logLevel;
    std::optional<std::size_t> payloadLimit;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--module" && i + 1 < argc) {
            modulePath = argv[++i];
        } else if (arg == "--in-process") {
            inProcess = true;
        } else if (arg == "--log-level" && i + 1 < argc) {
            logLevel = std::atoi(argv[++i]);
        } else if (arg == "--payload-limit" && i + 1 < argc) {
            payloadLimit = static_cast<std::size_t>(std::atoll(argv[++i]));
        } else if (arg == "--help" || arg == "-h") {
            usage(std::cout);
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            usage(std::cerr);
            return kExitUsage;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        usage(std::cerr);
        return kExitUsage;
    }

    bool allPassed = true;
    for (const std::string& file : files) {
        std::string error;
        std::optional<hub::Scenario> scenario = hub::Scenario::load(file, error);
        if (!scenario) {
            std::cerr << error << "\n";
            return kExitUsage;
        }

        // The module's folders live in a home of their own for the run.
        hub::TemporaryHome home;
        platform::ManualClock clock;
        platform::setClock(&clock);
        std::unique_ptr<hub::LoadedModule> module;
        hub::ModuleEntryPoints entryPoints;
        if (inProcess) {
            QuillbayBLMessageProcessor::ResetInstanceForTesting();
            entryPoints = hub::inProcessModule();
            std::cout << "== module: linked in (virtual time)\n";
        } else {
            module = hub::LoadedModule::open(modulePath, &error);
            if (!module) {
                std::cerr << "cannot load the module: " << error << "\n";
                platform::setClock(nullptr);
                return kExitUsage;
            }
            entryPoints = module->entryPoints();
            std::cout << "== module: " << modulePath << "\n";
        }
        std::cout << "== home: " << home.path() << "\n";

        hub::Scenario::Outcome outcome;
        {
            hub::StandInHub hub(entryPoints);
            if (module) {
                // A restart unloads the library and loads it again, so the
                // module starts with nothing but what the hub and its files
                // keep for it.
                hub.setModuleReloader([&](std::string& why) {
                    module.reset();
                    if (hub::LoadedModule::isMapped(modulePath)) {
                        // glibc keeps it while this thread holds thread-local
                        // objects of it; the module is then initialized again
                        // in place.
                        std::cout << "== the library stayed mapped: the same module starts again\n";
                    }
                    module = hub::LoadedModule::open(modulePath, &why);
                    return module ? module->entryPoints() : hub::ModuleEntryPoints();
                });
            }
            hub.setTranscript(&std::cout, logLevel.value_or(scenario->logLevel().value_or(0)));
            hub.setPayloadLimit(payloadLimit.value_or(scenario->payloadLimit().value_or(0)));
            const std::wstring initXml =
                hub::StandInHub::defaultInitXml(StringUtils::fromUTF8String(home.appletDir()));
            outcome = scenario->run(hub, &clock, std::cout, initXml);
            hub.setTranscript(nullptr);
        }
        module.reset();
        platform::setClock(nullptr);
        allPassed = allPassed && outcome.ok();
    }
    return allPassed ? 0 : kExitFailed;
}
