// The composite place operations for outside clients: a free text to places with their
// centres (bear records), and a position to the surrounding place's name, reading and outline.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "nlist.h"
#include "normalise.h"
#include "outlines.h"
#include "place_ids.h"
#include "qm_srch/place.h"
#include "readings.h"
#include "regions.h"

namespace qmsrch {
namespace {

// Turns a text into place records with centres, and a position into the surrounding place's name,
// reading and outline. The two exports check the pointers, set the result to null and turn an
// allocation failure into -1; TextToBear and BearToPolygon chain the lookups by place id. Results
// are built in blocks from AllocResultBlock and handed over only when complete, after which they
// belong to the caller.
constexpr int kText2BearLimit = 200000;
// The count is returned as a 16-bit number, so 40000 found places are cut to the first 32767.
constexpr int kMaxBearRecords = 32767;

// Fills a record from a node; false when its id or centre cannot be found.
bool FillRecord(const NlistNode* node, BearRecord& record) {
    std::string id, centre;
    // A centre that is merely not in the index (status 1) fails the record just as an error does.
    if (NodeToPlaceId(node, id) != 0 || PlaceIdToCentre(id, centre) != 0) return false;
    CopyBounded(node->name, record.name, sizeof record.name);
    char lon[32] = {}, lat[32] = {};
    if (std::sscanf(centre.c_str(), "%31s %31s", lon, &lat[0]) < 1) return false;
    CopyBounded(lon, record.point.lon, 9);  // at most 8 characters are kept
    CopyBounded(lat, record.point.lat, 8);  // and 7
    return true;
}

// Frees the word list on every way out of TextToBear, including an exception.
struct ListHolder {
    NlistNode* list = nullptr;
    ~ListHolder() { nlist_free(list); }
};

std::int16_t TextToBear(std::string_view text, BearRecord** out, int mode) {
    ListHolder found;
    if (WordToNlist(SplitWords(text), &found.list, kText2BearLimit) != 0) return -1;
    // Mode 0 wants the first place whose name equals the whole text byte for byte. No such name
    // gives 0 with a null result, whereas the other modes answer -1 when nothing was found.
    if (mode == 0) {
        const NlistNode* node = found.list;
        while (node && std::string_view(node->name) != text) node = node->next;
        if (!node) return 0;
        auto* records = static_cast<BearRecord*>(AllocResultBlock(2 * sizeof(BearRecord)));
        if (!records) return -1;
        if (!FillRecord(node, records[0])) {
            std::free(records);
            return -1;
        }
        *out = records;
        return 1;
    }
    int n = nlist_count(found.list);
    if (n == 0) return -1;
    if (n > kMaxBearRecords) n = kMaxBearRecords;
    auto* records = static_cast<BearRecord*>(
        AllocResultBlock((static_cast<std::size_t>(n) + 1) * sizeof(BearRecord)));
    if (!records) return -1;
    const NlistNode* node = found.list;
    for (int k = 0; k < n; ++k, node = node->next) {
        // One place that cannot be resolved fails the whole call; no shorter list is returned.
        if (!FillRecord(node, records[k])) {
            std::free(records);
            return -1;
        }
    }
    *out = records;
    return static_cast<std::int16_t>(n);
}

int BearToPolygon(const PointText& point, BearPolygonBlock** out) {
    // The length is bounded by the field size, so a field filled to its last byte needs no
    // terminator.
    const std::string lon(point.lon, ::strnlen(point.lon, sizeof point.lon));
    const std::string lat(point.lat, ::strnlen(point.lat, sizeof point.lat));
    std::string id, name, kana;
    if (CoordToPlaceId(lon + "   " + lat, id) != 0 || PlaceIdToName(id, name) != 0 ||
        PlaceIdToReading(id, kana) != 0)
        return -1;
    kana.erase(std::remove(kana.begin(), kana.end(), ' '), kana.end());
    std::vector<PolygonVertex> vertices;
    // Only a negative status is an error. A place without an outline goes on with no vertices, so
    // the caller gets 0 together with a block holding the name and reading.
    if (PlaceIdToOutline(id, vertices) < 0) return -1;
    auto* block = static_cast<BearPolygonBlock*>(AllocResultBlock(sizeof(BearPolygonBlock)));
    if (!block) return -1;
    // The vertices are a block of their own, apart from the one that points to them, so both need
    // releasing.
    block->points =
        static_cast<PointText*>(AllocResultBlock((vertices.size() + 1) * sizeof(PointText)));
    if (!block->points) {
        std::free(block);
        return -1;
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // Coordinates are stored in ten-thousandths of a degree: 1397654 is written as 139.765400.
        std::snprintf(block->points[i].lon, sizeof block->points[i].lon, "%3.6lf",
                      vertices[i].longitude * 0.0001);
        std::snprintf(block->points[i].lat, sizeof block->points[i].lat, "%2.6lf",
                      vertices[i].latitude * 0.0001);
    }
    CopyBounded(name, block->name, sizeof block->name);
    CopyBounded(kana, block->kana, sizeof block->kana);
    *out = block;
    return static_cast<int>(vertices.size());
}

}  // namespace
}  // namespace qmsrch

using namespace qmsrch;

QMSRCH_EXPORT std::int16_t VandelText2Bear(const char* text, BearRecord** out, int mode) {
    if (!out) return -1;
    *out = nullptr;
    if (!text) return -1;
    try {
        // At most 4096 bytes of the text are searched; the rest is ignored.
        return TextToBear(std::string_view(text, ::strnlen(text, 4096)), out, mode);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

QMSRCH_EXPORT int VandelBear2Polygon(const PointText* point, BearPolygonBlock** out) {
    if (!out) return -1;
    *out = nullptr;
    if (!point) return -1;
    try {
        return BearToPolygon(*point, out);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}
