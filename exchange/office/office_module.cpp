// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "office_module.h"

#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace quillmark {
namespace {

// The installed module, from the folder of the installed program; the build tree lays the two
// out the same way.
std::string besideProgram() {
    std::error_code failed;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        return {};
    }
    return (program.parent_path() / QUILLMARK_OFFICE_MODULE_FROM_PROGRAM).string();
}

} // namespace

OfficeModule loadOfficeModule(const std::string& path) {
    static std::mutex guard;
    static std::map<std::string, OfficeWriteCells> loaded;
    const std::lock_guard lock(guard);
    const std::string file = path.empty() ? besideProgram() : path;
    if (file.empty()) {
        return {nullptr, "the program's own location cannot be read from /proc/self/exe"};
    }
    if (const auto found = loaded.find(file); found != loaded.end()) {
        return {found->second, {}};
    }
    // Every symbol bound now, so that a module that does not fit fails here and not in the
    // middle of an export; local, so that nothing loaded later binds to the module's own
    // copies of the office's inline code. Never closed (see the header).
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto failed = [&](const std::string& otherwise) -> OfficeModule {
        const char* error = dlerror();
        return {nullptr, error != nullptr ? std::string(error) : file + otherwise};
    };
    if (module == nullptr) {
        return failed(": cannot be loaded");
    }
    static_cast<void>(dlerror()); // so that what follows is dlsym's own
    const auto entry = reinterpret_cast<OfficeWriteCells>(dlsym(module, kOfficeEntryPoint));
    if (entry == nullptr) {
        return failed(std::string(": no ") + kOfficeEntryPoint);
    }
    loaded.emplace(file, entry);
    return {entry, {}};
}

} // namespace quillmark
