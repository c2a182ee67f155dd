// What both demo programs do as hosts: register a control library in the registry store, find
// the installed data set's path there, convert the system's texts (UTF-8: the command line, file
// names) to the kit's (CP932) and back, and call the members of controls and their objects by
// name as a script host does.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>

#include "geodata/data_path.h"
#include "platform/dispatch.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "platform/server.h"
#include "platform/text.h"

namespace ovdemo {

// Loads a control library and registers its classes; `program` and `what` ("control", "figure
// control") name it in the messages.
inline bool RegisterControlLibrary(const char* program, const std::string& library, const char* what) {
    std::string why;
    const plat::HRESULT hr = plat::RegisterServerLibrary(library, false, &why);
    if (hr == plat::E_MODNOTFOUND) {
        std::fprintf(stderr, "%s: cannot load %s: %s\n", program, library.c_str(), why.c_str());
        return false;
    }
    if (plat::FAILED(hr)) {
        std::fprintf(stderr, "%s: registering %s failed (%08X%s%s)\n", program, library.c_str(),
                     static_cast<unsigned>(hr), why.empty() ? "" : ": ", why.c_str());
        return false;
    }
    std::printf("%s: registered the %s library %s\n", program, what, library.c_str());
    return true;
}

// The installed data set's path from the registry store ("InstallImage" first), in CP932 as the
// store holds it.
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

// Why the engines refuse a data path (CP932, as the controls were given it), as ": PATH names
// ..., but the registered data set is ..." in UTF-8 (empty when the path is the registered data
// set).
inline std::string WhyRefused(const std::string& cp932Path) {
    const std::string why = geodata::DataPathRefusal(cp932Path);
    return why.empty() ? why : ": " + why;
}

// The data path (CP932) is a folder the engines can read whole; else says why (naming the path,
// its length and the limit) and answers false, before anything is created.
inline bool DataFolderFits(const char* program, const std::string& cp932Path) {
    const std::string tooLong = geodata::DataFolderLengthRefusal(cp932Path);
    if (tooLong.empty()) return true;
    std::fprintf(stderr, "%s: the data path cannot be used: %s\n", program, tooLong.c_str());
    return false;
}

// A CP932 text as UTF-8 for the console.
inline std::string utf8(const std::string& cp932) { return plat::Cp932ToUtf8(cp932).value_or(cp932); }

// A text of the system (UTF-8: the command line, a file name) as the kit takes it (CP932);
// nullopt, with a message that names it as `what`, when it has a character CP932 lacks, as the
// kit could not be given it.
inline std::optional<std::string> KitText(const char* program, const char* what, const std::string& text) {
    std::optional<std::string> cp932 = plat::Utf8ToCp932(text);
    if (!cp932)
        std::fprintf(stderr,
                     "%s: %s %s has a character that CP932 (the code page of the kit's texts and paths) does not "
                     "have, so the kit cannot be given it; use a path written in characters of CP932\n",
                     program, what, text.c_str());
    return cp932;
}

// A member of a control or one of its objects called by name, as a script host calls it; a name
// the object does not have is a failure of the demo.
inline plat::Variant callByName(plat::IDispatch* d, const char* name, std::initializer_list<plat::Variant> args = {}) {
    std::optional<plat::Variant> r = plat::DispatchDriver::Borrowing(d).CallByName(name, args);
    if (!r) throw std::runtime_error(std::string("no member ") + name);
    return *std::move(r);
}
inline void putByName(plat::IDispatch* d, const char* name, plat::Variant v) {
    if (!plat::DispatchDriver::Borrowing(d).PutByName(name, {std::move(v)}))
        throw std::runtime_error(std::string("no property ") + name);
}

}  // namespace ovdemo
