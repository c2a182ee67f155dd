// Back pictures: bitmaps and icons laid on a geographic rectangle of a map, drawn under the
// overlays in the order they were added.
//
// The pictures of a map live in a list kept here by the map's surface, and go with the surface
// when the map is deleted.
#include <algorithm>
#include "export_guard.h"
#include <cstring>
#include <list>
#include <map>
#include <new>
#include <optional>
#include <string>

#include "draw_pass.h"
#include "draw_pen.h"
#include "geodata/coords.h"
#include "map_instance.h"
#include "map_redraw.h"
#include "map_result.h"
#include "map_surface.h"
#include "map_widget.h"
#include "ovmapctrl/map.h"
#include "platform/path.h"
#include "platform/picture.h"

namespace {

enum BackPictureKind : std::int32_t { kBackIcon = 1, kBackBitmap = 2 };

struct BackPicture {
    std::int32_t id;
    std::int32_t kind;
    // Absolute units; left <= right and top >= bottom (top is the north edge).
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
    plat::Dib bitmap;  // kind 2
    plat::Icon icon;   // kind 1
};

struct BackPictureList {
    std::int32_t count = 0;
    std::int32_t lastId = 0;
    std::list<BackPicture> pictures;
};

// Kept for the whole run: maps freed at unload still reach it.
std::map<const MapSurface*, BackPictureList>& Lists() {
    static auto* lists = new std::map<const MapSurface*, BackPictureList>;
    return *lists;
}

// The current map's list (made on first use); none without a current map.
BackPictureList* CurrentList() {
    MapInstance* inst = MapCurrentInstance();
    if (inst == nullptr) return nullptr;
    return &Lists()[&inst->surface];
}

const BackPictureList* FindCurrentList() {
    MapInstance* inst = MapCurrentInstance();
    if (inst == nullptr) return nullptr;
    auto it = Lists().find(&inst->surface);
    return it == Lists().end() ? nullptr : &it->second;
}

// The kind named by a file name's last four characters, compared without case; 0 for a name
// shorter than five characters or another ending.
std::int32_t KindOfName(const char* name) {
    const std::size_t n = std::strlen(name);
    if (n < 5) return 0;
    char tail[5] = {};
    for (int i = 0; i < 4; ++i) {
        char c = name[n - 4 + std::size_t(i)];
        tail[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    if (std::strcmp(tail, ".bmp") == 0) return kBackBitmap;
    if (std::strcmp(tail, ".ico") == 0) return kBackIcon;
    return 0;
}

AbsolutePoint Parse(const char* lon, const char* lat) {
    LatLongDms dms{};
    BearingParse(&dms, lon, lat);
    AbsolutePoint p{};
    LatLongToAbs(&p, &dms);
    return p;
}

}  // namespace

void BackPicturesForget(const MapSurface* surface) { Lists().erase(surface); }

int BackPictureCount() {
    const BackPictureList* list = FindCurrentList();
    return list ? list->count : 0;
}

void BackPicturesDraw() {
    const BackPictureList* list = FindCurrentList();
    MapSurface* s = MapSurfaceCurrent();
    MapInstance* inst = MapCurrentInstance();
    if (list == nullptr || list->count == 0 || !DrawPassIsOpen() || !MapSurfaceReady(s)) return;
    DrawSetViewTransform();
    const GeoRect clip = DrawPassClip();
    const GeoRect view = DrawPassViewRect();  // top is the smaller y here
    const MapViewTransform* v = &inst->draw.next;
    plat::Dc& dc = *s->dc;
    const ClipScope scope(dc, clip);
    for (const BackPicture& p : list->pictures) {
        if (p.left > view.right || p.right < view.left || p.bottom > view.bottom ||
            p.top < view.top) {
            continue;
        }
        const AbsolutePoint nw{p.left, p.top}, se{p.right, p.bottom};
        MapDot a{}, b{};
        if (!MapAbsToSurface(v, &nw, &a) || !MapAbsToSurface(v, &se, &b)) continue;
        const std::int32_t w = b.x - a.x, h = b.y - a.y;
        if (p.kind == kBackBitmap) {
            dc.StretchDib(a.x, a.y, w, h, p.bitmap, 0, 0, p.bitmap.Width(), p.bitmap.Height(),
                          plat::Rop::SrcCopy);
        } else if (w > 0 && h > 0) {
            // An icon fills the rectangle as a bitmap would, through its mask.
            dc.DrawIcon(a.x, a.y, p.icon, w, h);
        }
    }
}

OVMAP_EXPORT int OVMapAddBackBitmap(int id, const char* fileName, const char* lon1,
                                    const char* lat1, const char* lon2, const char* lat2) try {
    if (!MapSelect(id)) return 0;
    if (fileName == nullptr || lon1 == nullptr || lat1 == nullptr || lon2 == nullptr ||
        lat2 == nullptr) {
        return 0;
    }
    BackPicture p{};
    p.kind = KindOfName(fileName);
    if (p.kind == 0) return 0;
    const std::optional<std::string> path = plat::NativePath(fileName);
    if (!path) return 0;
    if (p.kind == kBackBitmap) {
        p.bitmap = plat::ReadBmpFile(*path);
        if (!p.bitmap) return 0;
    } else {
        p.icon = plat::ReadIconFile(*path);
        if (!p.icon) return 0;
    }
    const AbsolutePoint a = Parse(lon1, lat1), b = Parse(lon2, lat2);
    p.left = std::min(a.x, b.x);
    p.right = std::max(a.x, b.x);
    p.top = std::max(a.y, b.y);
    p.bottom = std::min(a.y, b.y);
    BackPictureList* list = CurrentList();
    try {
        p.id = list->lastId + 1;
        list->pictures.push_back(std::move(p));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    list->lastId = list->pictures.back().id;
    ++list->count;
    MapSetRedrawLevel(kMapRedrawFull);
    return list->lastId;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapRemoveBackPicture(int id, int pictureId) try {
    if (!MapSelect(id)) return 0;
    if (BackPictureList* list = CurrentList()) {
        for (auto it = list->pictures.begin(); it != list->pictures.end(); ++it) {
            if (it->id == pictureId) {
                list->pictures.erase(it);
                --list->count;
                break;
            }
        }
    }
    MapSetRedrawLevel(kMapRedrawFull);
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapClearBackPicture(int id) try {
    if (!MapSelect(id)) return 0;
    if (BackPictureList* list = CurrentList()) {
        list->pictures.clear();
        list->count = 0;
    }
    MapSetRedrawLevel(kMapRedrawFull);
    return 1;
} OVMAP_EXPORT_GUARD
