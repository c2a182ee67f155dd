// The place operations on the sample search data folder of the fixture kit: the word search
// by name and by reading, places sharing one name, the level above and below, readings with
// the district rule, the place under a point (a hole, a shared border, outside every region),
// centres, bear records, and a block outline of several rings drawn as one even-odd path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../address/ash_fixture.h"
#include "datakit/search_folder.h"
#include "datakit/search_outline.h"
#include "datakit/search_region.h"
#include "nlist.h"
#include "platform/dc.h"
#include "platform/dib.h"
#include "platform/gdi_objects.h"
#include "platform/text.h"
#include "qm_srch/place.h"
#include "qm_srch/search.h"
#include "regions.h"
#include "search_state.h"

namespace {

// Frees a whole list from its head node. A std::unique_ptr skips its deleter for a null pointer,
// so an Nlist that received no list needs no special case.
struct NlistDeleter {
    void operator()(NlistNode* n) const { nlist_free(n); }
};
using Nlist = std::unique_ptr<NlistNode, NlistDeleter>;

// Expected values are read from the same data that SampleFolder writes to disk, so a change of the
// sample data moves both sides of a comparison together.
const datakit::SearchData& Data() { return datakit::sampleSearchData(); }
// Throws for an unknown id instead of returning null, so the tests can bind the reference without
// a check; gtest reports the exception as a failure of the running test.
const datakit::SearchPlace& Place(const char* id) {
    const datakit::SearchPlace* p = Data().find(id);
    if (!p) throw std::runtime_error(std::string("no sample place ") + id);
    return *p;
}

// Builds the sample data in the folder, then starts the search on it. The search state belongs to
// the process and not to this object, so two of these should not be alive at the same time.
class SampleFolder : public AshFolder {
public:
    explicit SampleFolder(bool hexIds = false) {
        datakit::buildSearchFolder(dir(), Data(), datakit::SearchFolderOptions{hexIds});
        // Clears the mode an earlier test may have left. It is cleared even for a folder with
        // hexadecimal ids: the tests expect the mode to be on after the init, so the init has to
        // take it from the folder.
        qmsrch::SetHexIdMode(false);
        EXPECT_EQ(VandelBearInit(dir().c_str()), 0);
    }
    // A derived destructor body runs before the base destructor, so the search ends while the
    // AshFolder part still exists.
    ~SampleFolder() { QmsrchEnd(); }
};

// Runs the word search with a single word and hands the list to the caller. The pointer starts as
// null, so a call that stores nothing yields an empty Nlist.
Nlist Search(const std::string& word) {
    const char* words[] = {word.c_str()};
    NlistNode* out = nullptr;
    EXPECT_EQ(VandelWord2Nlist(1, words, &out, 100), 0);
    return Nlist(out);
}

// Compares whole names, because a word search can also return places that merely contain the word.
// The node still belongs to the list, so the Nlist must outlive it; null means no node has that
// name.
const NlistNode* NodeNamed(const NlistNode* list, const std::string& name) {
    for (; list; list = list->next)
        if (name == list->name) return list;
    return nullptr;
}

// The node's line array ends with -1. Several entries mean that several dictionary lines share the
// node's name. The node must not be null.
std::vector<int> Lines(const NlistNode* node) {
    std::vector<int> v;
    for (const int* l = node->lines; *l != -1; ++l) v.push_back(*l);
    return v;
}

// The buffer holds an eleven-character id and its terminator. A failure becomes "-", which can't
// be mistaken for an id in a comparison.
std::string IdOf(const NlistNode* node) {
    char out[12] = {};
    return VandelNlist2PlaceID(const_cast<NlistNode*>(node), out) == 0 ? out : "-";
}

// Looks a position up through its text form, such as "127.6600 26.2300". Four decimals match the
// 1/10,000 degree grid of the sample data.
std::string CoordId(double lon, double lat) {
    char text[64], out[12] = "untouched";
    std::snprintf(text, sizeof text, "%.4f %.4f", lon, lat);
    const int st = VandelCoor2PlaceID(text, out);
    // The buffer starts as "untouched", so this also checks that a failed lookup empties it:
    // status 0 must come with text, and another status with an empty string.
    EXPECT_EQ(st == 0, out[0] != 0);
    return st == 0 ? out : "-";
}

}  // namespace

TEST(SamplePlaces, WordSearchByNameAndReading) {
    SampleFolder folder;
    const datakit::SearchPlace& chiyoda = Place("13101000000");
    Nlist hits = Search(chiyoda.dictName);
    const NlistNode* node = NodeNamed(hits.get(), chiyoda.fullName);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Lines(node), std::vector<int>{datakit::dictionaryLineOf(Data(), "13101000000")});
    EXPECT_EQ(IdOf(node), "13101000000");
    char name[1024] = {};
    ASSERT_EQ(VandelPlaceID2PlaceName("13101000000", name), 0);
    EXPECT_EQ(name, chiyoda.fullName);

    // The reading search over kana.txt finds the same line.
    int error = 0;
    Nlist byReading(
        qmsrch::SearchReadingList({chiyoda.kanaText}, folder.path("kana.txt"), error, 100));
    EXPECT_EQ(error, 0);
    // The reading may match other places too, so the line is looked for in all nodes and not in a
    // node of a certain name.
    bool found = false;
    for (const NlistNode* n = byReading.get(); n; n = n->next)
        for (const int line : Lines(n))
            found |= line == datakit::dictionaryLineOf(Data(), "13101000000");
    EXPECT_TRUE(found);

    // Every place of the sample is found under its own full name, with its own id.
    for (const datakit::SearchPlace& p : Data().places) {
        // The list is made anew for each place, and n points into it, so the id must be read
        // before the list goes out of scope.
        Nlist list = Search(p.fullName);
        const NlistNode* n = NodeNamed(list.get(), p.fullName);
        ASSERT_NE(n, nullptr) << p.placeId;
        EXPECT_EQ(IdOf(n), p.placeId);
    }
}

TEST(SamplePlaces, PlacesSharingOneNameAndMarkedCodes) {
    SampleFolder folder;
    ASSERT_FALSE(Data().secondaryCodes.empty());
    const datakit::SecondaryCode& sc = Data().secondaryCodes.front();
    const datakit::SearchPlace& place = Place(sc.placeId.c_str());
    Nlist hits = Search(place.dictName);
    const NlistNode* node = NodeNamed(hits.get(), place.fullName);
    ASSERT_NE(node, nullptr);
    // One line carries the ordinary code and one the secondary code. Both have the same name, so
    // they share a node, and the id taken from that node must be the ordinary one.
    EXPECT_EQ(Lines(node).size(), 2u);
    EXPECT_EQ(IdOf(node), sc.placeId);  // the unmarked code
    char name[1024] = "untouched";
    // The lookup by the secondary code reports 1 and must also replace "untouched" with an empty
    // string, so a caller can't take old buffer contents for a name.
    EXPECT_EQ(VandelPlaceID2PlaceName(sc.secondaryId.c_str(), name), 1);  // never a marked line
    EXPECT_STREQ(name, "");
}

TEST(SamplePlaces, ParentsAndTheLevelBelow) {
    SampleFolder folder;
    // The prefectures, in file order, with the numbers of their records.
    NlistNode* out = nullptr;
    // A null node stands for the level above the prefectures, so the level below it is the
    // prefecture list.
    ASSERT_EQ(VandelNlist2Lower(nullptr, &out), 0);
    Nlist prefectures(out);
    ASSERT_EQ(nlist_count(prefectures.get()), 47);
    const auto prefs = Data().level(datakit::PlaceLevel::Prefecture);
    ASSERT_EQ(prefs.size(), 47u);
    // The node pointer advances in step with prefs. Both lengths were asserted to be 47 before
    // this, so it can't run past the end of the list.
    const NlistNode* n = prefectures.get();
    for (const datakit::SearchPlace* p : prefs) {
        EXPECT_EQ(n->name, p->name);
        EXPECT_NEAR(n->first, p->longitude, 1e-6);
        EXPECT_NEAR(n->second, p->latitude, 1e-6);
        EXPECT_EQ(Lines(n), std::vector<int>{datakit::dictionaryLineOf(Data(), p->placeId)});
        n = n->next;
    }

    // Below Tokyo: its cities, each once, in dictionary order.
    const NlistNode* tokyo = nlist_look(prefectures.get(), 12);
    // The index 12 counts from zero and picks the thirteenth prefecture, whose ids begin with 13.
    // The node is borrowed from prefectures, which therefore has to stay alive here; reusing out
    // loses nothing, since prefectures already owns the first list.
    ASSERT_EQ(VandelNlist2Lower(const_cast<NlistNode*>(tokyo), &out), 0);
    Nlist cities(out);
    std::vector<std::string> expect;
    // The places under "13" include districts and blocks too, while the call descends a single
    // level, so everything but the cities is left out of the expectation.
    for (const datakit::SearchPlace* p : Data().under("13"))
        if (p->level == datakit::PlaceLevel::City) expect.push_back(p->fullName);
    std::vector<std::string> got;
    for (const NlistNode* c = cities.get(); c; c = c->next) got.push_back(c->name);
    EXPECT_EQ(got, expect);

    // Parents by id and by name.
    for (const datakit::SearchPlace* p : Data().under("13101")) {
        if (p->level == datakit::PlaceLevel::Prefecture) continue;
        char parent[12] = {}, name[1024] = {};
        ASSERT_EQ(VandelPlaceID2HighLevelPlaceID(p->placeId.c_str(), parent), 0) << p->placeId;
        const datakit::SearchPlace* up = Data().find(parent);
        ASSERT_NE(up, nullptr) << parent;
        // The id lookup has to succeed for every place tested here, but the name is compared just
        // when its own lookup succeeds. It must then agree with the parent found by id.
        if (VandelPlaceID2HighLevelPlaceName(p->placeId.c_str(), name) == 0) {
            EXPECT_EQ(name, up->fullName);
        }
    }
}

TEST(SamplePlaces, ReadingsWithTheDistrictRule) {
    SampleFolder folder;
    // The sample readings have blanks between their parts, while the reading of a single place
    // comes back without them.
    auto noBlanks = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        return s;
    };
    char kana[1000] = {};
    const datakit::SearchPlace& chiyoda = Place("13101000000");
    ASSERT_EQ(VandelPlaceID2PlaceKana("13101000000", kana), 0);
    EXPECT_EQ(kana, noBlanks(chiyoda.fullReading));
    // A district without a record of its own: its first block's reading without the number.
    ASSERT_FALSE(Data().withoutReadingRecord.empty());
    // The first eight digits of an id name the district and the last three the block, so this
    // prefix gathers the district's blocks: 13101001000 gives 13101001.
    const std::string district = Data().withoutReadingRecord.front();
    const datakit::SearchPlace* firstBlock = nullptr;
    for (const datakit::SearchPlace* p : Data().under(district.substr(0, 8)))
        if (p->level == datakit::PlaceLevel::Block) {
            firstBlock = p;
            break;
        }
    ASSERT_NE(firstBlock, nullptr);
    std::string expect = firstBlock->fullReading;
    // Trailing digits and hyphens go, but the first byte stays: "MARU1-2" becomes "MARU" and "123"
    // becomes "1". The cast is needed because half-width kana bytes lie above 0x7F and may be
    // negative as char, which std::isdigit does not accept.
    while (expect.size() > 1 &&
           (std::isdigit(static_cast<unsigned char>(expect.back())) || expect.back() == '-'))
        expect.pop_back();
    ASSERT_EQ(VandelPlaceID2PlaceKana(district.c_str(), kana), 0);
    EXPECT_EQ(kana, noBlanks(expect));
}

TEST(SamplePlaces, PointToPlace) {
    SampleFolder folder;
    // Naha: inside, on the edge of its hole (inside the region), in the hole (no place: no
    // retry leaves it).
    EXPECT_EQ(CoordId(127.66, 26.23), "47201000000");
    EXPECT_EQ(CoordId(127.686, 26.19), "47201000000");
    EXPECT_EQ(CoordId(127.686, 26.197), "-");
    // On the border of two blocks: found by the retries, the first that leaves the border
    // (north) gives the northern block.
    EXPECT_EQ(CoordId(139.765, 35.6868), "13101005001");
    // These two points lie clearly north and south of the border at 35.6868 and show which block
    // is on which side.
    EXPECT_EQ(CoordId(139.765, 35.6880), "13101005001");
    EXPECT_EQ(CoordId(139.765, 35.6850), "13101005002");
    // Outside every region.
    EXPECT_EQ(CoordId(150.0, 20.0), "-");
    // A little west of longitude 127.65 there is no place either: the retries that resolve a point
    // on a border must not pull this one into a region.
    EXPECT_EQ(CoordId(127.6500 - 0.006, 26.21), "-");
    char out[12] = "untouched";
    // Text that is no position gives -1 and empties the buffer.
    EXPECT_EQ(VandelCoor2PlaceID("not a position", out), -1);
    EXPECT_STREQ(out, "");
}

TEST(SamplePlaces, PointToPlaceWithoutIndex) {
    SampleFolder folder;
    // The index is removed after the init has succeeded, so the lookup itself has to cope with the
    // missing file.
    std::filesystem::remove(folder.path("all.rcs"));
    EXPECT_EQ(CoordId(127.66, 26.23), "-");
}

TEST(SamplePlaces, CentresAndBearRecords) {
    SampleFolder folder;
    // (Every place's centre: EveryCentreAndOutline.)
    char out[20] = "untouched";
    // Two kinds of failure are kept apart: 1 for an id that is absent from the data of an existing
    // prefecture, -1 for a prefecture that has no data.
    EXPECT_EQ(VandelPlaceID2CenterPoint("13101999000", out), 1);
    EXPECT_EQ(VandelPlaceID2CenterPoint("99101000000", out), -1);

    // Mode 0: the place whose full name is the text.
    const datakit::SearchPlace& chiyoda = Place("13101000000");
    BearRecord* records = nullptr;
    ASSERT_EQ(VandelText2Bear(chiyoda.fullName.c_str(), &records, 0), 1);
    EXPECT_EQ(records[0].name, chiyoda.fullName);
    // The record's position comes from grid units of 1/10,000 degree, so the expected text is made
    // from the rounded grid point and not from the place's original coordinates.
    const datakit::GridPoint g = datakit::gridPoint(chiyoda.longitude, chiyoda.latitude);
    char lon[16], lat[16];
    std::snprintf(lon, sizeof lon, "%.4f", g.x * 0.0001);
    std::snprintf(lat, sizeof lat, "%.4f", g.y * 0.0001);
    // A longitude such as "127.6600" has eight characters and a latitude such as "26.2300" seven;
    // the cuts hold the expectation to these widths.
    EXPECT_EQ(records[0].point.lon, std::string(lon).substr(0, 8));
    EXPECT_EQ(records[0].point.lat, std::string(lat).substr(0, 7));
    // The record array ends with a record whose name is empty, so one element past the count may
    // be read.
    EXPECT_EQ(records[1].name[0], 0);
    VandelBearFree(records);
    // A part of a name is no whole name: nothing.
    records = reinterpret_cast<BearRecord*>(1);
    // The pointer was set to a dummy address, which must never be followed, so that the null check
    // below proves the call stored null itself.
    EXPECT_EQ(VandelText2Bear(chiyoda.dictName.c_str(), &records, 0), 0);
    EXPECT_EQ(records, nullptr);
    // Other modes: every place found, in list order.
    const int n = VandelText2Bear(chiyoda.dictName.c_str(), &records, 1);
    // Stops the test before records[0] is read when the call reports no place.
    ASSERT_GE(n, 1);
    EXPECT_EQ(records[0].name, chiyoda.fullName);
    VandelBearFree(records);
    // With this mode a search without a hit gives -1, whereas mode 0 gave 0 for a name that
    // matches nothing whole.
    EXPECT_EQ(VandelText2Bear(plat::Sjis("存在しない地名").c_str(), &records, 1), -1);
}

TEST(SamplePlaces, BearToPolygon) {
    SampleFolder folder;
    const datakit::SearchPlace& naha = Place("47201000000");
    PointText point{};
    std::snprintf(point.lon, sizeof point.lon, "127.6600");
    std::snprintf(point.lat, sizeof point.lat, "26.2300");
    BearPolygonBlock* block = nullptr;
    // The result is the number of vertices. The block holds the name, the reading and a pointer to
    // a separately allocated point array.
    const int n = VandelBear2Polygon(&point, &block);
    ASSERT_GT(n, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->name, naha.fullName);
    std::string reading = naha.fullReading;
    reading.erase(std::remove(reading.begin(), reading.end(), ' '), reading.end());
    EXPECT_EQ(block->kana, reading);
    // A place above block level returns the outer ring of its first polygon just as stored, with
    // no closing vertex added, hence the equal counts.
    const datakit::Ring& ring = naha.outline.front().outer;
    ASSERT_EQ(static_cast<std::size_t>(n), ring.size());
    char lon[16];
    // Grid units times 0.0001 are degrees, printed with six decimals: 1276500 becomes
    // "127.650000".
    std::snprintf(lon, sizeof lon, "%3.6lf", ring[0].x * 0.0001);
    EXPECT_STREQ(block->points[0].lon, lon);
    // The array has one entry more than the count, and its empty longitude marks the end.
    EXPECT_EQ(block->points[n].lon[0], 0);
    // The points go first, because the pointer to them is stored in the block and is gone once the
    // block is freed.
    EXPECT_EQ(VandelBearFree(block->points), 0);
    EXPECT_EQ(VandelBearFree(block), 0);

    // Outside every region: nothing allocated.
    std::snprintf(point.lon, sizeof point.lon, "150.0000");
    block = reinterpret_cast<BearPolygonBlock*>(1);
    EXPECT_EQ(VandelBear2Polygon(&point, &block), -1);
    EXPECT_EQ(block, nullptr);
}

TEST(SamplePlaces, OutlineOfSeveralRingsDrawnAsOneEvenOddPath) {
    SampleFolder folder;
    const datakit::SearchPlace& block = Place("13101004001");
    PolygonVertex* vertices = nullptr;
    const int n = VandelPlaceID2Polygon("13101004001", &vertices);
    ASSERT_GT(n, 0);
    std::size_t rings = 0, stored = 0;
    int minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (const datakit::RegionPolygon& p : block.outline) {
        // The vector returned by the lambda lives as long as the loop, and its pointers refer to
        // rings inside block.outline, so nothing is copied. The order is the outer ring, then its
        // holes.
        for (const datakit::Ring* r : [&] {
                 std::vector<const datakit::Ring*> v{&p.outer};
                 for (const auto& h : p.holes) v.push_back(&h);
                 return v;
             }()) {
            ++rings;
            // Counts the vertices as the reader returns them: a ring stored open gains one closing
            // vertex, a ring stored closed gains none.
            stored += r->size() + (r->front() == r->back() ? 0 : 1);
            for (const auto& g : *r) {
                minX = std::min(minX, g.x), maxX = std::max(maxX, g.x);
                minY = std::min(minY, g.y), maxY = std::max(maxY, g.y);
            }
        }
    }
    ASSERT_EQ(rings, 3u);
    // After the last ring the path returns over the starts of the earlier ones, which adds one
    // vertex less than there are rings. Here three rings add two. Each joining line is thus walked
    // once in both directions and encloses no area.
    EXPECT_EQ(static_cast<std::size_t>(n), stored + rings - 1);
    EXPECT_EQ(vertices[n - 1].longitude,
              block.outline.front().outer.front().x);  // back at the start

    // Draw the path with the even-odd rule and compare every pixel with the rings' own
    // inside test (inside an outer ring and in none of its holes).
    const int size = 200;
    // The outline's bounds are stretched to pixels 0 to 199, with separate factors for the two
    // axes. Shape is not kept, which does no harm, as the rings used for comparison get the same
    // factors.
    const double sx = (size - 1.0) / (maxX - minX), sy = (size - 1.0) / (maxY - minY);
    std::vector<plat::Point> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({static_cast<std::int32_t>((vertices[i].longitude - minX) * sx + 0.5),
                       static_cast<std::int32_t>((vertices[i].latitude - minY) * sy + 0.5)});
    // The scaled points are copies, so the vertices can go before the drawing starts.
    VandelPolygonFree(vertices);
    plat::Dib dib = plat::Dib::Create(size, size);
    auto dc = plat::Dc::CreateMemory(dib);
    dc->FillRect({0, 0, size, size}, plat::Brush::Solid(0xFFFFFF));
    // Without a pen just the fill reaches the bitmap. A pen would also trace the joining lines
    // between the rings and spoil the comparison.
    dc->SelectPen(plat::Pen::Null());
    dc->SelectBrush(plat::Brush::Solid(0x000000));
    // Alternate is the even-odd rule: a hole lies inside two rings and stays white, and the
    // joining lines cancel because they are passed twice. The winding rule could fill holes,
    // depending on the direction of their rings.
    dc->SetPolyFillMode(plat::FillMode::Alternate);
    ASSERT_TRUE(dc->Polygon(pts));
    auto ringPixels = [&](const datakit::Ring& r) {
        qmsrch::RegionRing ring;
        // The shift by 0.5 puts a vertex drawn at pixel k at k + 0.5, the centre of that pixel,
        // which is where the loop below samples.
        for (const auto& g : r) ring.push_back({(g.x - minX) * sx + 0.5, (g.y - minY) * sy + 0.5});
        // RingContainsPoint does not close a ring itself: without this vertex the last side would
        // be missing and its crossings would not be counted.
        ring.push_back(ring.front());
        return ring;
    };
    std::vector<qmsrch::RegionPolygonRings> polygons;
    for (const datakit::RegionPolygon& p : block.outline) {
        qmsrch::RegionPolygonRings poly{ringPixels(p.outer), {}};
        for (const auto& h : p.holes) poly.holes.push_back(ringPixels(h));
        polygons.push_back(std::move(poly));
    }
    // A pixel is inside if any polygon reports 1. The value 2, which marks a point on certain
    // edges, does not count as inside here.
    auto inside = [&](double x, double y) {
        for (const auto& poly : polygons)
            if (qmsrch::PolygonContainsPoint(poly, x, y) == 1) return true;
        return false;
    };
    int checked = 0, mismatches = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool in = inside(x + 0.5, y + 0.5);
            // Pixels next to an edge are left to the rounding of the drawing.
            bool nearEdge = false;
            // Looks at the pixel and its eight neighbours; if one of them falls on the other side,
            // the pixel is close to an edge and is skipped.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    nearEdge |= inside(x + 0.5 + dx, y + 0.5 + dy) != in;
            if (nearEdge) continue;
            ++checked;
            // The fill is black on white, so a filled pixel has zero in its three colour bytes.
            // The mask drops the top byte, which is no part of the colour.
            const bool filled = (dib.Pixel(x, y) & 0xFFFFFF) == 0;
            if (filled != in) ++mismatches;
        }
    // More than 20,000 of the 40,000 pixels must have been compared, so the skipping near edges
    // can't leave the test without substance.
    EXPECT_GT(checked, size * size / 2);
    EXPECT_EQ(mismatches, 0);
}

TEST(SamplePlaces, EveryRegionHoldsItsPlaceInBothIdModes) {
    for (const bool hex : {false, true}) {
        // Built inside the loop, so the search on the first folder ends before the second one
        // starts.
        SampleFolder folder(hex);
        EXPECT_EQ(qmsrch::HexIdMode(), hex);
        int checked = 0, hexDiffers = 0;
        for (const datakit::SearchPlace& p : Data().places) {
            if (p.region.empty()) continue;
            const std::string expect = datakit::placeIdText(p.placeId, hex);
            EXPECT_EQ(CoordId(p.longitude, p.latitude), expect) << p.placeId;
            // The same id comes back from the word search of its name.
            Nlist list = Search(p.fullName);
            const NlistNode* n = NodeNamed(list.get(), p.fullName);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(IdOf(n), expect);
            ++checked;
            // Adds one when the id text differs from the decimal id. The check after the loop
            // needs at least one such place, otherwise the second pass would test nothing the
            // first did not.
            hexDiffers += expect != p.placeId;
        }
        EXPECT_GT(checked, 20);
        if (hex) {
            EXPECT_GT(hexDiffers, 0);
        }
    }
}

TEST(SamplePlaces, SearchThenRowsThenReadings) {
    SampleFolder folder;
    // The districts of one city, found by a search, their rows, and their readings in one call.
    const datakit::SearchPlace& city = Place("13101000000");
    Nlist hits = Search(city.dictName);
    const NlistNode* node = NodeNamed(hits.get(), city.fullName);
    ASSERT_NE(node, nullptr);
    NlistNode* out = nullptr;
    ASSERT_EQ(VandelNlist2Lower(const_cast<NlistNode*>(node), &out), 0);
    Nlist districts(out);
    PlaceIdRow* rows = nullptr;
    ASSERT_EQ(VandelNlist2PlaceIDInfo(districts.get(), &rows), 0);
    std::vector<std::string> ids;
    // The row array ends with an empty id. The eleven characters are taken by length, so no
    // terminator is needed after them.
    for (const PlaceIdRow* r = rows; r->id[0]; ++r) ids.emplace_back(r->id, 11);
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(nlist_count(districts.get())));
    char* text = nullptr;
    ASSERT_EQ(VandelPlaceID2Info(&rows, &text), 0);
    ASSERT_NE(text, nullptr);
    // District rows: a district without a record of its own stands for its first block's
    // record, whose block number is blanked.
    std::string expect;
    std::size_t matched = 0;
    for (const std::string& id : ids) {
        const auto& missing = Data().withoutReadingRecord;
        std::string reading = Place(id.c_str()).fullReading;
        if (std::find(missing.begin(), missing.end(), id) != missing.end()) {
            for (const datakit::SearchPlace* p : Data().under(id.substr(0, 8)))
                if (p->level == datakit::PlaceLevel::Block) {
                    reading = p->fullReading;
                    break;
                }
            // Blanks the block number in place and keeps the length, unlike the reading of a
            // single place, which drops it: "MARU1-2" becomes "MARU" and three blanks. The first
            // byte is again kept.
            for (std::size_t i = reading.size();
                 i > 1 && (std::isdigit(static_cast<unsigned char>(reading[i - 1])) ||
                           reading[i - 1] == '-');
                 --i)
                reading[i - 1] = ' ';
        }
        expect += reading + "\r\n";
        // A row matched through its first block's record must still hold the district id after the
        // call.
        EXPECT_EQ(std::string(rows[matched].id, 11), id);
        ++matched;
    }
    EXPECT_GT(matched, 0u);
    EXPECT_EQ(text, expect);
    VandelBearFree(text);
    VandelBearFree(rows);
}

TEST(SamplePlaces, InitOnTheSampleFolder) {
    AshFolder map;
    SampleFolder folder;
    // SampleFolder has already started the search, so this init runs on top of it. The map folder
    // is still empty, which gives the status for missing map data.
    EXPECT_EQ(OwSrchInit(map.dir().c_str(), folder.dir().c_str()), kSrchInitNoMapData);
    std::filesystem::create_directories(map.path("qmstd3/qm400"));
    map.WriteBytes("qmstd3/qm400/0.0", {0});  // found without regard to case
    EXPECT_EQ(OwSrchInit(map.dir().c_str(), folder.dir().c_str()), kSrchInitOk);
    char name[1024] = {};
    ASSERT_EQ(VandelPlaceID2PlaceName("13101000000", name), 0);
    // Ends the search and starts it again on the same folders, to show that the name lookup works
    // after a full cycle.
    QmsrchEnd();
    ASSERT_EQ(OwSrchInit(map.dir().c_str(), folder.dir().c_str()), kSrchInitOk);
    ASSERT_EQ(VandelPlaceID2PlaceName("13101000000", name), 0);
    EXPECT_EQ(name, Place("13101000000").fullName);
}

TEST(SamplePlaces, EveryCentreAndOutline) {
    for (const bool hex : {false, true}) {
        SCOPED_TRACE(hex);
        SampleFolder folder(hex);
        int blocks = 0, areas = 0;
        for (const datakit::SearchPlace& p : Data().places) {
            const std::string id = datakit::placeIdText(p.placeId, hex);
            const datakit::GridPoint g = datakit::gridPoint(p.longitude, p.latitude);
            char expect[32], out[20] = {};
            // The text has a fixed width of 1 + 9 + 1 + 8 = 19 characters, which fills out[20]
            // with its terminator. For 127.66 and 26.23 both numbers are padded by one more blank
            // on the left.
            std::snprintf(expect, sizeof expect, " %9.4lf %8.4lf", g.x * 0.0001, g.y * 0.0001);
            ASSERT_EQ(VandelPlaceID2CenterPoint(id.c_str(), out), 0) << id;
            EXPECT_STREQ(out, expect) << p.placeId;

            PolygonVertex* v = nullptr;
            const int n = VandelPlaceID2Polygon(id.c_str(), &v);
            ASSERT_GT(n, 0) << p.placeId;
            std::vector<datakit::GridPoint> expectPath;
            // Blocks and larger areas follow different rules: a block joins all its rings into one
            // path, while an area returns the outer ring of its first polygon as stored.
            if (p.level == datakit::PlaceLevel::Block) {
                // Each ring closed, then back over the ring starts.
                std::vector<datakit::GridPoint> starts;
                for (const datakit::RegionPolygon& poly : p.outline) {
                    std::vector<const datakit::Ring*> rings{&poly.outer};
                    for (const auto& h : poly.holes) rings.push_back(&h);
                    for (const datakit::Ring* r : rings) {
                        expectPath.insert(expectPath.end(), r->begin(), r->end());
                        if (!(r->back() == r->front())) expectPath.push_back(r->front());
                        starts.push_back(r->front());
                    }
                }
                // The test lowers k before the body runs, so the last start is left out: three
                // starts append those at 1 and 0, and a single ring appends nothing.
                for (std::size_t k = starts.size() - 1; k-- > 0;) expectPath.push_back(starts[k]);
                ++blocks;
            } else {
                expectPath = p.outline.front().outer;
                ++areas;
            }
            ASSERT_EQ(static_cast<std::size_t>(n), expectPath.size()) << p.placeId;
            for (int i = 0; i < n; ++i) {
                EXPECT_EQ(v[i].longitude, expectPath[static_cast<std::size_t>(i)].x)
                    << p.placeId << " " << i;
                EXPECT_EQ(v[i].latitude, expectPath[static_cast<std::size_t>(i)].y)
                    << p.placeId << " " << i;
            }
            VandelPolygonFree(v);
        }
        EXPECT_GT(blocks, 0);
        // The count includes the 47 prefectures, so exceeding 47 proves that places of the levels
        // between prefecture and block were checked too.
        EXPECT_GT(areas, 47);
        // Ids that are not in the indexes, and files that are missing.
        PolygonVertex* v = reinterpret_cast<PolygonVertex*>(1);
        // An unknown id of a known prefecture is no error: it gives 0 vertices and a null pointer.
        // A prefecture without files and a malformed id give -1.
        EXPECT_EQ(VandelPlaceID2Polygon("13101999000", &v), 0);
        EXPECT_EQ(v, nullptr);
        EXPECT_EQ(VandelPlaceID2Polygon("13101999001", &v), 0);
        EXPECT_EQ(VandelPlaceID2Polygon("99101001001", &v), -1);
        EXPECT_EQ(VandelPlaceID2Polygon("99101001000", &v), -1);
        EXPECT_EQ(VandelPlaceID2Polygon("x", &v), -1);
    }
}

TEST(SamplePlaces, MissingRegionFileIsAFailure) {
    SampleFolder folder;
    EXPECT_EQ(CoordId(127.66, 26.23), "47201000000");
    // The lookup before this succeeded, so the failure after it comes from the missing file and
    // shows that regions read earlier do not stand in for it.
    std::filesystem::remove(folder.path("a4700.dat"));
    EXPECT_EQ(CoordId(127.66, 26.23), "-");
    EXPECT_EQ(CoordId(139.765, 35.6880), "13101005001");  // other prefectures are unaffected
}
