// The decoded mesh block's header and the bounds-checked walkers over its road, area, name and
// symbol sections, with the whole-block check that sets damaged blocks aside.
#include "mesh_block.h"

#include "platform/bytes.h"

namespace {

constexpr std::uint32_t kPackedKindBit = 0x100;
constexpr int kLevelScaled = 5;
constexpr std::uint16_t kCodeExtension = 0x80;
constexpr std::uint16_t kAttrExtra20 = 0x20;
constexpr std::uint16_t kAttrExtra10 = 0x10;
constexpr std::uint16_t kFlagsLength = 0x800;
constexpr std::uint16_t kRoadCoordMask = 0x3FF;
constexpr std::uint16_t kPointYWords = 0x8000;
constexpr std::uint16_t kPointYExtension = 0x4000;
// All six top bits have to be set for an area group to be skipped: an index word of 0xFC03 is
// passed over, while 0x0403 still yields its three elements.
constexpr std::uint16_t kGroupSkipFlags = 0xFC00;
constexpr std::uint16_t kGroupCountMask = 0x3FF;

// Extra words after a detailed point: one per set bit in the top six bits of its x word. A table,
// not a bit-count call: the walk runs over every point of every drawn road.
constexpr std::uint8_t kExtraWords[64] = {
    0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5,
    1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5, 2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6};

// A packed coordinate byte in the point grid of the level.
std::int32_t PackedCoord(std::uint8_t b, int level) {
    // Integer division truncates: at level 5 byte 16 becomes 64, byte 128 becomes 514 and byte 255
    // becomes 1024. At other levels the byte is the coordinate itself.
    return level == kLevelScaled ? std::int32_t(b) * 1029 / 256 : std::int32_t(b);
}

// The word 0x2010 gives u = 16 and v = 32, or (64, 128) at level 5.
MeshPt PackedPoint(std::uint16_t w, int level) {
    return MeshPt{PackedCoord(std::uint8_t(w & 0xFF), level),
                  PackedCoord(std::uint8_t(w >> 8), level)};
}

// Skips an extension: 4 bytes, or 6 when the two top bits of its third byte are both set.
bool SkipExtension(plat::ByteReader& r) {
    // The length is known only from the third byte, so three bytes are read ahead, the reader goes
    // back to the start and then skips the whole extension. A third byte of 0xC0 means 6 bytes,
    // 0x80 means 4.
    const std::size_t at = r.pos();
    std::uint8_t b[3];
    if (!r.bytes(b, 3)) return false;
    const std::size_t len = (b[2] & 0xC0) == 0xC0 ? 6 : 4;
    return r.seek(at) && r.skip(len);
}

// Skips n 16-bit words.
bool SkipWords(plat::ByteReader& r, std::size_t n) { return r.skip(2 * n); }

// Reads n packed or wide points (full 16-bit words); fills the buffer when n fits in it.
bool ReadPoints(plat::ByteReader& r, const MeshBlockInfo& b, std::uint32_t n,
                MeshPointBuffer& buf) {
    // The whole run is measured against the rest of the block before any point is decoded, so a
    // count that cannot fit fails here and the reads in the loop need no test of their own.
    const std::size_t bytesPer = b.packed ? 2 : 4;
    if (std::size_t(n) * bytesPer > r.remaining()) return false;
    // An element over the limit is passed over in full, so the reader still lands on the field
    // after its points; the buffer keeps its old contents, and Points then returns an empty span.
    if (n > kMeshElementPointLimit) return r.skip(std::size_t(n) * bytesPer);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (b.packed) {
            std::uint16_t w = 0;
            r.u16le(w);
            buf[i] = PackedPoint(w, b.level);
        } else {
            std::uint16_t x = 0, y = 0;
            r.u16le(x);
            r.u16le(y);
            buf[i] = MeshPt{x, y};
        }
    }
    return r.ok();
}

// The span refers to the shared buffer, which the next element overwrites: a visitor has to copy
// points that it wants to keep after it returns.
std::span<const MeshPt> Points(const MeshPointBuffer& buf, std::uint32_t n) {
    if (n > kMeshElementPointLimit) return {};
    return std::span<const MeshPt>(buf.data(), n);
}

// One area element at the reader's position.
bool ReadAreaElement(plat::ByteReader& r, const MeshBlockInfo& b, MeshPointBuffer& buf,
                     const MeshFnRef<void(const MeshAreaElement&)>& onElement) {
    // The fields come in a fixed order: code, attribute, extra words for some elements, count,
    // points, extension. The visitor runs only after the last of them was read, so a cut-off
    // element is not reported, though the elements before it already were.
    std::uint16_t code = 0, attr = 0, n = 0;
    if (!r.u16le(code) || !r.u16le(attr)) return false;
    const int element = code & 0x7F;
    // Elements 36 to 40 carry 1 to 5 extra words ahead of the point count; element 38, for
    // instance, has 3 words, or 6 bytes. Left unread, they would be taken for the count.
    if (element >= 36 && element <= 40 && !SkipWords(r, std::size_t(element - 35))) return false;
    if (!r.u16le(n) || !ReadPoints(r, b, n, buf)) return false;
    if ((code & kCodeExtension) && !SkipExtension(r)) return false;
    onElement(MeshAreaElement{code, attr, n, Points(buf, n)});
    return true;
}

// Plain polyline (wide layout, data levels 0 to 2).
bool ReadPlainPolyline(plat::ByteReader& r, MeshPointBuffer& buf, int roadClass,
                       const MeshFnRef<void(const MeshRoadPolyline&)>& onPolyline) {
    std::uint16_t attr = 0, unused = 0, n = 0;
    if (!r.u16le(attr) || !r.u16le(unused) || !r.u16le(n)) return false;
    // Each point takes 4 bytes here, so this one test covers both the decoding loop and the skip
    // below.
    if (std::size_t(n) * 4 > r.remaining()) return false;
    if (n <= kMeshElementPointLimit) {
        for (std::uint16_t i = 0; i < n; ++i) {
            std::uint16_t x = 0, y = 0;
            r.u16le(x);
            r.u16le(y);
            // Only the low 10 bits are coordinates: a stored 0x0C05 gives 5. In this layout the
            // upper bits announce no extra words.
            buf[i] = MeshPt{x & kRoadCoordMask, y & kRoadCoordMask};
        }
    } else if (!r.skip(std::size_t(n) * 4)) {
        return false;
    }
    // One word follows the points. It has to be passed, or the next polyline of the group would
    // start 2 bytes early.
    if (!SkipWords(r, 1)) return false;
    onPolyline(MeshRoadPolyline{roadClass, attr, n, Points(buf, n)});
    return true;
}

// Packed polyline (quarter kinds, any level).
bool ReadPackedPolyline(plat::ByteReader& r, const MeshBlockInfo& b, MeshPointBuffer& buf,
                        int roadClass,
                        const MeshFnRef<void(const MeshRoadPolyline&)>& onPolyline) {
    std::uint16_t attr = 0, n = 0;
    if (!r.u16le(attr)) return false;
    // The two attribute bits announce 4 bytes each from level 3 up: an attribute of 0x30 skips 8
    // bytes at level 3 and none at level 2.
    if (b.level >= 3) {
        if ((attr & kAttrExtra20) && !r.skip(4)) return false;
        if ((attr & kAttrExtra10) && !r.skip(4)) return false;
    }
    if (!r.u16le(n) || !ReadPoints(r, b, n, buf) || !SkipWords(r, 1)) return false;
    onPolyline(MeshRoadPolyline{roadClass, attr, n, Points(buf, n)});
    return true;
}

// Detailed polyline (wide layout, data levels 3 to 5): points with extra words, and an optional
// length that places the next polyline.
bool ReadDetailedPolyline(plat::ByteReader& r, MeshPointBuffer& buf, int roadClass,
                          const MeshFnRef<void(const MeshRoadPolyline&)>& onPolyline) {
    // Remembered because the optional length counts from the polyline's first word, not from the
    // place where the length itself is stored.
    const std::size_t first = r.pos();
    std::uint16_t attr = 0, flags = 0, length = 0, n = 0;
    if (!r.u16le(attr) || !r.u16le(flags)) return false;
    const bool lengthForm = (flags & kFlagsLength) != 0;
    if (lengthForm && (!SkipWords(r, 1) || !r.u16le(length))) return false;
    if ((attr & kAttrExtra20) && !r.skip(4)) return false;
    if ((attr & kAttrExtra10) && !r.skip(4)) return false;
    if (!r.u16le(n)) return false;
    // Points differ in size here, so the count cannot be checked against the block up front; every
    // read and skip is tested instead.
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint16_t x = 0, y = 0;
        if (!r.u16le(x) || !r.u16le(y)) return false;
        // Points past the limit are not stored, but the loop still reads them, since only their
        // own words tell where the next one starts.
        if (i < kMeshElementPointLimit) buf[i] = MeshPt{x & kRoadCoordMask, y & kRoadCoordMask};
        // The top six bits of x index the table: x = 0x0C05 has index 3, two set bits, so two
        // extra words follow. The words for y's top bit come after these and y's extension comes
        // last; the order matters because each skip starts where the one before ended.
        const int xWords = kExtraWords[x >> 10];
        if (!SkipWords(r, std::size_t(xWords))) return false;
        if ((y & kPointYWords) && !SkipWords(r, 3)) return false;
        if ((y & kPointYExtension) && !SkipExtension(r)) return false;
    }
    if (lengthForm) {
        // The next polyline starts `length` words after this one's first word; a length that
        // ends inside this polyline's own fields cannot be.
        const std::size_t next = first + 2 * std::size_t(length);
        // With the first word at byte 100 and a length of 20, the next polyline starts at 140, and
        // whatever lies between the points and that place is passed over. If the points had
        // already run to 144, the polyline is refused.
        if (next < r.pos() || !r.seek(next)) return false;
    } else if (!SkipWords(r, 1)) {
        return false;
    }
    onPolyline(MeshRoadPolyline{roadClass, attr, n, Points(buf, n)});
    return true;
}

// The reader spans the whole block, not just the section, so that the walkers can seek to offsets
// counted from the block's start.
bool ReaderAt(const MeshBlockInfo& b, std::size_t at, plat::ByteReader* r) {
    *r = plat::ByteReader(b.data, b.size);
    return r->seek(at);
}

}  // namespace

// The output is cleared first and filled only at the end, so a failed open leaves a null data
// pointer, which MeshBlockCheck refuses. The level is taken from the caller; the header is not
// asked for it.
bool MeshBlockOpen(const std::uint8_t* data, std::size_t size, int level, MeshBlockInfo* out) {
    *out = MeshBlockInfo{};
    if (data == nullptr || size < kMeshBlockHeaderBytes) return false;
    plat::ByteReader r(data, size);
    std::uint16_t kindHigh = 0, kindLow = 0, codeHigh = 0, codeLow = 0, sub = 0;
    std::uint16_t offsets[4] = {};
    r.u16le(kindHigh);
    r.u16le(kindLow);
    r.u16le(codeHigh);
    r.u16le(codeLow);
    r.skip(2);
    r.u16le(sub);
    r.skip(12);
    for (auto& o : offsets) r.u16le(o);
    if (!r.ok()) return false;
    MeshBlockInfo info;
    info.data = data;
    info.size = size;
    // The 32-bit fields are stored as two little-endian words with the high word first, so a
    // single 32-bit little-endian read would swap the halves.
    info.kind = (std::uint32_t(kindHigh) << 16) | kindLow;
    info.code = (std::uint32_t(codeHigh) << 16) | codeLow;
    info.sub = sub;
    info.packed = (info.kind & kPackedKindBit) != 0;
    info.level = level;
    std::size_t* starts[4] = {&info.roads, &info.areas, &info.names, &info.symbols};
    for (int i = 0; i < 4; ++i) {
        if (offsets[i] == 0) continue;
        // Section offsets count 4-byte units, from the block's start in the wide layout and from
        // byte 24 in the packed one: a wide offset of 8 and a packed offset of 2 both give byte
        // 32. A stored 0 means an absent section in both layouts.
        const std::size_t start = (info.packed ? 24 : 0) + 4 * std::size_t(offsets[i]);
        if (start >= size) return false;
        *starts[i] = start;
    }
    *out = info;
    return true;
}

// The section opens with a 32-bit group count and a table of 4-byte entries, each holding flags
// with an element count, then the place of the group's elements.
bool MeshWalkAreas(const MeshBlockInfo& b, MeshPointBuffer& buf,
                   MeshFnRef<void(const MeshAreaElement&)> onElement) {
    if (b.areas == 0) return true;
    plat::ByteReader r;
    std::uint32_t groups = 0;
    if (!ReaderAt(b, b.areas, &r) || !r.u32le(groups)) return false;
    // The remaining bytes are divided rather than the count multiplied, so that a huge count
    // cannot overflow the comparison.
    if (std::size_t(groups) > r.remaining() / 4) return false;
    for (std::uint32_t g = 0; g < groups; ++g) {
        std::uint16_t e0 = 0, e1 = 0;
        // Reading a group's elements moves the reader away, so each entry is sought anew by its
        // index.
        if (!r.seek(b.areas + 4 + 4 * std::size_t(g)) || !r.u16le(e0) || !r.u16le(e1)) {
            return false;
        }
        if ((e0 & kGroupSkipFlags) == kGroupSkipFlags || (e0 & kGroupCountMask) == 0) continue;
        // The element offset counts 4-byte units from the section's start, its count word
        // included: for a section at byte 32, an offset of 5 leads to byte 52.
        if (!r.seek(b.areas + 4 * std::size_t(e1))) return false;
        for (int e = 0; e < (e0 & kGroupCountMask); ++e) {
            if (!ReadAreaElement(r, b, buf, onElement)) return false;
        }
    }
    return true;
}

bool MeshWalkRoads(const MeshBlockInfo& b, MeshPointBuffer& buf, MeshFnRef<bool(int)> wantGroup,
                   MeshFnRef<void(const MeshRoadPolyline&)> onPolyline) {
    if (b.roads == 0 || b.level < 0 || b.level > 5) return true;
    plat::ByteReader r;
    std::uint32_t groups = 0;
    // The wide layout has 4 bytes ahead of the group count; the packed layout starts with the
    // count.
    const std::size_t countAt = b.roads + (b.packed ? 0 : 4);
    if (!ReaderAt(b, countAt, &r) || !r.u32le(groups)) return false;
    const std::size_t entries = r.pos();
    if (std::size_t(groups) > r.remaining() / 4) return false;
    // The test comes before the decrement, so the unsigned index ends at 0 without wrapping and a
    // section with no groups runs no pass.
    for (std::uint32_t i = groups; i-- > 0;) {
        std::uint16_t offset = 0, word = 0;
        if (!r.seek(entries + 4 * std::size_t(i)) || !r.u16le(offset) || !r.u16le(word)) {
            return false;
        }
        // An entry word of 0x3002 means class 3 with two polylines.
        const int roadClass = word >> 12;
        const int count = word & 0xFFF;
        // A group that is not wanted is not read, so damage inside it goes unnoticed in such a
        // walk; MeshBlockCheck therefore wants every group.
        if (!wantGroup(roadClass)) continue;
        // Road offsets count 2-byte units from the section's start, unlike the 4-byte units of the
        // area section.
        if (!r.seek(b.roads + 2 * std::size_t(offset))) return false;
        for (int p = 0; p < count; ++p) {
            bool ok;
            if (b.packed) {
                ok = ReadPackedPolyline(r, b, buf, roadClass, onPolyline);
            } else if (b.level <= 2) {
                ok = ReadPlainPolyline(r, buf, roadClass, onPolyline);
            } else {
                ok = ReadDetailedPolyline(r, buf, roadClass, onPolyline);
            }
            if (!ok) return false;
        }
    }
    return true;
}

bool MeshWalkNames(const MeshBlockInfo& b, MeshFnRef<void(const MeshName&)> onName) {
    if (b.names == 0) return true;
    plat::ByteReader r;
    std::uint16_t count = 0;
    if (!ReaderAt(b, b.names, &r) || !r.u16le(count)) return false;
    // Names have no index: each starts where the one before ended, so the first that does not fit
    // ends the walk.
    for (int i = 0; i < count; ++i) {
        std::uint16_t code = 0, kind = 0;
        MeshPt at{};
        if (!r.u16le(code)) return false;
        if (b.packed) {
            std::uint8_t x = 0, y = 0;
            if (!r.u8(x) || !r.u8(y)) return false;
            at = MeshPt{PackedCoord(x, b.level), PackedCoord(y, b.level)};
        } else {
            std::uint16_t x = 0, y = 0;
            if (!r.u16le(x) || !r.u16le(y)) return false;
            at = MeshPt{x, y};
        }
        std::uint8_t len = 0;
        std::span<const std::uint8_t> text;
        // The low two bits of the code word give 0 to 3 extra words between the kind and the text
        // length. The text is handed on as a view, without a copy.
        if (!r.u16le(kind) || !SkipWords(r, code & 3) || !r.u8(len) || !r.view(text, len)) {
            return false;
        }
        // Names and symbols heed the extension bit only in the wide layout, whereas area elements
        // heed it in both.
        if (!b.packed && (code & kCodeExtension) && !SkipExtension(r)) return false;
        onName(MeshName{code, at, kind,
                        std::string_view(reinterpret_cast<const char*>(text.data()), len)});
    }
    return true;
}

bool MeshWalkSymbols(const MeshBlockInfo& b, MeshFnRef<void(const MeshSymbol&)> onSymbol) {
    if (b.symbols == 0) return true;
    plat::ByteReader r;
    std::uint16_t count = 0;
    if (!ReaderAt(b, b.symbols, &r) || !r.u16le(count)) return false;
    for (int i = 0; i < count; ++i) {
        std::uint16_t code = 0, kind = 0;
        MeshPt at{};
        if (!r.u16le(code)) return false;
        if (b.packed) {
            std::uint16_t w = 0;
            if (!r.u16le(w)) return false;
            at = PackedPoint(w, b.level);
        } else {
            std::uint16_t x = 0, y = 0;
            if (!r.u16le(x) || !r.u16le(y)) return false;
            at = MeshPt{x, y};
        }
        if (!r.u16le(kind)) return false;
        if (!b.packed && (code & kCodeExtension) && !SkipExtension(r)) return false;
        onSymbol(MeshSymbol{code, at, kind});
    }
    return true;
}

// The result holds for the level in the block info only, because the level selects how roads are
// read; a block used at another level needs its own check. The visitors do nothing: the walk
// itself is the test.
bool MeshBlockCheck(const MeshBlockInfo& b) {
    if (b.data == nullptr) return false;
    MeshPointBuffer buf;
    return MeshWalkAreas(b, buf, [](const MeshAreaElement&) {}) &&
           MeshWalkRoads(b, buf, [](int) { return true; }, [](const MeshRoadPolyline&) {}) &&
           MeshWalkNames(b, [](const MeshName&) {}) &&
           MeshWalkSymbols(b, [](const MeshSymbol&) {});
}
