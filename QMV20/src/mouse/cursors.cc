// The control's cursor pictures: its two resource cursors and the cursors loaded from files,
// kept by id until the control that loaded them frees them.
#include "cursors.h"

#include <map>
#include <mutex>
#include <new>

#include "cursor_images.h"
#include "platform/path.h"
#include "platform/picture.h"

namespace qmv20 {

namespace {

// Ids given to loaded cursors, above every system and resource id.
constexpr plat::HCURSOR kFirstLoadedCursor = 0x10000;

struct LoadedCursors {
    std::mutex m;
    std::map<plat::HCURSOR, plat::Icon> images;
    plat::HCURSOR next = kFirstLoadedCursor;
};

LoadedCursors& Loaded() {
    static auto* table = new LoadedCursors;  // kept to the end of the process
    return *table;
}

}  // namespace

plat::HCURSOR LoadCursorFromFile(const std::string& path) {
    try {
        const std::optional<std::string> native = plat::NativePath(path);
        if (!native) return 0;
        plat::Icon icon = plat::ReadIconFile(*native);
        if (!icon) return 0;
        LoadedCursors& t = Loaded();
        std::lock_guard lk(t.m);
        if (t.next == 0x7FFFFFFF) return 0;
        const plat::HCURSOR id = t.next++;
        t.images.emplace(id, std::move(icon));
        return id;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void FreeLoadedCursor(plat::HCURSOR cursor) {
    if (cursor < kFirstLoadedCursor) return;
    LoadedCursors& t = Loaded();
    std::lock_guard lk(t.m);
    t.images.erase(cursor);
}

plat::Icon CursorImage(plat::HCURSOR cursor) {
    if (cursor == kCursorSmooth || cursor == kCursorDragging) {
        const CursorFile& f = kCursorFiles[cursor == kCursorSmooth ? 0 : 1];
        return plat::ReadIcon({f.bytes, f.size});
    }
    LoadedCursors& t = Loaded();
    std::lock_guard lk(t.m);
    auto it = t.images.find(cursor);
    return it == t.images.end() ? plat::Icon{} : it->second;
}

}  // namespace qmv20
