// The time-bound memory cache, the traffic time and the texts of a request.
#include <mutex>

#include "trf_srvr.h"

namespace {

// The number in a field of a time answer: blanks, then decimal digits to the field's end; -1 when
// the field holds anything else or no digit (an error page, a damaged answer).
std::int32_t FieldNumber(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n && p[i] == ' ') ++i;
    if (i == n) return -1;
    std::int32_t v = 0;
    for (; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

}  // namespace

std::uint32_t TrfSrvrRegionalMeshCode(MeshCode code) {
    const std::int32_t x = static_cast<std::int32_t>((code >> 4) & 0xFFF);
    const std::int32_t y = static_cast<std::int32_t>(code >> 20);
    // Secondary meshes counted from 100 degrees east and from the equator.
    const std::int32_t cx = x - 800;
    const std::int32_t cy = y - 1080;
    const std::int32_t digits[6] = {cy / 8 / 10, cy / 8, cx / 8 / 10, cx / 8, cy % 8, cx % 8};
    std::uint32_t v = 0;
    for (std::int32_t d : digits) {
        const std::int32_t r = d % 10;
        v = (v << 4) | static_cast<std::uint32_t>(r < 0 ? -r : r);
    }
    return v;
}

bool TrfSrvrReadTime(const std::uint8_t* body, std::size_t length, std::int32_t* time) {
    if (body == nullptr || length < 5) return false;
    // "HH:MM": the third byte is not examined. Anything but a time of day is no answer: taken as
    // one, it would make every cached block stale.
    const std::int32_t hours = FieldNumber(body, 2);
    const std::int32_t minutes = FieldNumber(body + 3, 2);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return false;
    *time = hours * 100 + minutes;
    return true;
}

std::string TrfSrvrQueryText(const std::string& text) {
    return SrvrPercentEncode(text);
}

int TrfSrvrLookupValid(TrfSrvrState& s, MapDataKind kind, MeshCode code, std::int32_t type) {
    for (int i = s.cache.First(); i != s.cache.kUsedHead; i = s.cache.next[i]) {
        const TrfSrvrCacheEntry& e = s.cache.slots[i];
        if (e.state == kTrfSlotValid && e.kind == kind && e.code == code && e.type == type) return i;
    }
    return -1;
}

void TrfSrvrStoreBlock(TrfSrvrState& s, std::uint32_t mesh, MapDataKind kind, MeshCode code, std::int32_t type,
                       const std::uint8_t* data, std::uint32_t length) {
    std::lock_guard lock(s.client.mutex);
    const int found = TrfSrvrLookupValid(s, kind, code, type);
    if (found >= 0) {
        s.cache.MoveToHead(found);
        return;
    }
    // A block larger than the whole budget empties the cache and is not kept.
    const int slot = s.cache.Keep(data, length);
    if (slot < 0) return;
    TrfSrvrCacheEntry& e = s.cache.slots[slot];
    e.mesh = mesh;
    e.kind = kind;
    e.code = code;
    e.type = type;
    e.time = s.time;
    // A block that arrives while the time is unknown is kept but never handed out.
    e.state = s.time >= 0 ? kTrfSlotValid : kTrfSlotStale;
}

bool TrfSrvrParseTime(TrfSrvrState& s, const std::uint8_t* body, std::uint32_t length) {
    std::int32_t time = 0;
    if (!TrfSrvrReadTime(body, length, &time)) return false;
    std::lock_guard lock(s.client.mutex);
    s.time = time;
    for (int i = s.cache.First(); i != s.cache.kUsedHead; i = s.cache.next[i])
        if (s.cache.slots[i].time != time) s.cache.slots[i].state = kTrfSlotStale;
    return true;
}

void TrfSrvrClearCache(TrfSrvrState& s) {
    std::lock_guard lock(s.client.mutex);
    s.time = kTrfSrvrTimeUnknown;
    for (int i = s.cache.First(); i != s.cache.kUsedHead; i = s.cache.next[i])
        s.cache.slots[i].state = kTrfSlotStale;
}
