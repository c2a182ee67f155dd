// The reader of traffic blocks: the five sections of one secondary mesh's traffic (congestion,
// regulations, obstacles, parking, service and parking areas) read field by field from the block
// as the traffic client delivered it, the position of a traffic point, and the symbol that a
// regulation or obstacle, a parking place or an area shows.
//
// A block comes from the network: every section offset, group offset, count and point count is
// checked against the block before it is used. A section that fails a check is damaged and gives
// nothing at all; the other sections of the block still read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geodata/coords.h"
#include "style_symbols.h"

enum TrafficSection : int {
    kTrafficCongestion = 0,
    kTrafficRegulations = 1,
    kTrafficObstacles = 2,
    kTrafficParking = 3,
    kTrafficAreas = 4,
};
inline constexpr int kTrafficSectionCount = 5;
inline constexpr std::size_t kTrafficTextBytes = 32;

// Flag bits of a traffic point's halves.
inline constexpr std::uint16_t kTrafficOffsetMask = 0x3FF;  // both halves: the offset
inline constexpr std::uint16_t kTrafficRunEnd = 0x4000;     // x: the last point of a run
inline constexpr std::uint16_t kTrafficMark = 0x8000;       // x: congestion head / mark point

// One point of a run: its two halves as the block holds them.
struct TrafficPoint {
    std::uint16_t x;
    std::uint16_t y;
};

// A group's base: longitude and latitude in 1/2048 arc-second from 0 degrees east and north.
struct TrafficBase {
    std::uint32_t lon;
    std::uint32_t lat;
};

// The records of a regulation, obstacle, parking place and area as the hit lists keep them:
// every part the block holds, absent parts zero, texts NUL-padded as in the block.
struct TrafficHitRegulation {
    std::uint32_t head;
    std::uint32_t from;
    std::uint32_t to;
    std::uint32_t t;
    char text1[32];
    char text2[32];
    char firstText[32];
    std::uint32_t firstCode;
    char lastText[32];
    std::uint32_t lastCode;
};
static_assert(sizeof(TrafficHitRegulation) == 152);
static_assert(offsetof(TrafficHitRegulation, firstCode) == 112);
static_assert(offsetof(TrafficHitRegulation, lastCode) == 148);

struct TrafficHitObstacle {
    std::uint32_t head;
    std::uint32_t w1;
    std::uint32_t w2;
    char text1[32];
    char text2[32];
    char text3[32];
    char text4[32];
    std::uint32_t time;
    std::uint32_t wordE;
    char textE[32];
    std::uint32_t wordF;
    std::uint32_t wordG;
};
static_assert(sizeof(TrafficHitObstacle) == 188);
static_assert(offsetof(TrafficHitObstacle, time) == 140);
static_assert(offsetof(TrafficHitObstacle, wordF) == 180);

struct TrafficHitParking {
    std::uint32_t p;
    char name[32];
    std::uint32_t wordP;
    std::uint32_t wordQ;
};
static_assert(sizeof(TrafficHitParking) == 44);

struct TrafficHitArea {
    std::uint32_t p;
    char name[32];
    std::uint32_t wordR;
};
static_assert(sizeof(TrafficHitArea) == 40);

// Head bits of regulations and obstacles.
inline constexpr std::uint32_t kTrafficHeadValues = 1u << 16;   // regulation: C and D follow
inline constexpr std::uint32_t kTrafficHeadPeriod = 1u << 17;   // regulation: from and to
inline constexpr std::uint32_t kTrafficHeadTexts = 1u << 18;    // regulation: the text part
inline constexpr std::uint32_t kTrafficHeadTime = 1u << 16;     // obstacle: the time word
inline constexpr std::uint32_t kTrafficHeadWordE = 1u << 17;    // obstacle: word E
inline constexpr std::uint32_t kTrafficHeadWordF = 1u << 18;    // obstacle: word F
inline constexpr std::uint32_t kTrafficHeadWordG = 1u << 19;    // obstacle: word G
// Bits of the y half of a parking or area record.
inline constexpr std::uint16_t kTrafficHasName = 0x8000;
inline constexpr std::uint16_t kTrafficHasWord1 = 0x4000;
inline constexpr std::uint16_t kTrafficHasWord2 = 0x2000;

// The kinds, values and road kind of a regulation or obstacle head.
inline std::uint32_t TrafficKindA(std::uint32_t head) { return head >> 28; }
inline std::uint32_t TrafficKindB(std::uint32_t head) { return (head >> 24) & 15; }
inline std::uint32_t TrafficRoadKind(std::uint32_t head) { return (head >> 20) & 7; }

// A congestion group: its base and its points.
struct TrafficCongestionGroup {
    TrafficBase base;
    const std::uint8_t* points;  // count points of 4 bytes in the block
    std::uint32_t count;
};

// A regulation or obstacle: the record, its C and D values (255 when absent), its group's base
// and its points.
template <class Record>
struct TrafficLineItem {
    Record record;
    std::uint32_t valueC;
    std::uint32_t valueD;
    TrafficBase base;
    const std::uint8_t* points;
    std::uint32_t count;
};
using TrafficRegulationItem = TrafficLineItem<TrafficHitRegulation>;
using TrafficObstacleItem = TrafficLineItem<TrafficHitObstacle>;

// A parking place or area: the record and its one point.
template <class Record>
struct TrafficPlaceItem {
    Record record;
    TrafficBase base;
    TrafficPoint point;
};
using TrafficParkingItem = TrafficPlaceItem<TrafficHitParking>;
using TrafficAreaItem = TrafficPlaceItem<TrafficHitArea>;

// A callable taken by reference for the readers: called once per item.
template <class Item>
class TrafficVisit {
public:
    template <class F>
    TrafficVisit(F& f) : ctx_(&f), fn_([](void* c, const Item& item) { (*static_cast<F*>(c))(item); }) {}
    void operator()(const Item& item) const { fn_(ctx_, item); }

private:
    void* ctx_;
    void (*fn_)(void*, const Item&);
};

// The sections of one block. Each reader first checks the whole section and then calls `visit`
// with every item, in block order: 1; 0 without a call when the section is absent (offset 0),
// -1 without a call when it is damaged (a read would pass the block's end).
class TrafficBlockReader {
public:
    TrafficBlockReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // 1 when the section's offset is not 0.
    int Present(int section) const;
    int Congestion(TrafficVisit<TrafficCongestionGroup> visit) const;
    int Regulations(TrafficVisit<TrafficRegulationItem> visit) const;
    int Obstacles(TrafficVisit<TrafficObstacleItem> visit) const;
    int Parking(TrafficVisit<TrafficParkingItem> visit) const;
    int Areas(TrafficVisit<TrafficAreaItem> visit) const;

private:
    template <class Item, class ReadItem>
    int Walk(int section, const TrafficVisit<Item>* visit, ReadItem read) const;

    const std::uint8_t* data_;
    std::size_t size_;
};

// Point `i` of a run of points in the block.
TrafficPoint TrafficPointAt(const std::uint8_t* points, std::uint32_t i);

// The position of a point of a group: the base in whole seconds, its fraction of a second as
// milliseconds, plus the point's offsets in steps of 64 units.
AbsolutePoint TrafficPointToAbs(const TrafficBase& base, const TrafficPoint& point);
// The same in two steps, for many points of one base: the base's position, then a point's.
AbsolutePoint TrafficBaseToAbs(const TrafficBase& base);
AbsolutePoint TrafficPointFromBase(const AbsolutePoint& base, const TrafficPoint& point);

// Which table shows a regulation or obstacle: kind A with value C (table A) or kind B with value
// D (table B).
struct TrafficChoice {
    std::uint32_t kind;
    std::uint32_t value;
    int tableB;  // 0 table A, 1 table B
};
// 1 and the choice, or 0 when the item shows nothing.
int TrafficRegulationChoice(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                            TrafficChoice* out);

inline constexpr int kTrafficSymbolCount = 88;
inline constexpr int kParkingSymbolCount = 5;
inline constexpr int kAreaSymbolCount = 2;

// The traffic symbol number (0..87) of a choice on a road kind, or -1 for none.
int TrafficSymbolNumber(const TrafficChoice& choice, std::uint32_t roadKind);
// The symbol record of a choice on a road kind, or null for none.
const SymbolRecord* TrafficSymbolFor(const TrafficChoice& choice, std::uint32_t roadKind);
// The symbol record of traffic symbol n (0..87), or null.
const SymbolRecord* TrafficSymbolRecord(int n);
// The parking symbol of a parking kind (0..7), or null for kinds 4, 5 and 6.
const SymbolRecord* TrafficParkingSymbol(std::uint32_t kind);
// The area symbol number for a name (up to 32 bytes, ending at its first NUL): 0 when it ends in
// "ＳＡ" or "SA", read character by character in CP932, else 1.
int TrafficAreaSymbolNumber(const char* name, std::size_t size);
const SymbolRecord* TrafficAreaSymbol(int n);
