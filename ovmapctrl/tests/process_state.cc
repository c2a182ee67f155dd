// After every test of this binary the engine and the server clients are unloaded and loaded
// afresh and the machine's settings (registry store and drive table) come back as they were, so
// that each test meets the library as a host that has just loaded it: the tests run whole in one
// process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "map_instance.h"
#include "platform/win.h"

// The server clients' reloads for tests (their libraries' memory caches outlive a change of
// server address).
extern "C" int OVMapSrvrTestReload();
extern "C" int OVTrfSrvrTestReload();

namespace {

class ProcessState : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        registry_ = Get("ORVANDEL_REGISTRY");
        drives_ = Get("ORVANDEL_DRIVES");
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        MapEngineReload();
        EXPECT_EQ(OVMapSrvrTestReload(), 1);
        EXPECT_EQ(OVTrfSrvrTestReload(), 1);
        // Messages the test left in the thread's queue (map events, timers) go unread; paints
        // are made anew while a window needs one, so they are left to the windows.
        plat::MSG msg;
        while (plat::PeekMessage(&msg, nullptr, 0, plat::WM_PAINT - 1, plat::PM_REMOVE) ||
               plat::PeekMessage(&msg, nullptr, plat::WM_PAINT + 1, 0xFFFFFFFFu, plat::PM_REMOVE)) {
        }
        Put("ORVANDEL_REGISTRY", registry_);
        Put("ORVANDEL_DRIVES", drives_);
    }

private:
    static std::optional<std::string> Get(const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void Put(const char* name, const std::optional<std::string>& v) {
        if (v) {
            setenv(name, v->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::optional<std::string> registry_, drives_;
};

const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessState);
    return true;
}();

}  // namespace
