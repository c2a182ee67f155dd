// Pin pictures: the built-in pictures (read once from the library's data), registering a
// caller's picture from a file or a handle, deleting one (the later ones move down one index, and
// the layers, units and point figures that name them with them, in every map that shares the
// pictures) and the picture of an icon index.
#include "pin_icons.h"
#include "export_guard.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <strings.h>
#include <unordered_set>
#include <vector>

#include "fig_store.h"
#include "map_instance.h"
#include "ovmapctrl/pin.h"
#include "pin_bitmaps.h"
#include "platform/path.h"
#include "platform/picture.h"

namespace {

const std::array<plat::Dib, kPinBuiltinPictures>& BuiltinPictures() {
    static const std::array<plat::Dib, kPinBuiltinPictures> pictures = [] {
        std::array<plat::Dib, kPinBuiltinPictures> out;
        for (int i = 0; i < kPinBuiltinPictures; ++i) {
            out[std::size_t(i)] = plat::ReadBmp(
                std::span<const std::uint8_t>(kPinBitmaps[i].bytes, kPinBitmaps[i].size));
        }
        return out;
    }();
    return pictures;
}

PinState* Pins(int id) {
    MapInstance* inst = MapSelect(id, 0);
    return inst ? &inst->view.pins : nullptr;
}

// A picture a caller gives must have sides the picture readers accept.
bool UsableSize(int width, int height) {
    return width >= 1 && height >= 1 && width <= plat::kPictureMaxSide &&
           height <= plat::kPictureMaxSide &&
           std::int64_t(width) * height <= plat::kPictureMaxPixels;
}

// Appends the entry; its index, or -1 without memory.
int Register(PinState* s, PinIconEntry entry) {
    try {
        s->icons->push_back(std::make_shared<const PinIconEntry>(std::move(entry)));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return kPinFirstRegistered + s->IconCount() - 1;
}

// The kind a file name's ending names: ".bmp" a bitmap, ".ico" an icon, compared without case;
// 0 for anything else or a name of fewer than five characters.
std::int32_t KindOfFileName(const char* path) {
    const std::size_t n = std::strlen(path);
    if (n < 5) return 0;
    const char* ending = path + n - 4;
    if (strcasecmp(ending, ".bmp") == 0) return kPinIconKindBitmap;
    if (strcasecmp(ending, ".ico") == 0) return kPinIconKindIcon;
    return 0;
}

}  // namespace

PinPicture PinPictureOf(const PinState& state, std::int32_t iconIndex) {
    PinPicture p;
    if (iconIndex >= 0 && iconIndex < kPinBuiltinPictures) {
        p.bitmap = &BuiltinPictures()[std::size_t(iconIndex)];
        return p;
    }
    const std::int64_t k = std::int64_t(iconIndex) - kPinFirstRegistered;
    if (k < 0 || k >= state.IconCount()) return p;
    const PinIconEntry& e = *(*state.icons)[std::size_t(k)];
    if (e.kind == kPinIconKindIcon) {
        p.icon = &e.icon;
    } else {
        p.bitmap = &e.bitmap;
    }
    return p;
}

const plat::Icon& PinSelectionMark() {
    static const plat::Icon mark =
        plat::ReadIcon(std::span<const std::uint8_t>(kPinSelectionMark, kPinSelectionMarkSize));
    return mark;
}

OVMAP_EXPORT int OVMapGetIconCount(int id) try {
    PinState* s = Pins(id);
    return s ? s->IconCount() : -1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapEntryPinIcon(int id, const char* path) try {
    PinState* s = Pins(id);
    if (!s || path == nullptr) return -1;
    PinIconEntry e{};
    e.kind = KindOfFileName(path);
    if (e.kind == 0) return -1;
    try {
        const std::optional<std::string> native = plat::NativePath(path);
        if (!native) return -1;
        if (e.kind == kPinIconKindBitmap) {
            e.bitmap = plat::ReadBmpFile(*native);
            if (!e.bitmap) return -1;
        } else {
            e.icon = plat::ReadIconFile(*native);
            if (!e.icon) return -1;
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return Register(s, std::move(e));
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapEntryPinIconHandle(int id, const plat::Icon* icon) try {
    PinState* s = Pins(id);
    if (!s || icon == nullptr || !*icon || !UsableSize(icon->Width(), icon->Height())) return -1;
    PinIconEntry e{};
    e.kind = kPinIconKindIcon;
    e.icon = *icon;
    return Register(s, std::move(e));
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapEntryPinBitmapHandle(int id, const plat::Dib* bitmap) try {
    PinState* s = Pins(id);
    if (!s || bitmap == nullptr || !*bitmap || !UsableSize(bitmap->Width(), bitmap->Height())) {
        return -1;
    }
    PinIconEntry e{};
    e.kind = kPinIconKindBitmap;
    e.bitmap = *bitmap;
    return Register(s, std::move(e));
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapDeletePinIcon(int id, int iconIndex) try {
    PinState* s = Pins(id);
    if (!s) return 0;
    if (iconIndex < kPinFirstRegistered || iconIndex >= kPinFirstRegistered + s->IconCount()) {
        return 0;
    }
    // The picture list is shared by the map and its copies: the picture is in use when any of
    // them names it, and the indices move down in all of them. Units and figures that maps
    // share are checked and renumbered once.
    std::vector<PinState*> maps;
    std::vector<FigState*> figures;
    std::unordered_set<PinUnit*> units;
    try {
        for (MapInstance* p = MapFirstInstance(); p != nullptr; p = p->next) {
            if (p->view.pins.icons != s->icons) continue;
            maps.push_back(&p->view.pins);
            if (p->view.overlays) {
                FigState* f = &p->view.overlays->figures;
                if (std::find(figures.begin(), figures.end(), f) == figures.end()) {
                    figures.push_back(f);
                }
            }
            for (const PinLayer& l : p->view.pins.layers) {
                for (const auto& u : l.units) units.insert(u.get());
            }
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // A picture in use by a layer, a unit or a point figure stays.
    for (const PinState* m : maps) {
        for (const PinLayer& l : m->layers) {
            if (l.iconIndex == iconIndex) return 0;
        }
    }
    for (const PinUnit* u : units) {
        if (u->iconIndex == iconIndex) return 0;
    }
    for (const FigState* f : figures) {
        if (FigIconUsed(*f, iconIndex)) return 0;
    }
    s->icons->erase(s->icons->begin() + (iconIndex - kPinFirstRegistered));
    for (FigState* f : figures) FigIconRenumber(f, iconIndex);
    for (PinState* m : maps) {
        for (PinLayer& l : m->layers) {
            if (l.iconIndex > iconIndex) --l.iconIndex;
        }
    }
    for (PinUnit* u : units) {
        if (u->iconIndex > iconIndex) --u->iconIndex;
    }
    return 1;
} OVMAP_EXPORT_GUARD
