// The plain place API's kept outline, counts, bearing texts and the place name at a bearing,
// with their OV forms.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "area_lookup.h"
#include "normalise.h"
#include "place_ids.h"
#include "plain_state.h"
#include "platform/text.h"
#include "point_address.h"
#include "qm_srch/address.h"
#include "qm_srch/search.h"
#include "search_state.h"

namespace qmsrch {
namespace {

// Room for the longer of the two texts, the 11 characters of one like "E139.454012", and its
// terminator.
constexpr std::size_t kBearingText = 12;
constexpr std::size_t kBearingTextMax = 1023;
constexpr int kMaxSearchCount = 32767;

std::vector<PolygonVertex> g_polygon;
int g_pointCount = 0;
int g_listCount = 0;
int g_maxSearchCount = 100;

// Vertex i of the kept outline as texts; false when there is none.
bool VertexTexts(int i, std::string& e, std::string& n) {
    // Both limits are needed: SetPointCount can raise the count above the number of vertices held.
    if (i < 0 || i >= g_pointCount || static_cast<std::size_t>(i) >= g_polygon.size()) return false;
    const PolygonVertex& v = g_polygon[static_cast<std::size_t>(i)];
    // Vertices are in ten-thousandths of a degree. Longitude is counted from 100 degrees at
    // 1,310,720 units a degree, latitude from 0 at 1,966,080: a longitude of 1397500 is 139.75
    // degrees, so 39.75 * 1310720 = 52101120.
    const SearchAbsPoint p{ClampToInt32((v.longitude * 0.0001 - 100) * 1310720),
                           ClampToInt32(v.latitude * 0.0001 * 1966080)};
    BearingTexts(p, e, n);
    return true;
}

// The number of the digits at [from, from + count) of a text (leading digits; none: 0).
std::uint16_t FixedField(std::string_view text, std::size_t from, std::size_t count) {
    int v = 0;
    for (std::size_t i = from; i < from + count && i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') break;
        v = v * 10 + (text[i] - '0');
    }
    // The callers ask for at most three digits, so the value fits 16 bits.
    return static_cast<std::uint16_t>(v);
}

// Both 0 and 0xFFFF mean that there is no number.
bool HasNumber(std::uint16_t n) { return n >= 1 && n != 0xFFFF; }

// The place name under a point: the area element of the map data, else the address of the
// mesh address files or the regions. False when neither names a place.
bool PlaceNameAtBearing(std::string_view e, std::string_view n, std::string& out) {
    out.clear();
    // An area element whose place id yields no name also falls through to the address lookup
    // below.
    if (const auto rec = FindAreaCodeAtPoint(e, n, HexIdMode());
        rec && PlaceIdToName(rec->placeId, out) == 0) {
        if (HasNumber(rec->banchi)) {
            out += NumHanToZen(std::to_string(rec->banchi)) + plat::Sjis("番地");
            // The second number is added only after a first one: 12 and 3 add 12番地3号, 12 alone
            // adds 12番地.
            if (HasNumber(rec->go)) out += NumHanToZen(std::to_string(rec->go)) + plat::Sjis("号");
        }
        return true;
    }
    // The positions are those BearingTexts writes, so the degrees must be zero-padded.
    // "E139.454012" gives 139, 45, 40 and 12 * 10 = 120 milliseconds; the N fields after the
    // degrees start one place earlier, as latitude has two degree digits.
    const SearchDms d{FixedField(e, 1, 3), FixedField(e, 5, 2),
                      FixedField(e, 7, 2), static_cast<std::uint16_t>(FixedField(e, 9, 2) * 10),
                      FixedField(n, 1, 2), FixedField(n, 4, 2),
                      FixedField(n, 6, 2), static_cast<std::uint16_t>(FixedField(n, 8, 2) * 10)};
    SearchAbsPoint p{};
    DmsToAbs(p, d);
    return AbsPointToAddress(p, out) == 0;
}

}  // namespace

// Sets the count along with the vertices, which overrides an earlier SetPointCount.
void KeepPolygon(std::vector<PolygonVertex> vertices) {
    g_polygon = std::move(vertices);
    g_pointCount = static_cast<int>(g_polygon.size());
}

void BearingTexts(const SearchAbsPoint& p, std::string& eText, std::string& nText) {
    SearchDms d{};
    AbsToDms(p, d);
    char e[64], n[64];
    // Milliseconds are cut to hundredths, not rounded: 129 is written as 12 and reads back as 120.
    std::snprintf(e, sizeof e, "E%3.3d.%2.02d%2.02d%2.02d", d.lonDeg, d.lonMin, d.lonSec,
                  d.lonMs / 10);
    std::snprintf(n, sizeof n, "N%2.2d.%2.02d%2.02d%2.02d", d.latDeg, d.latMin, d.latSec,
                  d.latMs / 10);
    eText = e;
    nText = n;
}

}  // namespace qmsrch

using namespace qmsrch;

// GetPlacePolygon calls this before its lookup, so a failed lookup leaves no outline of an earlier
// place.
QMSRCH_EXPORT void FreePolygon() {
    g_pointCount = 0;
    g_polygon.clear();
    g_polygon.shrink_to_fit();
}
QMSRCH_EXPORT int GetPointCount() { return g_pointCount; }
// Changes the count alone. With five vertices kept, a count of 3 hides the last two, while a count
// of 9 is reported by GetPointCount but index 5 still fails.
QMSRCH_EXPORT void SetPointCount(int count) { g_pointCount = count; }

QMSRCH_EXPORT int GetPoint(int i, char* eText, char* nText) {
    // Emptied before the index is checked, so a failed call leaves empty texts; GetPointX and
    // GetPointY leave the buffer as it was.
    if (eText) eText[0] = 0;
    if (nText) nText[0] = 0;
    std::string e, n;
    if (!VertexTexts(i, e, n)) return 0;
    CopyBounded(e, eText, kBearingText);
    CopyBounded(n, nText, kBearingText);
    return 1;
}
QMSRCH_EXPORT int GetPointX(int i, char* eText) {
    std::string e, n;
    if (!VertexTexts(i, e, n)) return 0;
    CopyBounded(e, eText, kBearingText);
    return 1;
}
QMSRCH_EXPORT int GetPointY(int i, char* nText) {
    std::string e, n;
    if (!VertexTexts(i, e, n)) return 0;
    CopyBounded(n, nText, kBearingText);
    return 1;
}

QMSRCH_EXPORT int GetPlaceNameListCount() { return g_listCount; }
// Only stores the number; the list functions clamp it to the entries the main list really holds.
QMSRCH_EXPORT int SetPlaceNameListCount(int count) {
    g_listCount = count;
    return count;
}

QMSRCH_EXPORT int GetMaxSearchCount() { return g_maxSearchCount; }
QMSRCH_EXPORT void SetMaxSearchCount(int n) {
    // A negative limit leaves the old one in force, 0 is accepted, and 40000 is stored as 32767.
    if (n < 0) return;
    g_maxSearchCount = n > kMaxSearchCount ? kMaxSearchCount : n;
}

QMSRCH_EXPORT int GetPlaceNameByBearing(const char* eText, const char* nText, char* name) {
    // The caller's buffer must have room for kAddressTextBytes; it holds an empty text whenever 0
    // is returned.
    if (name) name[0] = 0;
    if (!eText || !nText || !name) return 0;
    try {
        std::string out;
        if (!PlaceNameAtBearing(std::string_view(eText, ::strnlen(eText, kBearingTextMax)),
                                std::string_view(nText, ::strnlen(nText, kBearingTextMax)), out))
            return 0;
        CopyBounded(out, name, kAddressTextBytes);
        return 1;
    } catch (const std::bad_alloc&) {
        // Running out of memory is answered like a place that was not found, so the exception does
        // not leave the exported function.
        name[0] = 0;
        return 0;
    }
}
QMSRCH_EXPORT int OVGetPlaceNameByBearing(const char* eText, const char* nText, char* name) {
    return GetPlaceNameByBearing(eText, nText, name);
}

// The OV forms share the state of the plain ones: an outline freed or a limit set through either
// is seen by both.
QMSRCH_EXPORT void OVFreePolygon() { FreePolygon(); }
QMSRCH_EXPORT int OVGetPointCount() { return GetPointCount(); }
QMSRCH_EXPORT int OVGetPlaceNameListCount() { return GetPlaceNameListCount(); }
QMSRCH_EXPORT void OVSetMaxSearchCount(int n) { SetMaxSearchCount(n); }
QMSRCH_EXPORT int OVGetPoint(int i, char* eText, char* nText) { return GetPoint(i, eText, nText); }
QMSRCH_EXPORT int OVGetPointX(int i, char* eText) { return GetPointX(i, eText); }
QMSRCH_EXPORT int OVGetPointY(int i, char* nText) { return GetPointY(i, nText); }
