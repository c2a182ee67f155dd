// The plain place API's kept outline, counts and bearing texts, with their OV forms.
#include <cmath>
#include <cstdio>
#include <limits>

#include "place_ids.h"
#include "plain_state.h"
#include "qm_srch/search.h"

namespace qmsrch {
namespace {

constexpr std::size_t kBearingText = 12;
constexpr int kMaxSearchCount = 32767;

std::vector<PolygonVertex> g_polygon;
int g_pointCount = 0;
int g_listCount = 0;
int g_maxSearchCount = 100;

std::int32_t ClampToInt32(double v) {
    if (!(v > std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (v >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(v));
}

// Vertex i of the kept outline as texts; false when there is none.
bool VertexTexts(int i, std::string& e, std::string& n) {
    if (i < 0 || i >= g_pointCount || static_cast<std::size_t>(i) >= g_polygon.size()) return false;
    const PolygonVertex& v = g_polygon[static_cast<std::size_t>(i)];
    const SearchAbsPoint p{ClampToInt32((v.longitude * 0.0001 - 100) * 1310720),
                           ClampToInt32(v.latitude * 0.0001 * 1966080)};
    BearingTexts(p, e, n);
    return true;
}

}  // namespace

void KeepPolygon(std::vector<PolygonVertex> vertices) {
    g_polygon = std::move(vertices);
    g_pointCount = static_cast<int>(g_polygon.size());
}

void BearingTexts(const SearchAbsPoint& p, std::string& eText, std::string& nText) {
    SearchDms d{};
    AbsToDms(p, d);
    char e[64], n[64];
    std::snprintf(e, sizeof e, "E%3.3d.%2.02d%2.02d%2.02d", d.lonDeg, d.lonMin, d.lonSec,
                  d.lonMs / 10);
    std::snprintf(n, sizeof n, "N%2.2d.%2.02d%2.02d%2.02d", d.latDeg, d.latMin, d.latSec,
                  d.latMs / 10);
    eText = e;
    nText = n;
}

}  // namespace qmsrch

using namespace qmsrch;

QMSRCH_EXPORT void FreePolygon() {
    g_pointCount = 0;
    g_polygon.clear();
    g_polygon.shrink_to_fit();
}
QMSRCH_EXPORT int GetPointCount() { return g_pointCount; }
QMSRCH_EXPORT void SetPointCount(int count) { g_pointCount = count; }

QMSRCH_EXPORT int GetPoint(int i, char* eText, char* nText) {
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
QMSRCH_EXPORT int SetPlaceNameListCount(int count) {
    g_listCount = count;
    return count;
}

QMSRCH_EXPORT int GetMaxSearchCount() { return g_maxSearchCount; }
QMSRCH_EXPORT void SetMaxSearchCount(int n) {
    if (n < 0) return;
    g_maxSearchCount = n > kMaxSearchCount ? kMaxSearchCount : n;
}

QMSRCH_EXPORT void OVFreePolygon() { FreePolygon(); }
QMSRCH_EXPORT int OVGetPointCount() { return GetPointCount(); }
QMSRCH_EXPORT int OVGetPlaceNameListCount() { return GetPlaceNameListCount(); }
QMSRCH_EXPORT void OVSetMaxSearchCount(int n) { SetMaxSearchCount(n); }
QMSRCH_EXPORT int OVGetPoint(int i, char* eText, char* nText) { return GetPoint(i, eText, nText); }
QMSRCH_EXPORT int OVGetPointX(int i, char* eText) { return GetPointX(i, eText); }
QMSRCH_EXPORT int OVGetPointY(int i, char* nText) { return GetPointY(i, nText); }
