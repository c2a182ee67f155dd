// Writers of the centre files, the outline files of places without a block group (hilA index and
// data) and the block outline files (a<PP>.idx and its data files).
#include "datakit/search_outline.h"

#include <cstdio>
#include <stdexcept>

#include "search_common.h"

namespace datakit {

namespace {

constexpr std::int32_t kMaxU24 = 0xFFFFFF;

using search_detail::checkPrefectureDigits;
using search_detail::fitsSigned;
using search_detail::writeRingDeltas;

// Each coordinate must lie in -8,388,608 to 8,388,607, as both are stored in three bytes.
void checkSigned24(const GridPoint& p) {
    if (!fitsSigned(p.x, 3) || !fitsSigned(p.y, 3))
        throw std::invalid_argument("coordinate outside the signed 24-bit range");
}

// The index lines separate their fields with blanks, so white space inside a key would shift the
// fields after it.
void checkKey(std::string_view key) {
    if (key.size() != 9 || key.find_first_of(" \t\r\n") != std::string_view::npos)
        throw std::invalid_argument("outline key must be 9 characters: " + std::string(key));
}

// A text record padded with blanks and ended by LF, `bytes` long in all.
void textRecord(ByteWriter& w, const std::string& text, std::size_t bytes) {
    // One byte is kept for the LF, so the text may fill at most `bytes` - 1. Longer text throws
    // rather than being cut, which would damage the offset at its end.
    if (text.size() > bytes - 1)
        throw std::invalid_argument("outline index record does not fit " + std::to_string(bytes) +
                                    " bytes: " + text);
    w.fixed(text, bytes - 1, ' ').u8('\n');
}

}  // namespace

std::uint32_t numericPlaceKey(std::string_view placeId, bool hexIds) {
    return regionNumberOf(placeId, hexIds);
}

// Tests the finest part of the ID first, because a finer ID also has its coarser digits filled.
// 13101001000 ends in 000 but holds 001 before that, so it gives 3.
int centreFileNumber(std::string_view placeId) {
    regionNumberOf(placeId, true);  // checks the form (a decimal ID is a valid hex-mode ID)
    if (placeId.substr(8, 3) != "000") return 4;
    if (placeId.substr(5, 3) != "000") return 3;
    // Compares text, which orders three digits as numbers do: 101 gives 2, while 100 and 000 give
    // 1.
    if (placeId.substr(2, 3) > "100") return 2;
    return 1;
}

// The digits stand between fixed parts: "13" and file 3 give a1333bl.cnt.
std::string centreFileName(std::string_view pp, int fileNumber) {
    checkPrefectureDigits(pp);
    if (fileNumber < 1 || fileNumber > 4) throw std::invalid_argument("centre file number outside 1..4");
    return "a" + std::string(pp) + "3" + std::to_string(fileNumber) + "bl.cnt";
}

// Each record takes 10 bytes, a 4-byte key and two 3-byte coordinates. No count or header is
// written and the caller's order is kept, without sorting or checks for duplicates.
Bytes centreFileBytes(const std::vector<CentreRecord>& records) {
    ByteWriter w;
    for (const auto& r : records) {
        checkSigned24(r.at);
        w.u32le(r.key).i24le(r.at.x).i24le(r.at.y);
    }
    return w.take();
}

std::string areaOutlineIndexName(std::string_view pp) {
    checkPrefectureDigits(pp);
    return "hilA" + std::string(pp) + "bl.idx";
}

std::string areaOutlineDataName(std::string_view pp) {
    checkPrefectureDigits(pp);
    return "hilA" + std::string(pp) + "BL.POL";
}

Bytes areaOutlineBytes(const AreaOutline& outline) {
    const Ring& ring = outline.ring;
    if (ring.empty()) throw std::invalid_argument("empty outline ring");
    if (ring.size() > 0xFFFF) throw std::invalid_argument("outline of more than 65,535 vertices");
    // -1 asks for a width chosen from the ring. Zero is refused here, unlike in blockRingBytes,
    // where code 0 has a meaning.
    if (outline.width < -1 || outline.width == 0 || outline.width > 4)
        throw std::invalid_argument("outline delta width outside 1..4");
    const int width = outline.width < 0 ? search_detail::deltaBytes(ring, 4) : outline.width;
    ByteWriter w;
    w.u32le(outline.spare).u16le(static_cast<std::uint32_t>(ring.size())).u8(static_cast<std::uint32_t>(width));
    w.i24le(ring[0].x).i24le(ring[0].y);
    // Only the first vertex is stored in full, but all must fit 24 bits. A throw at this point
    // discards the local writer, so no partial outline is returned.
    for (const auto& p : ring) checkSigned24(p);
    writeRingDeltas(w, ring, width);
    // Two zero values of the delta width close the record, so width 2 adds four bytes.
    w.zeros(2 * static_cast<std::size_t>(width));  // the n-th pair, which the search does not use
    return w.take();
}

AreaOutlineFiles areaOutlineFiles(const std::vector<AreaOutline>& outlines) {
    AreaOutlineFiles out;
    ByteWriter index, data;
    for (const auto& o : outlines) {
        checkKey(o.key);
        // Must come before the data is appended, as the size so far is where this outline starts.
        // If the first outline takes 30 bytes, the second gets offset 30, both here and in its
        // index line.
        out.offsets.push_back(data.size());
        textRecord(index, o.key + " " + std::to_string(data.size()), kAreaOutlineIndexRecordBytes);
        data.raw(areaOutlineBytes(o));
    }
    out.index = index.take();
    out.data = data.take();
    return out;
}

std::string blockOutlineIndexName(std::string_view pp) {
    checkPrefectureDigits(pp);
    return "a" + std::string(pp) + ".idx";
}

Bytes blockRingBytes(const Ring& ring, int widthCode) {
    if (ring.empty()) throw std::invalid_argument("empty ring");
    // The count shares 16 bits with the width code, which leaves it 14.
    if (ring.size() > 0x3FFF) throw std::invalid_argument("ring of more than 16,383 vertices");
    if (widthCode < -1 || widthCode > 3) throw std::invalid_argument("width code outside 0..3");
    // Stays true for a single vertex, which has no deltas, so the caller may pass code 0 for it.
    bool allZero = true;
    for (std::size_t i = 1; i < ring.size(); ++i)
        if (!(ring[i] == ring[i - 1])) allZero = false;
    int code = widthCode;
    // Code 0 is chosen by itself only when two or more vertices all coincide. Otherwise
    // ringDeltaWidth decides, also for a single vertex.
    if (code < 0) code = (allZero && ring.size() > 1) ? 0 : ringDeltaWidth(ring);
    if (code == 0 && !allZero) throw std::invalid_argument("width code 0 with a non-zero delta");
    ByteWriter w;
    // The code fills the top two bits: five vertices with code 2 give 0x8005.
    w.u16le(static_cast<std::uint32_t>(ring.size()) | (static_cast<std::uint32_t>(code) << 14));
    // The range is unsigned here, 0 to 16,777,215, unlike the signed one of the area outlines, so
    // negative coordinates are refused before the casts below.
    for (const auto& p : ring)
        if (p.x < 0 || p.x > kMaxU24 || p.y < 0 || p.y > kMaxU24)
            throw std::invalid_argument("ring vertex outside the unsigned 24-bit range");
    w.u24le(static_cast<std::uint32_t>(ring[0].x)).u24le(static_cast<std::uint32_t>(ring[0].y));
    // With code 0 the ring ends after its first vertex: four equal points take 2 + 6 = 8 bytes.
    if (code != 0) writeRingDeltas(w, ring, code);
    return w.take();
}

// Each polygon is its outer ring, a hole count and then the holes. With -1 each ring gets its own
// width, while a fixed code applies to all of them, so code 0 throws as soon as one ring has two
// different neighbouring vertices.
Bytes blockOutlineBytes(const std::vector<RegionPolygon>& polygons, int widthCode) {
    if (polygons.size() > 0xFFFF) throw std::invalid_argument("more than 65,535 polygons");
    ByteWriter w;
    w.u16le(static_cast<std::uint32_t>(polygons.size()));
    for (const auto& poly : polygons) {
        if (poly.holes.size() > 0xFFFF) throw std::invalid_argument("more than 65,535 holes");
        w.raw(blockRingBytes(poly.outer, widthCode));
        w.u16le(static_cast<std::uint32_t>(poly.holes.size()));
        for (const auto& h : poly.holes) w.raw(blockRingBytes(h, widthCode));
    }
    return w.take();
}

BlockOutlineFiles blockOutlineFiles(const std::vector<BlockOutline>& outlines) {
    BlockOutlineFiles out;
    ByteWriter index;
    for (const auto& o : outlines) {
        checkKey(o.key);
        if (o.base.empty() || o.base.find_first_of(" \t\r\n") != std::string::npos)
            throw std::invalid_argument("outline data base name empty or holding white space");
        const std::string file = o.base + ".dat";
        // Data files are kept in order of first use, and outlines with the same base share one,
        // even when others come between them.
        auto it = out.data.begin();
        while (it != out.data.end() && it->first != file) ++it;
        if (it == out.data.end()) it = out.data.insert(out.data.end(), {file, Bytes{}});
        // Counts within the outline's own data file. For bases A, B, A with a first outline of 40
        // bytes the offsets are 0, 0 and 40.
        const std::size_t offset = it->second.size();
        out.offsets.push_back(offset);
        textRecord(index, o.key + " " + o.base + " " + std::to_string(offset),
                   kBlockOutlineIndexRecordBytes);
        const Bytes b = blockOutlineBytes(o.polygons);
        it->second.insert(it->second.end(), b.begin(), b.end());
    }
    out.index = index.take();
    return out;
}

}  // namespace datakit
