// The clipboard store: blocks by format, the window that has it open, one lock.
#include "platform/clipboard.h"

#include <map>
#include <mutex>

namespace plat {

namespace {

struct Store {
    std::mutex mu;
    bool open = false;
    HWND openBy = nullptr;
    std::map<UINT, HGLOBAL> blocks;
};

Store& TheStore() {
    static Store s;
    return s;
}

// Is `mem` a live global block? GlobalSize answers 0 for a stale handle, and also for a live
// empty block, which the lock tells apart.
bool LiveBlock(HGLOBAL mem) {
    if (!mem) return false;
    if (GlobalSize(mem) != 0) return true;
    if (!GlobalLock(mem)) return false;
    GlobalUnlock(mem);
    return true;
}

}  // namespace

bool OpenClipboard(HWND owner) {
    Store& s = TheStore();
    std::lock_guard lock(s.mu);
    if (s.open && s.openBy != owner) return false;
    s.open = true;
    s.openBy = owner;
    return true;
}

bool EmptyClipboard() {
    Store& s = TheStore();
    std::map<UINT, HGLOBAL> old;
    {
        std::lock_guard lock(s.mu);
        if (!s.open) return false;
        old.swap(s.blocks);
    }
    for (auto& [format, mem] : old) GlobalFree(mem);
    return true;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL mem) {
    if (format == 0 || !LiveBlock(mem)) return nullptr;
    Store& s = TheStore();
    HGLOBAL replaced = nullptr;
    {
        std::lock_guard lock(s.mu);
        if (!s.open) return nullptr;
        HGLOBAL& slot = s.blocks[format];
        if (slot != mem) replaced = slot;
        slot = mem;
    }
    if (replaced) GlobalFree(replaced);
    return mem;
}

HGLOBAL GetClipboardData(UINT format) {
    Store& s = TheStore();
    std::lock_guard lock(s.mu);
    auto it = s.blocks.find(format);
    return it == s.blocks.end() ? nullptr : it->second;
}

bool IsClipboardFormatAvailable(UINT format) { return GetClipboardData(format) != nullptr; }

bool CloseClipboard() {
    Store& s = TheStore();
    std::lock_guard lock(s.mu);
    if (!s.open) return false;
    s.open = false;
    s.openBy = nullptr;
    return true;
}

HWND GetOpenClipboardWindow() {
    Store& s = TheStore();
    std::lock_guard lock(s.mu);
    return s.open ? s.openBy : nullptr;
}

}  // namespace plat
