// The address code conversion library (libQMASH.so): an address code with banchi and go to a
// search position, and a search position to the address of the house under it with the house's
// outline.
//
// A search position is two 32-bit units {x, y}: x = (east longitude - 100) x 1,310,720 per
// degree, y = north latitude x 1,966,080 per degree. The data folder holds the address search
// file "VANDELKIT.ASH" and the house-shape files ("%04x%02x%01d.hkK" of the primary mesh code,
// the secondary mesh byte and the quarter 1..4 of the secondary mesh). Texts are Shift-JIS
// (code page 932). The library keeps no state between calls; calls must come from one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory.h"

#ifndef QMASH_EXPORT
#define QMASH_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Statuses.
inline constexpr std::int16_t kQmashOk = 0;
inline constexpr std::int16_t kQmashNotFound = -1;      // no such city, block or house; a short read
inline constexpr std::int16_t kQmashSeekFailed = -13;   // a table lies outside the file
inline constexpr std::int16_t kQmashOpenFailed = -14;   // a file is missing, not of its kind or damaged
inline constexpr std::int16_t kQmashNoMemory = -21;
inline constexpr std::int16_t kQmashWrongMesh = -43;    // a house-shape file covers another mesh
inline constexpr std::int16_t kQmashOutsideIndex = -44; // the mesh lies outside its file's index

// The most vertices a house may have to be found.
inline constexpr std::int32_t kQmashMaxHouseVertices = 500;

#pragma pack(push, 1)
struct QmashPoint {
    std::int32_t x;
    std::int32_t y;
};

// The one argument of both calls. The vertex block's handle takes 8 bytes, so the record is 294
// bytes long; its fields keep their order.
struct QmashRecord {
    char folder[260];            // in: the data folder, ending with a separator
    std::uint8_t code[6];        // the address code: prefecture, city, district, block as 12 nibbles
    std::int32_t banchi;         // low 16 bits
    std::int32_t go;             // low 16 bits
    QmashPoint point;            // the search position
    std::int32_t vertexCount;    // out of AbsCrdToAdrsCode: the house's vertices
    plat::HGLOBAL vertices;      // out of AbsCrdToAdrsCode: vertexCount QmashPoints; GlobalFree it
};
#pragma pack(pop)
static_assert(offsetof(QmashRecord, code) == 260);
static_assert(offsetof(QmashRecord, banchi) == 266);
static_assert(offsetof(QmashRecord, go) == 270);
static_assert(offsetof(QmashRecord, point) == 274);
static_assert(offsetof(QmashRecord, vertexCount) == 282);
static_assert(offsetof(QmashRecord, vertices) == 286);
static_assert(sizeof(QmashRecord) == 294);

// The position of the address (code, banchi, go) into `point`. A banchi that the block does not
// have gives a go of the first greater banchi (or of the last one); a go that the banchi does not
// have gives the first greater go (or the last one); both still succeed. 0; -1 the city or block
// is not in the file, or the file ends early; -13 a table lies outside the file; -14 the file is
// missing or not an address search file.
QMASH_EXPORT std::int16_t AdrsCodeToAbsCrd(QmashRecord* record);

// The address (code, banchi, go) of the house under `point`, and its outline as a moveable global
// memory block of vertexCount QmashPoints that the caller frees with GlobalFree (count 0 and no
// block when memory is short; the call still succeeds). Code, banchi, go, count and block are
// cleared first. 0; -1 no house holds the point; -14 the quarter's house-shape file is missing,
// not a house-shape file, or the mesh has no block or a damaged one; -43, -44 the file's header
// does not cover the mesh.
QMASH_EXPORT std::int16_t AbsCrdToAdrsCode(QmashRecord* record);
