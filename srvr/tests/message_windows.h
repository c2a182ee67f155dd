// Test windows of the server clients' tests: plain windows that receive the download messages,
// and the wait for those messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/win.h"

namespace srvrtest {

// One download message: the result (wParam) and the requests still queued (lParam).
struct PostedMessage {
    plat::WPARAM result;
    plat::LPARAM queued;
};

inline plat::LRESULT TestWindowProc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(h, msg, wp, lp);
}

// A new window of the class `className`, which is registered on first use.
inline plat::HWND MakeMessageWindow(const std::string& className) {
    static std::set<std::string> registered;
    if (registered.count(className) == 0) {
        plat::WNDCLASS wc;
        wc.lpfnWndProc = &TestWindowProc;
        wc.lpszClassName = className;
        if (plat::RegisterClass(wc) != 0) registered.insert(className);
    }
    return plat::CreateWindow(className, "", 0, 0, 0, 10, 10, nullptr, nullptr);
}

// The messages `message` posted to `window`, waiting until `count` arrived or a wait of
// `timeoutMs` for the next one ran out.
inline std::vector<PostedMessage> WaitMessages(plat::HWND window, plat::UINT message, std::size_t count,
                                               std::uint32_t timeoutMs) {
    std::vector<PostedMessage> out;
    while (out.size() < count) {
        plat::MSG msg{};
        if (plat::GetMessageTimeout(&msg, window, message, message, timeoutMs) != 1) break;
        out.push_back({msg.wParam, msg.lParam});
    }
    return out;
}

// How many of the messages carry `result`.
inline int CountResult(const std::vector<PostedMessage>& messages, plat::WPARAM result) {
    int n = 0;
    for (const PostedMessage& m : messages) n += m.result == result;
    return n;
}

}  // namespace srvrtest
