// The traffic hit test and the texts of hit items: OVTrfHitByPoint collects the items whose
// marks lie under a point from the blocks of the meshes under the map's surface;
// OVTrfGetHitInfomaion writes one item's four texts.
#include "traffic_hit.h"
#include "export_guard.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "map_instance.h"
#include "map_view_ops.h"
#include "ovmapctrl/traffic.h"
#include "platform/text.h"
#include "traffic_draw.h"

namespace {

// A text printed by a format of this file.
__attribute__((format(printf, 1, 2))) std::string Print(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the whole text would need, which can exceed the buffer. The min
    // below then limits the copy to the 511 bytes really written.
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0) return std::string();
    return std::string(buf, std::min<std::size_t>(std::size_t(n), sizeof buf - 1));
}

// A text field of a record: up to its first NUL within its 32 bytes.
std::string Text(const char (&field)[kTrafficTextBytes]) {
    // A field filled to its last byte has no NUL, so the length is bounded by the field's size.
    return std::string(field, strnlen(field, kTrafficTextBytes));
}

int I(std::uint32_t v) { return int(v); }

// The two kinds of a regulation or obstacle, "A,B".
std::string Kinds(std::uint32_t head) {
    return Print("%d,%d", I(TrafficKindA(head)), I(TrafficKindB(head)));
}

// A month/day/hour/minute word, each byte from the highest down.
std::string Period(std::uint32_t w) {
    // 0x040A0C1E gives "04/10/12/30".
    return Print("%02d/%02d/%02d/%02d", I(w >> 24), I((w >> 16) & 255), I((w >> 8) & 255),
                 I(w & 255));
}

// Month, day, hour and minute in bits 16..19, 11..15, 6..10 and 0..5.
std::string PackedTime(std::uint32_t w) {
    // 0x4531E gives "04/10/12/30". Bits above 19 are masked off, so a word that keeps other values
    // up there can be passed whole.
    return Print("%02d/%02d/%02d/%02d", I((w >> 16) & 15), I((w >> 11) & 31), I((w >> 6) & 31),
                 I(w & 63));
}

// Picked by bits 6 and 7 of an obstacle's head, to scale the number in its low six bits.
constexpr std::int32_t kExtentUnits[4] = {100, 1000, 5000, 10000};

// Appends an item to a hit list; when the list is full or cannot grow the item is left out.
template <class T>
void Append(std::vector<T>* list, const T& item) {
    if (list->size() >= kTrafficHitMaxItems) return;
    // push_back leaves the list as it was when memory runs out, so the items already found survive
    // and the search goes on.
    try {
        list->push_back(item);
    } catch (const std::bad_alloc&) {
    }
}

// The window point of a traffic point is in the box around the click: dx dots left and right,
// 12 up and down, edges included.
bool Under(const MapDot& click, const TrafficBase& base, const TrafficPoint& point,
           std::int32_t dx) {
    const AbsolutePoint at = TrafficPointToAbs(base, point);
    MapDot d{};
    // A point the current view cannot place in the window is never hit.
    if (!MapAbsToWindow(&at, &d)) return false;
    // The differences are taken in 64 bits, so far-off points cannot overflow. With dx 12, a click
    // at (112, 88) still hits a mark at (100, 100); one at x 113 misses.
    const std::int64_t ex = std::int64_t(click.x) - d.x, ey = std::int64_t(click.y) - d.y;
    return ex >= -dx && ex <= dx && ey >= -12 && ey <= 12;
}

constexpr std::int32_t kSignHalf = 12;
// Areas get a wider box, 33 dots across instead of 25. The height is 25 dots for both, as it is
// fixed in Under.
constexpr std::int32_t kAreaHalf = 16;

// A regulation or obstacle counts when its road kind is shown, it shows a sign and it has
// points; each of its mark points under the click adds a copy of it.
template <class Item, class Record>
void CollectLines(const Item& item, const std::int32_t flags[kTrafficRoadKinds],
                  std::int32_t dataLevel, const MapDot& click, std::vector<Record>* out) {
    const std::uint32_t head = item.record.head;
    TrafficChoice choice{};
    // The choice itself is thrown away; only whether there is one matters, so that an item without
    // a sign cannot be hit. Obstacles go through the same lookup as regulations.
    if (!TrafficRoadKindShown(flags, TrafficRoadKind(head), dataLevel) ||
        !TrafficRegulationChoice(TrafficKindA(head), TrafficKindB(head), item.valueC, item.valueD,
                                 &choice) ||
        item.count == 0) {
        return;
    }
    // The loop ends as soon as the list is full, which spares placing the remaining points of a
    // long line.
    for (std::uint32_t i = 0; i < item.count && out->size() < kTrafficHitMaxItems; ++i) {
        const TrafficPoint p = TrafficPointAt(item.points, i);
        // The mark is a bit inside x and is tested first, before the costlier conversion to the
        // window. Two marks of one line under the click give two equal entries.
        if ((p.x & kTrafficMark) && Under(click, item.base, p, kSignHalf)) Append(out, item.record);
    }
}

void Copy(char* dst, const std::string& text) {
    // `dst` needs room for kTrafficHitTextMax bytes and the NUL, 301 in all. The length is not
    // told to the caller when a text is cut.
    const std::size_t n = plat::Cp932CutLength(text, kTrafficHitTextMax);
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
}

template <class Record>
const Record* At(const std::vector<Record>& list, int index) {
    // A negative index must be refused before the cast, which would turn it into a huge number.
    // The pointer returned is good only until the list next changes.
    if (index < 0 || std::size_t(index) >= list.size()) return nullptr;
    return &list[std::size_t(index)];
}

}  // namespace

TrafficHitTexts TrafficHitFormat(const TrafficHitRegulation& r) {
    TrafficHitTexts out;
    const int k = I(TrafficRoadKind(r.head));
    // Either way there are five fields: "1,2,3,4,2" with values, "1,2,,,2" without. Absent values
    // leave their commas, here and in the texts below, so a host can find a field by its position.
    if (r.head & kTrafficHeadValues) {
        out[0] = Print("%s,%d,%d,%d", Kinds(r.head).c_str(), I((r.head >> 8) & 255),
                       I(r.head & 255), k);
    } else {
        out[0] = Print("%s,,,%d", Kinds(r.head).c_str(), k);
    }
    out[1] = (r.head & kTrafficHeadPeriod) ? Period(r.from) + "," + Period(r.to) : ",";
    if (!(r.head & kTrafficHeadTexts)) {
        out[2] = ",,,,,";
    } else if (((r.t >> 8) & 255) == 0) {
        out[2] = "," + Text(r.text1) + ",,," + Text(r.text2) + ",";
    } else {
        out[2] = Print("%d,", I(r.firstCode)) + Text(r.text1) + "," + Text(r.firstText) +
                 Print(",%d,", I(r.lastCode)) + Text(r.text2) + "," + Text(r.lastText);
    }
    return out;
}

TrafficHitTexts TrafficHitFormat(const TrafficHitObstacle& r) {
    TrafficHitTexts out;
    // These two flags decide more than the values here: they also decide which parts of the fourth
    // text are filled.
    const bool f = r.head & kTrafficHeadWordF, e = r.head & kTrafficHeadWordE;
    std::string values = ",";
    if (f && e) {
        values = Print("%d,%d", I(r.wordF >> 24), I(r.wordE >> 24));
    } else if (f) {
        values = Print("%d,", I(r.wordF >> 24));
    } else if (e) {
        values = Print(",%d", I(r.wordE >> 24));
    }
    out[0] = Kinds(r.head) + "," + values + Print(",%d", I(TrafficRoadKind(r.head)));

    // Three parts of the head: bits 13 to 15 give the first field, bits 0 to 5 the number and bits
    // 6 and 7 its unit.
    const std::uint32_t x = (r.head >> 13) & 7, v = r.head & 63;
    // For 0 and 1 the number is not shown at all. 63 is written as it is, without the unit.
    if (x <= 1) {
        out[1] = Print("%d,", I(x));
    } else if (v == 63) {
        out[1] = Print("%d,63", I(x));
    } else {
        // With 2 in the top part, unit index 1 and number 12 this gives "2,12000".
        out[1] = Print("%d,%d", I(x), I(v) * kExtentUnits[(r.head >> 6) & 3]);
    }

    out[2] = Print("%d,", I((r.w1 >> 24) & 15)) + Text(r.text1) + "," + Text(r.text2) +
             Print(",%d,", I((r.w2 >> 24) & 15)) + Text(r.text3) + "," + Text(r.text4);

    std::string time = ",";
    if (r.head & kTrafficHeadTime) {
        // Bit 25 tells whether the word holds a time. Without it only the number in the top six
        // bits is written and the time field stays empty.
        time = (r.time & (1u << 25)) ? Print("%d,", I(r.time >> 26)) + PackedTime(r.time)
                                     : Print("%d,", I(r.time >> 26));
    }
    std::string ePart = ",";
    if (e) {
        // This word has no month, so the text starts with a slash and the first of the four parts
        // is empty. Its top byte was already written in the first text.
        ePart = Print("/%02d/%02d/%02d,", I((r.wordE >> 19) & 31), I((r.wordE >> 14) & 31),
                      I((r.wordE >> 8) & 63)) +
                Text(r.textE);
    }
    // Five fields: two for the time, two for the E part and one for the F time.
    out[3] = time + "," + ePart + "," + (f ? PackedTime(r.wordF) : std::string());
    return out;
}

TrafficHitTexts TrafficHitFormat(const TrafficHitParking& r) {
    TrafficHitTexts out;
    // The low 16 bits of `p` hold the flags that tell which of the optional words are present. The
    // top three bits are the number that also picks the symbol in the hit test.
    const std::uint32_t y = r.p & 0xFFFF;
    out[0] = Print("%d,", I(r.p >> 29)) + Text(r.name);
    const std::uint32_t p = r.wordP, q = r.wordQ;
    out[1] = (y & kTrafficHasWord1) ? Print("%d,%d,%d,%d,%d", I(p >> 28), I((p >> 24) & 15),
                                            I((p >> 21) & 7), I((p >> 19) & 3), I((p >> 16) & 7))
                                    : ",,,,";
    if (y & kTrafficHasWord2) {
        out[2] = Print("%d,%d,%d", I(q >> 30), I((q >> 27) & 7), I((q >> 16) & 1023));
        // Low bits 0x4AA1 give "9/2,20/1".
        out[3] = Print("%d/%d,%d/%d", I((q >> 11) & 31), I((q >> 8) & 7), I((q >> 3) & 31),
                       I(q & 3));
    } else {
        out[2] = ",,";
        out[3] = ",";
    }
    return out;
}

TrafficHitTexts TrafficHitFormat(const TrafficHitArea& r) {
    TrafficHitTexts out;
    // One word serves both optional texts: its upper half is read under the first flag, its lower
    // half under the second.
    const std::uint32_t y = r.p & 0xFFFF, w = r.wordR;
    out[0] = Print("%d,", I(r.p >> 29)) + Text(r.name);
    out[1] = (y & kTrafficHasWord1) ? Print("%d,%d,%d,%d", I((w >> 29) & 3), I((w >> 26) & 3),
                                            I((w >> 21) & 31), I((w >> 16) & 31))
                                    : ",,,";
    if (y & kTrafficHasWord2) {
        // Nine single bits are written from bit 15 down to bit 7, then the low six bits as one
        // number.
        auto bit = [w](int n) { return I((w >> n) & 1); };
        out[2] = Print("%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", bit(15), bit(14), bit(13), bit(12),
                       bit(11), bit(10), bit(9), bit(8), bit(7), I(w & 63));
    } else {
        out[2] = ",,,,,,,,,,";
    }
    return out;
}

namespace {

int HitByPoint(int id, const char* lon, const char* lat, int* regulations, int* obstacles,
               int* parking, int* areas) {
    // Returning here leaves the lists of the last hit test as they are, since they are cleared
    // only below.
    MapInstance* inst = TrafficMapAtScale(id);
    if (inst == nullptr) return 0;
    MapTrafficSettings& s = inst->traffic;
    // The lists are emptied before the point is checked, so a call with a bad point does not leave
    // the items of an earlier click to be read.
    s.hitRegulations.clear();
    s.hitObstacles.clear();
    s.hitParking.clear();
    s.hitAreas.clear();
    if (lon == nullptr || lat == nullptr) return 0;
    AbsolutePoint p{};
    BearingToAbs(&p, lon, lat);
    MapDot click{};
    MeshRange range{};
    if (!MapAbsToWindow(&p, &click) || !TrafficSurfaceMeshes(inst, &range)) return 0;
    const std::int32_t level = inst->draw.current.dataLevel;
    // The lists take copies of the records, because a block is released once its visit ends.
    auto visitBlock = [&](const TrafficBlockReader& block) {
        auto regulation = [&](const TrafficRegulationItem& item) {
            CollectLines(item, s.regulations, level, click, &s.hitRegulations);
        };
        block.Regulations(regulation);
        auto obstacle = [&](const TrafficObstacleItem& item) {
            CollectLines(item, s.obstacles, level, click, &s.hitObstacles);
        };
        block.Obstacles(obstacle);
        if (s.parking) {
            auto place = [&](const TrafficParkingItem& item) {
                // A place whose number has no symbol cannot be hit.
                if (TrafficParkingSymbol(item.record.p >> 29) != nullptr &&
                    Under(click, item.base, item.point, kSignHalf)) {
                    Append(&s.hitParking, item.record);
                }
            };
            block.Parking(place);
        }
        if (s.serviceAreas) {
            auto area = [&](const TrafficAreaItem& item) {
                if (Under(click, item.base, item.point, kAreaHalf)) Append(&s.hitAreas, item.record);
            };
            block.Areas(area);
        }
    };
    TrafficForEachBlock(range, visitBlock);
    // Each count may be null when the host does not want it. When 0 is returned, none of them has
    // been written.
    if (regulations) *regulations = int(s.hitRegulations.size());
    if (obstacles) *obstacles = int(s.hitObstacles.size());
    if (parking) *parking = int(s.hitParking.size());
    if (areas) *areas = int(s.hitAreas.size());
    return 1;
}

int GetHitInformation(int id, int index, int kind, char* text1, char* text2, char* text3,
                      char* text4) {
    // No traffic scale is asked for here, so the items of the last hit test can still be read
    // after the map has moved to another scale.
    MapInstance* inst = MapSelect(id, 0);
    if (inst == nullptr) return 0;
    const MapTrafficSettings& s = inst->traffic;
    TrafficHitTexts texts;
    switch (kind) {
        case kTrafficHitRegulation:
            // The index counts from 0 within the list of its own kind. Outside it the result is 0
            // and the buffers stay untouched.
            if (const auto* r = At(s.hitRegulations, index)) texts = TrafficHitFormat(*r); else return 0;
            break;
        case kTrafficHitObstacle:
            if (const auto* r = At(s.hitObstacles, index)) texts = TrafficHitFormat(*r); else return 0;
            break;
        case kTrafficHitParking:
            if (const auto* r = At(s.hitParking, index)) texts = TrafficHitFormat(*r); else return 0;
            break;
        case kTrafficHitArea:
            if (const auto* r = At(s.hitAreas, index)) texts = TrafficHitFormat(*r); else return 0;
            break;
        default:
            return 0;
    }
    char* out[4] = {text1, text2, text3, text4};
    for (int i = 0; i < 4; ++i) {
        // A null buffer skips that text only.
        if (out[i]) Copy(out[i], texts[std::size_t(i)]);
    }
    return 1;
}

}  // namespace

OVMAP_EXPORT int OVTrfHitByPoint(int id, const char* lon, const char* lat, int* regulations,
                                 int* obstacles, int* parking, int* areas) try {
    // Anything thrown during the search, such as a failed allocation, becomes the same 0 as a
    // refused call.
    try {
        return HitByPoint(id, lon, lat, regulations, obstacles, parking, areas);
    } catch (...) {
        return 0;
    }
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVTrfGetHitInfomaion(int id, int index, int kind, char* text1, char* text2,
                                      char* text3, char* text4) try {
    try {
        return GetHitInformation(id, index, kind, text1, text2, text3, text4);
    } catch (...) {
        return 0;
    }
} OVMAP_EXPORT_GUARD
