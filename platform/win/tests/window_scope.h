// What one window test made, taken away when the test ends: the windows it kept (Keep) are
// destroyed, newest first, and the classes it registered (Register) are unregistered after them,
// so that the next test of the same process registers and creates them afresh.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/win.h"

namespace wintest {

class WindowScope {
public:
    WindowScope() = default;
    WindowScope(const WindowScope&) = delete;
    WindowScope& operator=(const WindowScope&) = delete;
    ~WindowScope() { Clear(); }

    plat::ATOM Register(const plat::WNDCLASS& wc) {
        const plat::ATOM atom = plat::RegisterClass(wc);
        if (atom != 0) {
            std::lock_guard lk(mutex_);
            classes_.push_back(wc.lpszClassName);
        }
        return atom;
    }

    // Keeps a window (from any thread) for destruction at the end; returns it.
    plat::HWND Keep(plat::HWND h) {
        if (h != nullptr) {
            std::lock_guard lk(mutex_);
            windows_.push_back(h);
        }
        return h;
    }

    void Clear() {
        std::vector<plat::HWND> windows;
        std::vector<std::string> classes;
        {
            std::lock_guard lk(mutex_);
            windows.swap(windows_);
            classes.swap(classes_);
        }
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            if (plat::IsWindow(*it)) plat::DestroyWindow(*it);
        }
        for (const std::string& name : classes) plat::UnregisterClass(name);
    }

private:
    std::mutex mutex_;
    std::vector<plat::HWND> windows_;
    std::vector<std::string> classes_;
};

}  // namespace wintest
