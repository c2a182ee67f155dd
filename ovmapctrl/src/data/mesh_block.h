// The decoded block of one mesh as the drawing reads it: a 32-byte header naming the kind, the
// mesh code and the sub-mesh number, and up to four sections (roads, areas, names, symbols).
//
// A block comes from the map data and is untrusted: every walker reads through a bounds-checked
// reader, checks each offset, count and point count against the block, and stops with false at
// the first field that does not fit. MeshBlockCheck walks the whole block once, so that a
// damaged block can be set aside before anything of it is drawn.
//
// Points are mesh-relative in the point grid of the data level. A packed point is one 16-bit
// word (x low byte, y high byte), scaled by 1029 / 256 at data level 5; a wide point is two
// 16-bit words (in road sections only their low 10 bits).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

inline constexpr std::size_t kMeshBlockHeaderBytes = 32;
// The largest element the drawing takes; longer ones are skipped whole.
inline constexpr std::uint32_t kMeshElementPointLimit = 5120;

// What the header says and where the sections lie.
struct MeshBlockInfo {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::uint32_t kind = 0;   // MapDataKind
    std::uint32_t code = 0;   // MeshCode
    std::uint16_t sub = 0;    // sub-mesh number (quarter kinds)
    bool packed = false;      // the kind's 0x100 bit: the packed layout
    int level = 0;            // the data level the block is read at
    // Byte offsets of the sections from the block's start; 0 when the section is absent.
    std::size_t roads = 0;
    std::size_t areas = 0;
    std::size_t names = 0;
    std::size_t symbols = 0;
};

// Reads the header. false when the block is shorter than its header or a present section starts
// at or beyond its end.
bool MeshBlockOpen(const std::uint8_t* data, std::size_t size, int level, MeshBlockInfo* out);

// A mesh-relative point.
struct MeshPt {
    std::int32_t u;
    std::int32_t v;
};

// The points of one element, decoded into a buffer that the caller keeps for a whole walk.
using MeshPointBuffer = std::array<MeshPt, kMeshElementPointLimit>;

// One element of the area section.
struct MeshAreaElement {
    std::uint16_t codeWord;   // bits 0..6 element code, bit 7 extension, bits 8..15 scale bits
    std::uint16_t attribute;  // bits 8..15 area class, bits 0..7 subtype
    std::uint32_t pointCount;           // as stored
    std::span<const MeshPt> points;     // empty when pointCount exceeds the limit
};

// One polyline of a road group.
struct MeshRoadPolyline {
    int roadClass;            // bits 12..15 of the group's index entry
    std::uint16_t attribute;
    std::uint32_t pointCount;
    std::span<const MeshPt> points;     // empty when pointCount exceeds the limit
};

struct MeshName {
    std::uint16_t codeWord;   // scale bits in 8..15; low byte 24: the name carries its symbol
    MeshPt at;
    std::uint16_t kind;       // name kind: class << 8 | subtype
    std::string_view text;    // CP932, lines separated by CR LF
};

struct MeshSymbol {
    std::uint16_t codeWord;
    MeshPt at;
    std::uint16_t kind;       // point kind: class << 8 | subtype
};

// A non-owning reference to a callable, for the walkers' visitors.
template <class Sig>
class MeshFnRef;
template <class R, class... A>
class MeshFnRef<R(A...)> {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, MeshFnRef>>>
    MeshFnRef(F&& f)  // NOLINT: implicit on purpose
        : obj_(const_cast<void*>(static_cast<const void*>(&f))),
          call_([](void* o, A... a) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<A>(a)...);
          }) {}
    R operator()(A... a) const { return call_(obj_, std::forward<A>(a)...); }

private:
    void* obj_;
    R (*call_)(void*, A...);
};

// Walks the area section: groups in order, the elements of each group in order. Entries whose
// flags are all set or whose element count is 0 are skipped. true when the section is absent or
// read to its end; false at the first field beyond the block.
bool MeshWalkAreas(const MeshBlockInfo& block, MeshPointBuffer& buffer,
                   MeshFnRef<void(const MeshAreaElement&)> onElement);

// Walks the road section: index entries from the last to the first. wantGroup(class) decides
// whether a group's polylines are read at all. Data levels 0 to 2 read plain polylines, 3 to 5
// detailed ones; other levels read nothing. true / false as for the areas.
bool MeshWalkRoads(const MeshBlockInfo& block, MeshPointBuffer& buffer,
                   MeshFnRef<bool(int)> wantGroup,
                   MeshFnRef<void(const MeshRoadPolyline&)> onPolyline);

bool MeshWalkNames(const MeshBlockInfo& block, MeshFnRef<void(const MeshName&)> onName);
bool MeshWalkSymbols(const MeshBlockInfo& block, MeshFnRef<void(const MeshSymbol&)> onSymbol);

// Walks every section in full: true when nothing of the block reaches beyond its end.
bool MeshBlockCheck(const MeshBlockInfo& block);
