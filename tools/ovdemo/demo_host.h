// What both demo programs do as hosts: register a control library in the registry store and find
// the installed data set's path there.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "platform/error.h"
#include "platform/registry.h"
#include "platform/server.h"

namespace ovdemo {

// Loads a control library and registers its classes; `program` and `what` ("control", "figure
// control") name it in the messages.
inline bool RegisterControlLibrary(const char* program, const std::string& library, const char* what) {
    using namespace plat;
    void* lib = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s: cannot load %s: %s\n", program, library.c_str(), ::dlerror());
        return false;
    }
    auto reg = reinterpret_cast<DllSimpleFn>(::dlsym(lib, "DllRegisterServer"));
    if (!reg) {
        std::fprintf(stderr, "%s: %s has no DllRegisterServer\n", program, library.c_str());
        return false;
    }
    const HRESULT hr = reg();
    if (FAILED(hr)) {
        std::fprintf(stderr, "%s: registering %s failed (%08X)\n", program, library.c_str(), static_cast<unsigned>(hr));
        return false;
    }
    std::printf("%s: registered the %s library %s\n", program, what, library.c_str());
    return true;
}

// The installed data set's path from the registry store ("InstallImage" first).
inline std::string InstalledDataPath() {
    using namespace plat;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\KTW\\Orvandel\\2.00", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    std::string out;
    for (const char* name : {"InstallImage", "InstallData"}) {
        char buf[261] = {};
        DWORD size = sizeof buf - 1;
        DWORD type = 0;
        if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
            type == REG_SZ && buf[0] != '\0') {
            out = buf;
            break;
        }
    }
    RegCloseKey(key);
    return out;
}

}  // namespace ovdemo
