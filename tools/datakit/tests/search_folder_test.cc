// Tests of the search folder builder and its sample of real places.
#include "datakit/search_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <unistd.h>

#include "datakit/search_address_file.h"
#include "datakit/search_outline.h"
#include "datakit/search_reading.h"
#include "datakit/search_scramble.h"
#include "platform/text.h"

namespace {

using datakit::AddrMeshPoint;
using datakit::ByteReader;
using datakit::Bytes;
using datakit::PlaceLevel;
using datakit::SearchData;

TEST(SearchFolder, SampleHoldsTheFortySevenPrefectures) {
    const SearchData& d = datakit::sampleSearchData();
    const auto prefs = d.level(PlaceLevel::Prefecture);
    ASSERT_EQ(prefs.size(), 47u);
    for (std::size_t i = 0; i < prefs.size(); ++i) {
        // Codes are padded to two digits: index 8 gives "09" and index 9 gives "10". The
        // comparison also requires the prefectures to come in code order without a gap.
        const std::string code = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
        EXPECT_EQ(prefs[i]->placeId, code + "000000000");
    }
    // JIS X 0401 codes and names, and their CP932 bytes.
    struct Case {
        const char* id;
        const char* utf8;
        const char* cp932;
    };
    const Case cases[] = {
        {"01000000000", "北海道", "\x96\x6B\x8A\x43\x93\xB9"},
        {"13000000000", "東京都", "\x93\x8C\x8B\x9E\x93\x73"},
        {"14000000000", "神奈川県", "\x90\x5F\x93\xDE\x90\xEC\x8C\xA7"},
        {"26000000000", "京都府", "\x8B\x9E\x93\x73\x95\x7B"},
        {"47000000000", "沖縄県", "\x89\xAB\x93\xEA\x8C\xA7"},
        {"13101000000", "千代田区", "\x90\xE7\x91\xE3\x93\x63\x8B\xE6"},
        {"14106000000", "保土ケ谷区", "\x95\xDB\x93\x79\x83\x50\x92\x4A\x8B\xE6"},
    };
    // The sample holds each name in two encodings, and both are compared, since a right UTF-8 name
    // says nothing about the bytes that go into the files.
    for (const auto& c : cases) {
        const auto* p = d.find(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_EQ(p->nameUtf8, c.utf8);
        EXPECT_EQ(p->name, c.cp932) << c.id;
    }
    // Readings are CP932 katakana: トウキョウト.
    EXPECT_EQ(d.find("13000000000")->reading, "\x83\x67\x83\x45\x83\x4C\x83\x87\x83\x45\x83\x67");
}

TEST(SearchFolder, SampleHoldsTheWardsOfTokyoAndYokohama) {
    const SearchData& d = datakit::sampleSearchData();
    int tokyoWards = 0;
    // The argument is the start of an ID: the prefecture and the first digit of the city number.
    // Districts and blocks share that start, so the level test keeps them out of the count.
    for (const auto* p : d.under("131"))
        if (p->level == PlaceLevel::City) ++tokyoWards;
    EXPECT_EQ(tokyoWards, 23);  // 13101 .. 13123
    EXPECT_EQ(d.find("13123000000")->nameUtf8, "江戸川区");
    int yokohama = 0;
    for (const auto* p : d.under("141")) {
        // Characters 2 to 4 of an ID are the city number, so "14106000000" gives 106. The range
        // check below then leaves out other cities that start with 1.
        const int city = std::stoi(p->placeId.substr(2, 3));
        if (p->level == PlaceLevel::City && city >= 100 && city <= 118) ++yokohama;
    }
    EXPECT_EQ(yokohama, 19);  // the city and its 18 wards, 14100 .. 14118
    EXPECT_EQ(d.find("14118000000")->nameUtf8, "都筑区");
    // The same ward name in several cities.
    int chuo = 0;
    for (const auto* p : d.level(PlaceLevel::City))
        if (p->nameUtf8 == "中央区") ++chuo;
    EXPECT_GE(chuo, 4);
    // Every place lies in Japan and its ID's levels are consistent with its parents.
    std::set<std::string> ids;
    for (const auto& p : d.places) {
        // The set refuses a second insert of the same ID, which makes a duplicate place fail here.
        EXPECT_TRUE(ids.insert(p.placeId).second) << p.placeId;
        EXPECT_GT(p.longitude, 122.0);
        EXPECT_LT(p.longitude, 154.0);
        EXPECT_GT(p.latitude, 24.0);
        EXPECT_LT(p.latitude, 46.0);
        // The stored mesh position must be the one computed from the same degrees, so the two
        // forms of a position cannot drift apart.
        EXPECT_EQ(p.pos, datakit::searchAbsFromDegrees(p.longitude, p.latitude));
        // A parent's ID is the child's prefix filled up with zeros. For "13101004001" the three
        // checks look for "13000000000", "13101000000" and "13101004000".
        if (p.level != PlaceLevel::Prefecture) {
            EXPECT_NE(d.find(p.placeId.substr(0, 2) + "000000000"), nullptr) << p.placeId;
        }
        if (p.level == PlaceLevel::District || p.level == PlaceLevel::Block) {
            EXPECT_NE(d.find(p.placeId.substr(0, 5) + "000000"), nullptr) << p.placeId;
        }
        if (p.level == PlaceLevel::Block) {
            EXPECT_NE(d.find(p.placeId.substr(0, 8) + "000"), nullptr) << p.placeId;
        }
    }
}

TEST(SearchFolder, SampleAddressesLieNearTheirPlaces) {
    const SearchData& d = datakit::sampleSearchData();
    // The lower bound keeps the loop below from passing on an empty or nearly empty sample.
    ASSERT_GT(d.addresses.size(), 100u);
    for (const auto& a : d.addresses) {
        const auto* p = d.find(a.placeId);
        ASSERT_NE(p, nullptr) << a.placeId;
        // The tolerance of 0.003 degrees is about 330 m from north to south, and somewhat less
        // from east to west at these latitudes.
        EXPECT_NEAR(a.longitude, p->longitude, 0.003) << a.placeId << " " << a.banchi;
        EXPECT_NEAR(a.latitude, p->latitude, 0.003) << a.placeId << " " << a.banchi;
    }
    // Tokyo station, 丸の内一丁目9番1号, in JIS X 0410 mesh 5339-46-11.
    const auto it = std::find_if(d.addresses.begin(), d.addresses.end(), [](const auto& a) {
        return a.placeId == "13101004001" && a.banchi == 9 && a.go == 1;
    });
    // The iterator is dereferenced next, so the test has to stop here if the address is not in the
    // sample.
    ASSERT_NE(it, d.addresses.end());
    // The mesh numbers keep their decimal digits as hexadecimal digits: mesh 5339 is stored as
    // 0x5339, not as the value 5339.
    EXPECT_EQ(it->pos.primary, 0x5339);
    EXPECT_EQ(it->pos.secondary, 0x46);
    EXPECT_EQ(it->pos.third, 0x11);
}

// Collects the bare names in one folder without descending into subfolders. A set makes the
// comparison independent of the order in which the directory is listed.
std::set<std::string> filesIn(const std::string& dir) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// Descends the address search file as its format describes: city, block, banchi, go.
bool findAddress(const Bytes& file, const datakit::AddressCode& code, std::uint16_t banchi,
                 std::uint16_t go, AddrMeshPoint* out) {
    // Each level of the file is a table of keys and offsets that leads to a list in the next
    // section. The offsets count from just after that section's leading count, so every section
    // start has to be computed from the counts before it. The output is written on success only.
    const auto city = datakit::cityKeyOf(code), block = datakit::blockKeyOf(code);
    ByteReader r(file);
    // The first 128 bytes are the header. The number of cities follows, then 8 bytes per city: a 4
    // byte key and a 4 byte offset.
    r.seek(128);
    const std::uint32_t n1 = r.u32be();
    // Offset 0 is a valid answer, so -1 marks a miss. The 64-bit type holds any 32-bit offset
    // beside it.
    std::int64_t cityOff = -1;
    for (std::uint32_t i = 0; i < n1 && cityOff < 0; ++i) {
        const Bytes key = r.raw(4);
        const std::uint32_t off = r.u32be();
        if (std::equal(city.begin(), city.end(), key.begin())) cityOff = off;
    }
    if (cityOff < 0) return false;
    // The city table ends after the header, the 4 byte count and 8 bytes for each of the n1
    // cities. With one city the block section starts at 140.
    const std::size_t r2 = 132 + 8 * std::size_t{n1};
    r.seek(r2);
    // The total number of blocks is not needed for this step, but the size of the section depends
    // on it.
    const std::uint32_t m = r.u32be();
    r.seek(r2 + 4 + static_cast<std::size_t>(cityOff));
    std::int64_t blockOff = -1;
    // A block list starts with its own count, read once in the loop's initialiser, and its 8 byte
    // entries follow directly.
    for (std::uint32_t i = 0, n = r.u32be(); i < n && blockOff < 0; ++i) {
        const Bytes key = r.raw(4);
        const std::uint32_t off = r.u32be();
        if (std::equal(block.begin(), block.end(), key.begin())) blockOff = off;
    }
    if (blockOff < 0) return false;
    // The block section is its 4 byte total, one 4 byte count for each of the n1 city lists and 8
    // bytes for each of the m blocks. Leaving out the per-list counts would land short of the next
    // section.
    const std::size_t r3 = r2 + 4 + 4 * std::size_t{n1} + 8 * std::size_t{m};
    r.seek(r3);
    const std::uint32_t k = r.u32be();
    r.seek(r3 + 4 + static_cast<std::size_t>(blockOff));
    std::int64_t banchiOff = -1;
    // Entries are 6 bytes here, a 16-bit number and a 32-bit offset, so the key is compared as a
    // number instead of as bytes.
    for (std::uint32_t i = 0, n = r.u32be(); i < n && banchiOff < 0; ++i) {
        const std::uint16_t number = r.u16be();
        const std::uint32_t off = r.u32be();
        if (number == banchi) banchiOff = off;
    }
    if (banchiOff < 0) return false;
    // The same sum as above: the total, one count per block list and 6 bytes for each of the k
    // entries.
    const std::size_t r4 = r3 + 4 + 4 * std::size_t{m} + 6 * std::size_t{k};
    // The 4 added bytes step over the leading count of the last section, which the search does not
    // use.
    r.seek(r4 + 4 + static_cast<std::size_t>(banchiOff));
    const std::uint16_t n = r.u16be();
    // The list repeats its length in bytes after its count, at 12 bytes an entry. The product is
    // an int and does not wrap, so a count above 5,461 can never match the 16-bit field.
    if (r.u16be() != 12 * n) return false;
    for (std::uint16_t i = 0; i < n; ++i) {
        const std::uint16_t number = r.u16be();
        AddrMeshPoint p;
        p.primary = r.u16be();
        p.secondary = r.u8();
        p.third = r.u8();
        p.xOffset = r.u16be();
        p.yOffset = r.u16be();
        // The two bytes skipped complete the 12 byte entry: 2 for the number, 2 + 1 + 1 for the
        // mesh and 2 + 2 for the offsets come before. They are skipped before the comparison so
        // that the next entry starts in the right place.
        r.skip(2);
        if (number == go) {
            *out = p;
            return true;
        }
    }
    return false;
}

TEST(SearchFolder, BuildsTheFilesItNamesAndEveryAddressIsFound) {
    const std::string dir = testing::TempDir() + "search_folder_test";
    std::filesystem::remove_all(dir);
    const datakit::SearchFolder folder = datakit::buildSearchFolder(dir);
    // The folder was passed without a closing slash, and the result carries one, so file names can
    // be appended to it directly.
    EXPECT_EQ(folder.folder, dir + "/");
    // Every file it names is there, once, and nothing else.
    const std::set<std::string> named(folder.files.begin(), folder.files.end());
    // A name listed twice would make the set smaller than the list.
    EXPECT_EQ(named.size(), folder.files.size());
    EXPECT_EQ(filesIn(dir), named);
    for (const char* f : {"VANDELKIT.ASH", "dname.txt", "dcode.txt", "kana.txt", "Todofuken.nlist", "mappatch.csv",
                          "adrspatch.csv", "all.rcs", "kanaIndex13", "kanaData13", "a1331bl.cnt", "a1332bl.cnt",
                          "a1333bl.cnt", "a1334bl.cnt", "hilA13bl.idx", "hilA13BL.POL", "a13.idx", "b13101.dat",
                          "a1300.dat", "a4700.dat"})
        EXPECT_TRUE(named.count(f)) << f;
    // The flag file belongs to the hexadecimal ID mode, which is off by default.
    EXPECT_FALSE(named.count("ovadr001.std"));

    const Bytes file = datakit::readFile(folder.folder + "VANDELKIT.ASH");
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 128), datakit::addressSearchHeader());
    const SearchData& d = datakit::sampleSearchData();
    // Counts: cities and blocks that hold addresses, every banchi, every go.
    std::set<std::string> cities, blocks, banchi;
    // The expected counts come from the addresses themselves. A banchi number is joined to its
    // place ID, because the same number in two blocks makes two entries.
    for (const auto& a : d.addresses) {
        cities.insert(a.placeId.substr(0, 5));
        blocks.insert(a.placeId);
        banchi.insert(a.placeId + "/" + std::to_string(a.banchi));
    }
    ByteReader r(file);
    r.seek(128);
    EXPECT_EQ(r.u32be(), cities.size());
    datakit::AddressSearchLayout lay;
    // Writing the same data again must give the same bytes as the file on disk. The call also
    // fills the layout, whose counts are compared next.
    EXPECT_EQ(datakit::writeAddressSearchFile(datakit::addressSearchFileOf(d), &lay), file);
    EXPECT_EQ(lay.m, blocks.size());
    EXPECT_EQ(lay.k, banchi.size());
    EXPECT_EQ(lay.g, d.addresses.size());
    for (const auto& a : d.addresses) {
        AddrMeshPoint got;
        // Each address is looked up through the file's own tables, so a wrong offset at one of the
        // four levels shows up as a miss or as another address's position.
        ASSERT_TRUE(findAddress(file, datakit::addressCodeFromPlaceId(a.placeId), a.banchi, a.go, &got))
            << a.placeId << " " << a.banchi << "-" << a.go;
        EXPECT_EQ(got, a.pos) << a.placeId << " " << a.banchi << "-" << a.go;
    }
    AddrMeshPoint none;
    // Two misses: a block that is in the file with a number it does not have, and the bare ID of a
    // ward, whose district and block digits are zero.
    EXPECT_FALSE(findAddress(file, datakit::addressCodeFromPlaceId("13101004001"), 11, 1, &none));
    EXPECT_FALSE(findAddress(file, datakit::addressCodeFromPlaceId("13103000000"), 1, 1, &none));

    // A second build over the first replaces the file with the same bytes.
    datakit::buildSearchFolder(dir + "/");
    EXPECT_EQ(datakit::readFile(folder.folder + "VANDELKIT.ASH"), file);
    std::filesystem::remove_all(dir);
}

// ---- the dictionary, readings, regions and outlines, read as their formats describe ----------

using datakit::GridPoint;
using datakit::Ring;
using datakit::RegionPolygon;

// Expected names are written in UTF-8 in this source, while the files hold CP932 bytes, so they
// are converted before a comparison.
std::string U(std::string_view utf8) { return plat::Sjis(utf8); }

// Reads a whole file and descrambles it from position 0. A slice from the middle of a file needs
// its position as well, as the outline test shows.
std::string plainOf(const std::string& path) {
    const Bytes b = datakit::descrambleBytes(datakit::readFile(path));
    return std::string(b.begin(), b.end());
}

// One line of a hierarchy file, with the level digit taken off the text and turned into a number.
struct Line {
    int level;
    std::string text;
};

// The LF-ended lines of a hierarchy file (a last line without LF is not a line).
std::vector<Line> linesOf(const std::string& plain) {
    std::vector<Line> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < plain.size(); ++i)
        if (plain[i] == '\n') {
            // The first character is the level and the rest is the text, so "3001" becomes level 3
            // and "001". A line therefore needs at least its digit.
            out.push_back({plain[start] - '0', plain.substr(start + 1, i - start - 1)});
            start = i + 1;
        }
    return out;
}

// The running texts: names joined by level (offsets from the texts' lengths), or codes at the
// fixed offsets 0, 2, 5, 8.
std::vector<std::string> runningOf(const std::vector<Line>& lines, bool fixedOffsets) {
    // One buffer is carried over all lines, and a copy is taken after each, so result i belongs to
    // line i.
    std::vector<std::string> out;
    // Holds for each level the length at which its text starts. Level 3 also writes the slot after
    // its own, which is why there are five.
    std::size_t start[5] = {0, 0, 0, 0, 0};
    static constexpr std::size_t kAt[] = {0, 2, 5, 8};
    std::string buf;
    for (const auto& l : lines) {
        const std::size_t at = fixedOffsets ? kAt[l.level] : start[l.level];
        // Cutting the buffer removes the line's earlier siblings and all that stood below them.
        // With names of 6, 8 and 6 bytes at levels 0 to 2, a second level 2 line cuts back to 14.
        buf.resize(at);
        buf += l.text;
        // The end of this text is where a child's text starts. Slots of deeper levels may be
        // stale, but a parent line rewrites them before a child uses them.
        start[l.level + 1] = at + l.text.size();
        out.push_back(buf);
    }
    return out;
}

// Even-odd test of a point strictly inside a closed ring (points on an edge are not asked).
bool inRing(const Ring& r, double x, double y) {
    bool in = false;
    // Edges run from each point to the next, so the ring must repeat its first point at the end.
    // An open ring would lose its last edge.
    for (std::size_t i = 1; i < r.size(); ++i) {
        const GridPoint a = r[i - 1], b = r[i];
        // One end counts as above and the other as not above, so a corner at the height of the
        // point is counted once. A horizontal edge never passes, which keeps the divisor below
        // from being zero.
        if ((a.y > y) != (b.y > y)) {
            const double xi = a.x + (y - a.y) * (b.x - a.x) / double(b.y - a.y);
            // Crossings to the right of the point flip the result, so an odd number of them means
            // inside.
            if (x < xi) in = !in;
        }
    }
    return in;
}

bool inPolygons(const std::vector<RegionPolygon>& polys, double x, double y) {
    for (const auto& p : polys) {
        // Region rings are stored closed and block outlines open. Closing them here lets both
        // kinds go through the same test.
        if (!inRing(datakit::closedRing(p.outer), x, y)) continue;
        bool inHole = false;
        // A point in a hole is outside this polygon, but another polygon of the same place may
        // still cover it, so the loop goes on.
        for (const auto& h : p.holes) inHole = inHole || inRing(datakit::closedRing(h), x, y);
        if (!inHole) return true;
    }
    return false;
}

// Reads a little-endian number of 1 to 3 bytes and extends its sign. Flipping the sign bit and
// subtracting it does this without a branch: for one byte, 0xFF becomes 0x7F, and 127 - 128 = -1,
// while 0x05 becomes 0x85, and 133 - 128 = 5. A width of 0 must not get here, as the shift would
// be negative.
std::int32_t readSigned(ByteReader& r, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint32_t{r.u8()} << (8 * i);
    const std::uint32_t sign = 1u << (8 * bytes - 1);
    return static_cast<std::int32_t>(v ^ sign) - static_cast<std::int32_t>(sign);
}

// A ring of a region file (width code 0 is three bytes) or of a block outline (no bytes).
Ring readRing(ByteReader& r, bool blockOutline) {
    const std::uint16_t head = r.u16le();
    // The low 14 bits are the number of points and the top two bits the width code. A head of
    // 0x4005 means 5 points with steps of one byte.
    const int n = head & 0x3FFF, code = head >> 14;
    const int bytes = code == 0 ? (blockOutline ? 0 : 3) : code;
    // The first point is absolute, in 24-bit units. Values in braces are evaluated from left to
    // right, so x is read before y.
    Ring ring{{static_cast<std::int32_t>(r.u24le()), static_cast<std::int32_t>(r.u24le())}};
    for (int i = 1; i < n; ++i) {
        // Later points are stored as steps from the point before, so each one starts as a copy of
        // the last.
        GridPoint p = ring.back();
        // Without step bytes the point repeats the one before it, and nothing is read.
        if (bytes) {
            p.x += readSigned(r, bytes);
            p.y += readSigned(r, bytes);
        }
        ring.push_back(p);
    }
    return ring;
}

// A polygon list is a 16-bit count, and for each polygon an outer ring, a 16-bit number of holes
// and the hole rings. Nothing gives the byte length, so the rings have to be read in this order to
// find the next one.
std::vector<RegionPolygon> readPolygons(ByteReader& r, bool blockOutline) {
    std::vector<RegionPolygon> polys(r.u16le());
    for (auto& p : polys) {
        p.outer = readRing(r, blockOutline);
        p.holes.resize(r.u16le());
        for (auto& h : p.holes) h = readRing(r, blockOutline);
    }
    return polys;
}

// One record of a region file with its origin. The corners are in units of 1/10,000 degree, and
// the number packs city, district and block without the prefecture.
struct FoundRegion {
    int prefecture;
    std::string file;
    std::uint32_t number;
    GridPoint lo, hi;
    std::vector<RegionPolygon> polygons;
};

// all.rcs and every region file it names.
std::vector<FoundRegion> readRegions(const std::string& folder, std::vector<std::string>* files = nullptr) {
    std::vector<FoundRegion> out;
    const std::string index = plainOf(folder + "all.rcs");
    // The index does not spell out file names. The prefecture comes from the last "#" line, and
    // the box counter supplies the second number, so it has to restart at each prefecture.
    int pp = -1, boxes = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (index[i] != '\n') continue;
        const std::string line = index.substr(start, i - start);
        start = i + 1;
        // A "#" line starts a prefecture, with its two digit code right after the sign.
        if (line.size() >= 3 && line[0] == '#') {
            pp = std::stoi(line.substr(1, 2));
            boxes = 0;
            continue;
        }
        double b[4];
        int tag;
        // Lines without five numbers are passed over before the counter moves, so they do not
        // shift the numbering of the files.
        if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %d", &b[0], &b[1], &b[2], &b[3], &tag) != 5) continue;
        char name[32];
        // The first box of prefecture 13 gives "a1300.dat", the second "a1301.dat".
        std::snprintf(name, sizeof name, "a%02d%02d.dat", pp, boxes++);
        if (files) files->push_back(name);
        const Bytes data = datakit::readFile(folder + name);
        ByteReader r(data);
        // Records follow each other without a count or separator. The end of the file is the end
        // of the list, so a ring read with the wrong width would spoil all records after it.
        while (r.remaining() > 0) {
            FoundRegion f{pp, name, 0, {}, {}, {}};
            f.lo.x = static_cast<std::int32_t>(r.u24le());
            f.lo.y = static_cast<std::int32_t>(r.u24le());
            f.hi.x = static_cast<std::int32_t>(r.u24le());
            f.hi.y = static_cast<std::int32_t>(r.u24le());
            f.number = r.u32le();
            f.polygons = readPolygons(r, false);
            // The record's box lies in its box line's box.
            EXPECT_GE(f.lo.x, std::lround(b[0] * 10000)) << name;
            EXPECT_GE(f.lo.y, std::lround(b[1] * 10000)) << name;
            EXPECT_LE(f.hi.x, std::lround(b[2] * 10000)) << name;
            EXPECT_LE(f.hi.y, std::lround(b[3] * 10000)) << name;
            out.push_back(std::move(f));
        }
    }
    return out;
}

// Splits a number into three groups of three decimal digits: 101004001 in prefecture 13 becomes
// "13101004001". This fits decimal IDs. Numbers of the hexadecimal mode are packed with 4,096 and
// are compared directly instead.
std::string idOfRegion(const FoundRegion& f) {
    char id[16];
    std::snprintf(id, sizeof id, "%02d%03u%03u%03u", f.prefecture, f.number / 1000000, f.number / 1000 % 1000,
                  f.number % 1000);
    return id;
}

class SearchFolderFiles : public testing::Test {
protected:
    // The folder is built once for all tests of the fixture, which then just read it. A test that
    // changed a file here would affect the others.
    static void SetUpTestSuite() {
        // Each test runs in a process of its own, side by side with the others.
        dir_ = testing::TempDir() + "search_folder_files_" + std::to_string(::getpid()) + "/";
        std::filesystem::remove_all(dir_);
        datakit::buildSearchFolder(dir_);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    static std::string dir_;
};
std::string SearchFolderFiles::dir_;

TEST_F(SearchFolderFiles, DictionaryListsEveryPlaceUnderItsFullNameAndId) {
    const SearchData& d = datakit::sampleSearchData();
    const auto names = linesOf(plainOf(dir_ + "dname.txt"));
    const auto codes = linesOf(plainOf(dir_ + "dcode.txt"));
    const auto kana = linesOf(plainOf(dir_ + "kana.txt"));
    ASSERT_EQ(names.size(), d.places.size() + 1);  // and the secondary line
    ASSERT_EQ(codes.size(), names.size());
    ASSERT_EQ(kana.size(), names.size());
    // Names and readings are cut at the lengths of their own parent texts, while codes use the
    // fixed ID offsets. Hence the different flags.
    const auto fullNames = runningOf(names, false);
    const auto ids = runningOf(codes, true);
    const auto readings = runningOf(kana, false);
    // The three files describe one tree line by line, so a line number found through one of them
    // is valid in the others.
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i].level, codes[i].level) << i;
        EXPECT_EQ(names[i].level, kana[i].level) << i;
    }
    for (const auto& p : d.places) {
        const int line = datakit::dictionaryLineOf(d, p.placeId);
        // A missing place gives -1, which must not be used as an index below.
        ASSERT_GE(line, 0) << p.placeId;
        EXPECT_EQ(ids[line], p.placeId);
        EXPECT_EQ(names[line].level, static_cast<int>(p.level)) << p.placeId;
        EXPECT_EQ(fullNames[line], p.fullName) << p.placeId;
        EXPECT_EQ(names[line].text, p.dictName) << p.placeId;
        EXPECT_EQ(kana[line].text, p.kanaText) << p.placeId;
    }
    // An ID that appears on the secondary line alone is not found, because the lookup is for
    // places, not for lines.
    EXPECT_EQ(datakit::dictionaryLineOf(d, "13101006000"), -1);
    EXPECT_EQ(datakit::dictionaryLineOf(d, "13000000000"), 14);

    // Real written addresses: wards of designated cities carry the city, chome are numbered.
    const auto lineOf = [&](const char* id) { return datakit::dictionaryLineOf(d, id); };
    EXPECT_EQ(fullNames[lineOf("01101000000")], U("北海道札幌市中央区"));
    EXPECT_EQ(fullNames[lineOf("14104041006")], U("神奈川県横浜市中区本町６丁目"));
    EXPECT_EQ(fullNames[lineOf("13101004001")], U("東京都千代田区丸の内１丁目"));
    EXPECT_EQ(readings[lineOf("13101004001")], U("ﾄｳｷﾖｳﾄﾁﾖﾀﾞｸﾏﾙﾉｳﾁ1ﾁﾖｳﾒ"));
    EXPECT_EQ(readings[lineOf("01101000000")], U("ﾎﾂｶｲﾄﾞｳｻﾂﾎﾟﾛｼﾁﾕｳｵｳｸ"));
    EXPECT_EQ(fullNames[lineOf("13102000000")], U("東京都中央区"));

    // Five places named 中央区, each its own full name.
    std::set<std::string> chuo;
    for (std::size_t i = 0; i < fullNames.size(); ++i)
        if (std::string_view(fullNames[i]).ends_with(U("中央区"))) chuo.insert(fullNames[i]);
    EXPECT_EQ(chuo, (std::set<std::string>{U("北海道札幌市中央区"), U("東京都中央区"), U("大阪府大阪市中央区"),
                                           U("兵庫県神戸市中央区"), U("福岡県福岡市中央区")}));

    // The secondary line: 大手町 again, after its blocks, with a "!" code.
    const int otemachi = lineOf("13101005000");
    const auto bang = std::find(ids.begin(), ids.end(), "13101006000!");
    ASSERT_NE(bang, ids.end());
    const auto second = static_cast<std::size_t>(bang - ids.begin());
    // The line itself, its two blocks and then the secondary line: the distance is 3.
    EXPECT_EQ(second, static_cast<std::size_t>(otemachi) + 3);
    EXPECT_EQ(fullNames[second], fullNames[otemachi]);
    EXPECT_EQ(codes[second].text, "006000!");
    // The secondary line stands between districts, and the ordinary ID order goes on after it.
    EXPECT_EQ(ids[second + 1], "13101009000");
    EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [](const std::string& s) { return s.find('!') != std::string::npos; }), 1);

    // The prefecture list: 47 records at 15 + 63 k, each naming its dictionary line.
    const std::string list = plainOf(dir_ + "Todofuken.nlist");
    // The list is scrambled like the dictionary, but its records have a fixed length instead of
    // being found by their LF.
    ASSERT_EQ(list.size(), 15u + 47 * 63);
    const auto prefs = d.level(PlaceLevel::Prefecture);
    for (int k = 0; k < 47; ++k) {
        const std::string rec = list.substr(15 + 63 * static_cast<std::size_t>(k), 63);
        char name[64];
        double first = 0, second2 = 0;
        int line = -1;
        ASSERT_EQ(std::sscanf(rec.c_str(), "%63s %lf %lf %d", name, &first, &second2, &line), 4) << k;
        EXPECT_EQ(name, prefs[k]->name);
        EXPECT_NEAR(first, prefs[k]->longitude, 1e-6);
        EXPECT_NEAR(second2, prefs[k]->latitude, 1e-6);
        ASSERT_GE(line, 0);
        ASSERT_LT(static_cast<std::size_t>(line), ids.size());
        // The last field must lead to a level 0 line with the same ID, which ties the list to the
        // line order of the dictionary.
        EXPECT_EQ(names[line].level, 0);
        EXPECT_EQ(ids[line], prefs[k]->placeId);
    }

    // The patch tables are plain text.
    EXPECT_EQ(datakit::readFile(dir_ + "mappatch.csv"), Bytes(std::string_view("5D8343C3,27105005000,27128005000\r\n").begin(),
                                                         std::string_view("5D8343C3,27105005000,27128005000\r\n").end()));
    // Expected coordinates are degrees, then minutes, seconds and hundredths as pairs of digits:
    // E139.455976 is 139 degrees 45 minutes 59.76 seconds.
    const std::string addr = "13101004001,9,1,E139.455976,N35.405160\r\n";
    EXPECT_EQ(datakit::readFile(dir_ + "adrspatch.csv"), Bytes(addr.begin(), addr.end()));
}

TEST_F(SearchFolderFiles, ReadingsFollowTheDictionaryOrder) {
    const SearchData& d = datakit::sampleSearchData();
    const auto entries = datakit::dictionaryOf(d);
    for (const char* pp : {"01", "13", "14", "47"}) {
        const std::string index = plainOf(dir_ + "kanaIndex" + pp);
        const std::string data = plainOf(dir_ + "kanaData" + pp);
        // An index record is an 11 character ID and CR LF, 13 bytes in all.
        ASSERT_EQ(index.size() % 13, 0u) << pp;
        std::vector<std::string> expectIds;
        // The expected IDs follow dictionary order. The secondary line is left out because its ID
        // is no place of its own, and one district is left out because it has no reading record.
        for (const auto& e : entries)
            if (!e.secondary && e.placeId.starts_with(pp) && e.placeId != "13101009000") expectIds.push_back(e.placeId);
        ASSERT_EQ(index.size() / 13, expectIds.size()) << pp;
        // The data file has lines of varying length and no keys. Record k of the index belongs to
        // line k of the data, so both are walked in step.
        std::size_t lineStart = 0;
        for (std::size_t k = 0; k < expectIds.size(); ++k) {
            EXPECT_EQ(index.substr(13 * k, 13), expectIds[k] + "\r\n");
            const std::size_t end = data.find("\r\n", lineStart);
            ASSERT_NE(end, std::string::npos);
            EXPECT_EQ(data.substr(lineStart, end - lineStart), d.find(expectIds[k])->fullReading) << expectIds[k];
            lineStart = end + 2;
        }
        // The walk must end exactly at the end of the data, which rules out extra lines that no
        // index record points to.
        EXPECT_EQ(lineStart, data.size()) << pp;
    }
    // Full readings in half-width katakana, the levels separated by blanks, blocks numbered.
    EXPECT_EQ(d.find("13101004000")->fullReading, U("ﾄｳｷｮｳﾄ ﾁﾖﾀﾞｸ ﾏﾙﾉｳﾁ"));
    EXPECT_EQ(d.find("13101004001")->fullReading, U("ﾄｳｷｮｳﾄ ﾁﾖﾀﾞｸ ﾏﾙﾉｳﾁ1"));
    EXPECT_EQ(d.find("01101000000")->fullReading, U("ﾎｯｶｲﾄﾞｳ ｻｯﾎﾟﾛｼﾁｭｳｵｳｸ"));
    // 霞が関 has no record; its first block's reading without the block number is its own.
    std::string first = d.find("13101009001")->fullReading;
    while (!first.empty() && (std::isdigit(static_cast<unsigned char>(first.back())) || first.back() == '-')) first.pop_back();
    // With the trailing block digits and hyphens taken off, the block's reading must equal the
    // district's, so the missing record can be derived from the block.
    EXPECT_EQ(first, d.find("13101009000")->fullReading);
    EXPECT_EQ(first, U("ﾄｳｷｮｳﾄ ﾁﾖﾀﾞｸ ｶｽﾐｶﾞｾｷ"));
}

TEST_F(SearchFolderFiles, RegionsCoverEveryPlaceWithoutAPlaceBelowAndNeverOverlap) {
    const SearchData& d = datakit::sampleSearchData();
    std::vector<std::string> named;
    const auto regions = readRegions(dir_, &named);
    std::set<std::string> ids;
    for (const auto& f : regions) {
        const std::string id = idOfRegion(f);
        // A second record with the same ID fails here. Together with the count of places further
        // down, this gives exactly one region record per place that has a region.
        EXPECT_TRUE(ids.insert(id).second) << id;
        const auto* p = d.find(id);
        ASSERT_NE(p, nullptr) << id;
        EXPECT_EQ(f.polygons.size(), p->region.size()) << id;
        // Characters 1 and 2 of the file name are the prefecture, which the records themselves do
        // not store.
        EXPECT_EQ(f.file.substr(1, 2), id.substr(0, 2));
        for (std::size_t i = 0; i < f.polygons.size(); ++i) {
            EXPECT_EQ(f.polygons[i].outer, p->region[i].outer) << id;
            EXPECT_EQ(f.polygons[i].holes, p->region[i].holes) << id;
            EXPECT_EQ(f.polygons[i].outer.front(), f.polygons[i].outer.back()) << id << " closed";
        }
    }
    // Every box line names a file the builder wrote, and every file it wrote is named.
    const auto all = filesIn(dir_);
    for (const auto& n : named) EXPECT_TRUE(all.count(n)) << n;
    for (const auto& n : all) {
        // Nine characters, a leading "a" and ".dat" single out the region files. The block outline
        // files start with "b" and the index files end differently.
        if (n.size() == 9 && n[0] == 'a' && n.ends_with(".dat")) {
            EXPECT_NE(std::find(named.begin(), named.end(), n), named.end()) << n;
        }
    }

    // Each place's own position lies in its region and in no other.
    std::size_t leaves = 0;
    for (const auto& p : d.places) {
        if (p.region.empty()) continue;
        ++leaves;
        // Positions are scaled to the file's units of 1/10,000 degree but not rounded, as rounding
        // could move a point across a border.
        const double x = p.longitude * 10000, y = p.latitude * 10000;
        for (const auto& f : regions)
            EXPECT_EQ(inPolygons(f.polygons, x, y), idOfRegion(f) == p.placeId) << p.placeId << " in " << idOfRegion(f);
    }
    EXPECT_EQ(leaves, regions.size());
    EXPECT_TRUE(d.find("13101000000")->region.empty());  // a ward with districts
    EXPECT_TRUE(d.find("14100000000")->region.empty());  // a designated city
    EXPECT_FALSE(d.find("13103000000")->region.empty()); // a ward without districts
    // No point near a corner of one region (a quarter unit off the grid, so never on an edge)
    // that lies in it lies in another.
    for (const auto& a : regions)
        for (const auto& poly : a.polygons)
            for (const auto& v : poly.outer)
                for (double dx : {-0.25, 0.25})
                    for (double dy : {-0.25, 0.25}) {
                        if (!inPolygons(a.polygons, v.x + dx, v.y + dy)) continue;
                        for (const auto& b : regions) {
                            // The region under test is recognised by its address, so both loops
                            // must run over the same vector by reference.
                            if (&a == &b) continue;
                            EXPECT_FALSE(inPolygons(b.polygons, v.x + dx, v.y + dy))
                                << idOfRegion(a) << " / " << idOfRegion(b);
                        }
                    }

    // Returns a copy of the region with this ID. The ID has to be present, because the result of
    // the search is dereferenced without a check.
    const auto region = [&](const char* id) {
        return *std::find_if(regions.begin(), regions.end(), [&](const FoundRegion& f) { return idOfRegion(f) == id; });
    };
    // 那覇市: a hole for 漫湖 whose centre lies more than 0.005 degree inside it.
    const FoundRegion naha = region("47201000000");
    ASSERT_EQ(naha.polygons.size(), 1u);
    ASSERT_EQ(naha.polygons[0].holes.size(), 1u);
    // City 201 with district and block zero, so the number is 201 x 1,000,000.
    EXPECT_EQ(naha.number, 201000000u);
    // Nine points, the centre and its neighbours 0.0051 degrees away, must lie in no region at
    // all. A hole that another region filled would fail too.
    for (double dx : {-0.0051, 0.0, 0.0051})
        for (double dy : {-0.0051, 0.0, 0.0051})
            for (const auto& f : regions)
                EXPECT_FALSE(inPolygons(f.polygons, (127.686 + dx) * 10000, (26.197 + dy) * 10000)) << idOfRegion(f);
    EXPECT_TRUE(inPolygons(naha.polygons, 127.686 * 10000, 26.2100 * 10000));

    // 大手町一丁目 and 二丁目 share the border at 35.6867 N; both rings start on it and run along it.
    const FoundRegion o1 = region("13101005001"), o2 = region("13101005002");
    const Ring& r1 = o1.polygons.at(0).outer;
    const Ring& r2 = o2.polygons.at(0).outer;
    // The rings follow the shared border in opposite directions, from 139.7615 to 139.7700 E and
    // back. Each thus has its own side on its left, and both use the same two corner points, so no
    // gap or overlap can arise along it.
    EXPECT_EQ(r1[0], (GridPoint{1397615, 356867}));
    EXPECT_EQ(r1[1], (GridPoint{1397700, 356867}));
    EXPECT_EQ(r2[0], (GridPoint{1397700, 356867}));
    EXPECT_EQ(r2[1], (GridPoint{1397615, 356867}));
    EXPECT_EQ(o1.file, o2.file);
    EXPECT_TRUE(inPolygons(o1.polygons, 1397660, 356867 + 10));  // 0.001 north
    EXPECT_TRUE(inPolygons(o2.polygons, 1397660, 356867 - 10));  // 0.001 south

    // 丸の内一丁目: two polygons, the first with a courtyard.
    const FoundRegion m = region("13101004001");
    ASSERT_EQ(m.polygons.size(), 2u);
    EXPECT_EQ(m.polygons[0].holes.size(), 1u);
    EXPECT_EQ(m.polygons[1].holes.size(), 0u);
}

TEST_F(SearchFolderFiles, CentresAndOutlinesOfEveryPlace) {
    const SearchData& d = datakit::sampleSearchData();
    for (const auto& p : d.places) {
        const std::string pp = p.placeId.substr(0, 2);
        // The centre record in the file of its level.
        const std::string centres = plainOf(dir_ + datakit::centreFileName(pp, datakit::centreFileNumber(p.placeId)));
        // A centre record has 10 bytes: a 32-bit key and two 24-bit coordinates in 1/10,000
        // degree.
        ASSERT_EQ(centres.size() % 10, 0u);
        int found = 0;
        for (std::size_t at = 0; at < centres.size(); at += 10) {
            ByteReader r(reinterpret_cast<const std::uint8_t*>(centres.data()) + at, 10);
            const std::int32_t key = r.i32le();
            const std::int32_t lon = r.i24le(), lat = r.i24le();
            // The key is the last nine digits of the ID as a number, so "13101004001" has the key
            // 101004001 and a prefecture has 0. Nine digits fit a signed 32-bit integer.
            if (key != std::stoi(p.placeId.substr(2))) continue;
            ++found;
            EXPECT_EQ(lon, std::lround(p.longitude * 10000)) << p.placeId;
            EXPECT_EQ(lat, std::lround(p.latitude * 10000)) << p.placeId;
        }
        // Counting the matches instead of stopping at the first one also catches a place that was
        // written twice.
        EXPECT_EQ(found, 1) << p.placeId;

        // Block outlines are kept apart from the others, with another index, another data file and
        // another ring format.
        if (p.level != PlaceLevel::Block) {
            // hilA index record -> offset in the scrambled data file, descrambled from there.
            const std::string index = plainOf(dir_ + "hilA" + pp + "bl.idx");
            // Records of 22 bytes hold the nine character key and a decimal offset. The scan reads
            // text, so the padding does not matter, but the record length does.
            ASSERT_EQ(index.size() % 22, 0u);
            long offset = -1;
            for (std::size_t at = 0; at < index.size(); at += 22) {
                char key[16];
                long off;
                ASSERT_EQ(std::sscanf(index.substr(at, 22).c_str(), "%15s%ld", key, &off), 2);
                if (key == p.placeId.substr(2)) offset = off;
            }
            ASSERT_GE(offset, 0) << p.placeId;
            const Bytes stored = datakit::readFile(dir_ + "hilA" + pp + "BL.POL");
            // The scrambling depends on the position in the file. A slice that starts at the
            // offset therefore needs that offset as its second argument, otherwise the key would
            // start again at its first letter.
            const Bytes plain = datakit::descrambleBytes(Bytes(stored.begin() + offset, stored.end()),
                                                         static_cast<std::uint64_t>(offset));
            ByteReader r(plain);
            // The outline starts with 4 bytes that the check does not use. A 16-bit point count
            // and a one byte step width follow, in place of the packed head of the region rings.
            r.skip(4);
            const int n = r.u16le();
            const int w = r.u8();
            Ring ring{{r.i24le(), r.i24le()}};
            // Both steps are taken from the same last point, since the new point is complete
            // before it is appended. The braces fix the order, x before y.
            for (int i = 1; i < n; ++i)
                ring.push_back({ring.back().x + readSigned(r, w), ring.back().y + readSigned(r, w)});
            EXPECT_EQ(ring, p.outline.at(0).outer) << p.placeId;
            EXPECT_EQ(ring.front(), ring.back()) << p.placeId;
            EXPECT_TRUE(inRing(ring, p.longitude * 10000, p.latitude * 10000)) << p.placeId;
        } else {
            // The block index has records of 24 bytes with one more field, the base name of the
            // data file, because a prefecture's blocks are spread over one file per city.
            const std::string index = plainOf(dir_ + "a" + pp + ".idx");
            ASSERT_EQ(index.size() % 24, 0u);
            std::string base;
            long offset = -1;
            for (std::size_t at = 0; at < index.size(); at += 24) {
                char key[16], b[32];
                long off;
                ASSERT_EQ(std::sscanf(index.substr(at, 24).c_str(), "%15s%31s%ld", key, b, &off), 3);
                // The comma joins both assignments under the condition, so the name and the offset
                // come from the same record.
                if (key == p.placeId.substr(2)) base = b, offset = off;
            }
            ASSERT_GE(offset, 0) << p.placeId;
            // The base name is "b" and the five digits of prefecture and city, for example
            // "b13101".
            EXPECT_EQ(base, "b" + p.placeId.substr(0, 5));
            const Bytes data = datakit::readFile(dir_ + base + ".dat");
            // These files are read without descrambling, unlike the index that leads to them.
            ByteReader r(data);
            r.seek(static_cast<std::size_t>(offset));
            // The flag gives width code 0 its other meaning: no step bytes at all, where a region
            // file would have three.
            const auto polys = readPolygons(r, true);
            ASSERT_EQ(polys.size(), p.outline.size()) << p.placeId;
            for (std::size_t i = 0; i < polys.size(); ++i) {
                EXPECT_EQ(polys[i].outer, p.outline[i].outer);
                EXPECT_EQ(polys[i].holes, p.outline[i].holes);
                EXPECT_NE(polys[i].outer.front(), polys[i].outer.back()) << p.placeId << " stored open";
            }
            // The rings come back open, and the polygon test closes them before it counts edges.
            EXPECT_TRUE(inPolygons(polys, p.longitude * 10000, p.latitude * 10000)) << p.placeId;
        }
    }
    // 丸の内一丁目's outline has three rings: two polygons, one hole.
    const auto& m = d.find("13101004001")->outline;
    ASSERT_EQ(m.size(), 2u);
    // Four points are the whole outer ring, as an open ring does not repeat its first corner.
    EXPECT_EQ(m[0].outer.size(), 4u);
    EXPECT_EQ(m[0].holes.size(), 1u);
    // A district's outline surrounds its blocks' regions.
    const auto& marunouchi = d.find("13101004000")->outline.at(0).outer;
    for (const char* b : {"13101004001", "13101004002", "13101004003"})
        for (const auto& poly : d.find(b)->region)
            for (const auto& v : poly.outer) EXPECT_TRUE(inRing(marunouchi, v.x, v.y)) << b;
}

TEST(SearchFolder, HexIdModeWritesTheFlagAndHexadecimalDistricts) {
    const std::string dir = testing::TempDir() + "search_folder_hex/";
    std::filesystem::remove_all(dir);
    // The single option switches on hexadecimal IDs. The sample itself stays decimal, and the
    // conversion happens while the files are written.
    const auto folder = datakit::buildSearchFolder(dir, datakit::sampleSearchData(), {true});
    const std::set<std::string> named(folder.files.begin(), folder.files.end());
    EXPECT_EQ(filesIn(dir), named);
    ASSERT_TRUE(named.count("ovadr001.std"));
    EXPECT_EQ(datakit::readFile(dir + "ovadr001.std"), datakit::hexIdFlagBytes(1));
    const SearchData& d = datakit::sampleSearchData();

    // 永田町 is district 14: "00e" in its code line and its IDs.
    const auto ids = runningOf(linesOf(plainOf(dir + "dcode.txt")), true);
    // The lookup still takes the decimal ID, while the line it leads to holds the hexadecimal
    // form. District 14 becomes "00e", in lower case and padded to three characters.
    EXPECT_EQ(ids[datakit::dictionaryLineOf(d, "13101014000")], "1310100e000");
    EXPECT_EQ(ids[datakit::dictionaryLineOf(d, "13101014002")], "1310100e002");
    // Just the district digits are converted: 017 becomes 011, while city 104 and block 002 stay
    // as they are.
    EXPECT_EQ(datakit::placeIdText("13104017002", true), "13104011002");
    EXPECT_EQ(datakit::placeIdText("13104017002", false), "13104017002");
    EXPECT_THROW(datakit::placeIdText("1310401700", true), std::invalid_argument);

    // Region numbers (city x 4,096 + district) x 1,000 + block.
    bool seen = false;
    for (const auto& f : readRegions(dir))
        if (f.prefecture == 13 && f.number == (101u * 4096 + 14) * 1000 + 2) seen = true;
    EXPECT_TRUE(seen);
    // The address search file with hexadecimal district codes; readings keyed by hex IDs.
    EXPECT_EQ(datakit::readFile(dir + "VANDELKIT.ASH"),
              datakit::writeAddressSearchFile(datakit::addressSearchFileOf(d, true)));
    EXPECT_NE(plainOf(dir + "kanaIndex13").find("1310100e002\r\n"), std::string::npos);
    // The keys in both outline indexes drop the prefecture and keep nine characters. The blank in
    // the searched text marks the end of the key, so a longer one would not match.
    EXPECT_NE(plainOf(dir + "hilA13bl.idx").find("10100e000 "), std::string::npos);
    EXPECT_NE(plainOf(dir + "a13.idx").find("10100e001 b13101 "), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
