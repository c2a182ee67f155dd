// What the tests of the route control on the sample's route data share: the sample's image made by
// mksample in a test folder and registered as the installed data set, a control library
// registered from its file, coordinate texts, and a route across the sample set on a control.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/server.h"
#include "platform/testcontainer.h"

namespace qmrt_test {

// The registry store, the drive table and the current folder come back as they were, also when
// the test that changed them fails.
class SavedState {
public:
    SavedState() : cwd_(std::filesystem::current_path()) {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            values_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    ~SavedState() {
        std::error_code ec;
        std::filesystem::current_path(cwd_, ec);
        for (std::size_t i = 0; i < values_.size(); ++i) {
            if (values_[i]) {
                ::setenv(kNames[i], values_[i]->c_str(), 1);
            } else {
                ::unsetenv(kNames[i]);
            }
        }
    }

private:
    static constexpr const char* kNames[] = {"ORVANDEL_REGISTRY", "ORVANDEL_DRIVES"};
    std::filesystem::path cwd_;
    std::vector<std::optional<std::string>> values_;
};

// Writes the registry value of the installed data set (CP932, as the engines read it).
inline void Register(const char* name, const std::string& path) {
    using namespace plat;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\KTW\\Orvandel\\2.00", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              0);
    RegDeleteValue(key, "InstallImage");
    RegDeleteValue(key, "InstallData");
    ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                            static_cast<DWORD>(path.size() + 1)),
              0);
    RegCloseKey(key);
}

// Registers the control library at `path` as its DllRegisterServer does.
inline void RegisterLibrary(const char* path) {
    void* lib = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(lib) << ::dlerror();
    auto reg = reinterpret_cast<plat::DllSimpleFn>(::dlsym(lib, "DllRegisterServer"));
    ASSERT_TRUE(reg);
    ASSERT_EQ(reg(), plat::S_OK) << path;
}

// Makes a new test folder with its own registry and drive C:, and the sample's image with its
// route data in "sample" below it, registered as the installed data set.
inline void MakeSampleFolder(std::filesystem::path& dir, const char* name, const char* mksample) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    dir = tmpl;
    ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);
    ::setenv("ORVANDEL_DRIVES", ("C=" + dir.string() + ":fixed").c_str(), 1);
    const std::string make = std::string(mksample) + " --register image " + (dir / "sample").string() +
                             " > /dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
}

// A coordinate text: the hemisphere letter, degrees, a point, two digits each of minutes and
// seconds, and the hundredths of the second.
inline std::string BearingOf(char hemisphere, double degrees) {
    const long hundredths = std::lround(degrees * 360000.0);
    char text[32];
    std::snprintf(text, sizeof text, "%c%ld.%02ld%02ld%02ld", hemisphere, hundredths / 360000, hundredths / 6000 % 60,
                  hundredths / 100 % 60, hundredths % 100);
    return text;
}

struct Stop {
    int slot;
    double lon, lat;
};
// From the station in the centre of the sample over a via point to the east.
inline constexpr Stop kSampleStops[] = {{0, 139.76710, 35.68120}, {1, 139.70000, 35.69000}, {11, 139.93000, 35.72000}};

// Sets and enables the sample's route points on a route control, as a script does.
inline void SetSampleStops(plat::TestContainer& route) {
    using plat::DispatchDriver;
    using plat::Variant;
    for (const Stop& s : kSampleStops) {
        Variant v = route.Driver().Get(54, {Variant::I4(s.slot)});
        plat::IDispatch* p = v.dispatch();
        DispatchDriver::Borrowing(p).PutByName("X", {Variant::Text(BearingOf('E', s.lon))});
        DispatchDriver::Borrowing(p).PutByName("Y", {Variant::Text(BearingOf('N', s.lat))});
        DispatchDriver::Borrowing(p).PutByName("Enabled", {Variant::Bool(true)});
    }
}

}  // namespace qmrt_test
