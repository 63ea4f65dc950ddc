#pragma once

// The stand-in hub driving the shipped shared library, loaded with dlopen as
// the hub loads it, rather than the core linked into the test program.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/HubTest.h"
#include "host/ModuleLoader.h"

namespace hub {

class ModuleLibraryFixture : public HubTest {
  protected:
    // A library that does not load fails the test and leaves module_ null,
    // so a test asserts on module_ before driving it.
    ModuleEntryPoints moduleEntryPoints() override {
        std::string error;
        module_ = LoadedModule::open(QUILLBAY_MODULE_PATH, &error);
        if (!module_) {
            ADD_FAILURE() << error;
            return {};
        }
        return module_->entryPoints();
    }
    // The hub finalizes and stops its threads before the library is unloaded
    // under them.
    void TearDown() override {
        HubTest::TearDown();
        module_.reset();
    }

    std::unique_ptr<LoadedModule> module_;
};

}  // namespace hub
