// The search-area grid of a section end: reading the area index blocks into the 16 x 16 grid,
// the own parcel, the neighbour and ring marks, and the part steppers.
#include "search/area_grid.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/bytes.h"
#include "request/rte_error.h"
#include "search/mesh_slots.h"
#include "search/section_data.h"

namespace rte {

namespace {

// Lays the area indexes of up to four primary meshes into one 16 x 16 grid per side, with the
// section end near the middle, and ranks the parcels around it by marks. RteBuildAreaGrid settles
// the own parcel, copies descriptors and records into the cells, then uses the four steppers to
// reach the parcels beside the own one and draws rings around it. The two grids are shared state:
// the steppers read a side's grid, so it must be filled first, and area_plan.cc adds its selection
// bit to the same flags.
RteAreaGrid g_grids[2];

constexpr std::uint32_t kPrimaryMask = 0xFF80FF80;
constexpr std::uint32_t kSecondaryMask = 0xFFF0FFF0;
constexpr std::uint32_t kNoKey = 0xFFFFFFFF;
// Descriptors of 4 bytes come in rows of 12. Eight rows take 12 x 8 x 4 = 384 bytes, which puts
// the record count at 2 + 384 = 386.
constexpr std::size_t kDescriptorStart = 2;   // in the index area
constexpr std::size_t kRecordCountAt = 386;
constexpr std::size_t kRecordsAt = 388;
constexpr std::size_t kRecordBytes = 14;

std::uint16_t XDigit(std::uint32_t key) { return (key >> 20) & 7; }
std::uint16_t YDigit(std::uint32_t key) { return (key >> 4) & 7; }
std::uint16_t XThird(std::uint32_t key) { return (key >> 16) & 0xF; }
std::uint16_t YThird(std::uint32_t key) { return key & 0xF; }

struct AreaDescriptor {
    std::uint8_t type = 0;
    std::uint8_t division = 0;
    std::uint16_t firstParcel = 0;
};

struct AreaRecord {
    std::uint16_t parcel = 0, valueA = 0, pattern = 0, size = 0;
};

// An area index block, checked against its size before any use.
class AreaIndex {
public:
    // The word at byte 16 counts in two-byte units: 50 puts the area at byte 100. The result
    // points into the block and copies nothing, so it may be used no longer than that data stays
    // in place.
    static std::optional<AreaIndex> Read(std::uint32_t key) {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        if (RteReadBlockSized(kAreaIndexKindForGrid, key, &data, &size) != 0 || data == nullptr)
            return std::nullopt;
        plat::ByteReader r(data, size);
        std::uint16_t offset = 0, count = 0;
        r.seek(16);
        r.u16le(offset);
        const std::size_t area = 2u * offset;
        r.seek(area + kRecordCountAt);
        r.u16le(count);
        // ok() has to be tested first: once the count word is known to be read, size reaches at
        // least area + 388 and the unsigned subtraction can't wrap. The division then shows that
        // count records fit, which lets Descriptor and Record read without checks of their own.
        if (!r.ok() || (size - area - kRecordsAt) / kRecordBytes < count) return std::nullopt;
        AreaIndex a;
        a.data_ = data + area;
        a.count_ = count;
        return a;
    }
    AreaDescriptor Descriptor(std::uint16_t xDigit, std::uint16_t yDigit) const {
        const std::uint8_t* d = data_ + kDescriptorStart + 4u * (xDigit + 12u * yDigit);
        return {d[0], d[1], RteWord(d + 2)};
    }
    std::uint16_t Count() const { return count_; }
    AreaRecord Record(std::uint16_t i) const {
        const std::uint8_t* d = data_ + kRecordsAt + kRecordBytes * i;
        return {RteWord(d), RteWord(d + 2), RteWord(d + 4), RteWord(d + 12)};
    }

private:
    static constexpr std::uint16_t kAreaIndexKindForGrid = 0x3103;
    const std::uint8_t* data_ = nullptr;
    std::uint16_t count_ = 0;
};

// Quadrant of the grid: its column base and its southern row.
struct QuadrantPlace {
    std::uint16_t colBase, southRow;
};
// Quadrant 1 is north-east, 2 north-west, 3 south-east, 4 south-west. southRow takes secondary
// index 0, because rows count southward and the index northward: index 3 in quadrant 1 lands in
// row 7 - 3 = 4.
QuadrantPlace PlaceOf(std::uint16_t q) {
    switch (q) {
    case 1: return {8, 7};
    case 2: return {0, 7};
    case 3: return {8, 15};
    default: return {0, 15};
    }
}

// The quadrants the four keys go to, by the start quadrant.
constexpr std::uint16_t kKeyQuadrants[4][4] = {{1, 2, 3, 4}, {2, 1, 4, 3}, {3, 4, 1, 2}, {4, 3, 2, 1}};

bool Inside(int row, int col) { return row >= 0 && row < kAreaGridSize && col >= 0 && col < kAreaGridSize; }

// Whole-number division: three columns give 853 each, and position 2559 would fall into a fourth.
// The steppers cap the result for that reason.
std::uint16_t PartWidth(const RteAreaCell& c) { return kAreaCellSpan / RteAreaCellColumns(c); }
std::uint16_t PartHeight(const RteAreaCell& c) { return kAreaCellSpan / RteAreaCellRows(c); }

// Replaces the mark, so the last call for a part wins. A part that isn't stored, as in an empty
// cell, is dropped.
void Mark(RteAreaGrid& g, std::uint16_t row, std::uint16_t col, std::uint16_t part, std::uint16_t flag) {
    RteAreaCell& c = g.cells[row][col];
    if (part < RteAreaCellPartCount(c)) c.flags[part] = flag;
}

// Marks rank by number, so a ring never lowers a stronger one: 0x08 stays when the inner ring
// brings 0x04. Places outside the grid are passed over.
void Raise(RteAreaGrid& g, int row, int col, std::uint16_t flag) {
    if (!Inside(row, col)) return;
    RteAreaCell& c = g.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    for (std::uint16_t k = 0; k < RteAreaCellPartCount(c); ++k)
        if (c.flags[k] < flag) c.flags[k] = flag;
}

int StepOut() {
    RteSetError(kErrAreaStepOut);
    return -1;
}

}  // namespace

RteAreaGrid& RteAreaGridOf(std::uint16_t side) { return g_grids[side == 0 ? 0 : 1]; }

std::uint16_t RteAreaCellColumns(const RteAreaCell& cell) {
    if (cell.type != kAreaCellDivided) return 1;
    const std::uint16_t c = cell.division >> 4;
    return c == 0 ? 1 : c;
}

std::uint16_t RteAreaCellRows(const RteAreaCell& cell) {
    if (cell.type != kAreaCellDivided) return 1;
    const std::uint16_t r = cell.division & 0xF;
    return r == 0 ? 1 : r;
}

std::uint16_t RteAreaCellPartCount(const RteAreaCell& cell) {
    if (cell.type == 0) return 0;
    if (cell.type != kAreaCellDivided) return 1;
    // A zero in either half gives no stored part, although the column and row functions answer 1
    // for it. 0x33 gives 9 parts, of which four are stored, so a stepper can reach a part without
    // flags.
    const unsigned n = static_cast<unsigned>(cell.division >> 4) * (cell.division & 0xF);
    return static_cast<std::uint16_t>(n > kAreaCellParts ? kAreaCellParts : n);
}

// The stages build on each other: the own parcel's number, the cells with their records, the own
// cell, then the marks around it. The own pattern is handed out only at the end, so a failure
// leaves 0xFFFF.
int RteBuildAreaGrid(std::uint16_t side, std::uint16_t startQuadrant, const std::uint32_t keys[4],
                     const std::uint32_t candidateMeshes[16], const RteCandidate* candidates,
                     std::uint16_t* pattern) {
    RteAreaGrid& g = RteAreaGridOf(side);
    g = RteAreaGrid{};
    if (pattern) *pattern = kAreaNoPattern;
    if (startQuadrant < 1 || startQuadrant > 4 || keys == nullptr || candidates == nullptr) {
        RteSetError(kErrAreaIndexUnusable);
        return -1;
    }
    const RteCandidate& first = candidates[0];
    const std::uint32_t pointMesh = first.mesh;
    const std::uint16_t px = static_cast<std::uint16_t>(XThird(pointMesh) * 512 + first.footX);
    const std::uint16_t py = static_cast<std::uint16_t>(YThird(pointMesh) * 512 + first.footY);
    g.pointX = px;
    g.pointY = py;
    g.pointMesh = pointMesh;

    // The own parcel: the first candidate's, else the one of the point's place in its area index.
    bool hasOwn = false;
    std::uint16_t own = 0;
    if (first.parcel != kCandidateEnd) {
        hasOwn = true;
        own = first.parcel;
    } else {
        // The digits of the point's mesh pick a descriptor only within its own primary mesh, so
        // keys[0] has to be that mesh.
        if ((keys[0] & kPrimaryMask) != (pointMesh & kPrimaryMask)) {
            RteSetError(kErrAreaIndexUnusable);
            return -1;
        }
        const auto index = AreaIndex::Read(keys[0]);
        if (!index) {
            RteSetError(kErrAreaIndexUnusable);
            return -1;
        }
        const AreaDescriptor d = index->Descriptor(XDigit(pointMesh), YDigit(pointMesh));
        if (d.type == kAreaCellDivided) {
            const std::uint16_t c = d.division >> 4, r = d.division & 0xF;
            if (c == 0 || r == 0) {
                RteSetError(kErrAreaIndexUnusable);
                return -1;
            }
            hasOwn = true;
            // Row-major part number added to the first parcel. In a 2 x 2 cell with parts of 1280,
            // the point 1636, 200 lies in column 1, row 0, hence firstParcel + 1.
            own = static_cast<std::uint16_t>(d.firstParcel + px / (kAreaCellSpan / c) +
                                             (py / (kAreaCellSpan / r)) * c);
        } else if (d.type != 0) {
            // A mesh of type 0 leaves hasOwn false, and the build then ends with
            // kErrAreaNoOwnParcel.
            hasOwn = true;
            own = d.firstParcel;
        }
    }

    bool ownFound = false, pointCellFound = false;
    std::uint16_t ownPattern = kAreaNoPattern, pointRow = 0, pointCol = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t key = keys[i];
        if (key == kNoKey) continue;
        // The own mesh goes to the side of the grid away from the corner the point is near. With
        // start quadrant 1 it lies north-east, and its west, south and south-west neighbours take
        // places 2, 3 and 4.
        const QuadrantPlace place = PlaceOf(kKeyQuadrants[startQuadrant - 1][i]);
        const std::uint32_t primary = key & kPrimaryMask;
        if (primary == (pointMesh & kPrimaryMask)) {
            pointCellFound = true;
            pointCol = static_cast<std::uint16_t>(XDigit(pointMesh) + place.colBase);
            pointRow = static_cast<std::uint16_t>(place.southRow - YDigit(pointMesh));
        }
        const auto index = AreaIndex::Read(key);
        // An unreadable index only leaves its 64 cells empty; the build fails later if the own
        // parcel was among them.
        if (!index) continue;
        for (std::uint16_t yd = 0; yd < 8; ++yd)
            for (std::uint16_t xd = 0; xd < 8; ++xd) {
                const std::uint16_t row = static_cast<std::uint16_t>(place.southRow - yd);
                const std::uint16_t col = static_cast<std::uint16_t>(place.colBase + xd);
                RteAreaCell& c = g.cells[row][col];
                const AreaDescriptor d = index->Descriptor(xd, yd);
                c.type = d.type;
                c.division = d.division;
                c.firstParcel = d.firstParcel;
                c.col = static_cast<std::uint8_t>(col);
                c.row = static_cast<std::uint8_t>(row);
                const std::uint32_t meshKey = primary + (static_cast<std::uint32_t>(xd) << 20) + (yd << 4u);
                bool candidateMesh = false;
                if (candidateMeshes)
                    for (int m = 0; m < 16; ++m)
                        if (candidateMeshes[m] != kNoKey &&
                            (candidateMeshes[m] & kSecondaryMask) == (meshKey & kSecondaryMask))
                            candidateMesh = true;
                // A part whose parcel has no record keeps value, size and mark at 0 here, and the
                // shrink search in area_plan.cc passes over size 0.
                for (std::uint16_t k = 0; k < RteAreaCellPartCount(c); ++k) {
                    const std::uint16_t parcel = static_cast<std::uint16_t>(c.firstParcel + k);
                    for (std::uint16_t n = 0; n < index->Count(); ++n) {
                        const AreaRecord rec = index->Record(n);
                        if (rec.parcel != parcel) continue;
                        c.valueA[k] = rec.valueA;
                        c.size[k] = rec.size;
                        // Tested before the candidate mesh because the own mark ranks higher. A
                        // shared parcel matches in several cells; ownRow and ownCol then hold the
                        // last of them until the point's cell replaces it below.
                        if (hasOwn && parcel == own) {
                            c.flags[k] = kAreaOwnParcel;
                            ownPattern = rec.pattern;
                            ownFound = true;
                            g.ownRow = row;
                            g.ownCol = col;
                            g.ownPart = k;
                        } else if (candidateMesh) {
                            c.flags[k] = kAreaCandidateMesh;
                        }
                    }
                }
            }
    }
    if (!ownFound || !pointCellFound) {
        RteSetError(kErrAreaNoOwnParcel);
        return -1;
    }

    // A parcel over several cells: the point's own cell stands for it.
    if (g.cells[g.ownRow][g.ownCol].type == kAreaCellShared) {
        g.ownRow = pointRow;
        g.ownCol = pointCol;
        g.ownPart = 0;
    }
    const RteAreaCell& ownCell = g.cells[g.ownRow][g.ownCol];
    const std::uint16_t c = RteAreaCellColumns(ownCell);
    const std::uint16_t w = PartWidth(ownCell), h = PartHeight(ownCell);
    // In a 2 x 2 cell, part 1 has its centre at 1920, 640. The point 1636, 200 lies west and south
    // of it, so the reference becomes 1920 - 320 = 1600 and 640 - 160 = 480.
    const std::uint16_t centreX = static_cast<std::uint16_t>((g.ownPart % c) * w + w / 2);
    const std::uint16_t centreY = static_cast<std::uint16_t>((g.ownPart / c) * h + h / 2);
    // The centre moved a quarter part toward the point decides the sides.
    const bool west = px < centreX;
    const bool south = py < centreY;
    // A step into another cell picks the part by this position. From an undivided cell the centre
    // 1280 would fall on the border between two columns, whereas 640 or 1920 falls inside the one
    // on the point's side.
    const std::uint16_t refX = static_cast<std::uint16_t>(west ? centreX - w / 4 : centreX + w / 4);
    const std::uint16_t refY = static_cast<std::uint16_t>(south ? centreY - h / 4 : centreY + h / 4);

    {
        std::uint16_t row = g.ownRow, col = g.ownCol, part = g.ownPart, pos = refX;
        const int r = west ? RteAreaStepWest(side, refY, &row, &col, &part, &pos)
                           : RteAreaStepEast(side, refY, &row, &col, &part, &pos);
        if (r != 0) return -1;
        Mark(g, row, col, part, kAreaNeighbour);
    }
    {
        std::uint16_t row = g.ownRow, col = g.ownCol, part = g.ownPart, pos = refY;
        const int r = south ? RteAreaStepSouth(side, refX, &row, &col, &part, &pos)
                            : RteAreaStepNorth(side, refX, &row, &col, &part, &pos);
        if (r != 0) return -1;
        Mark(g, row, col, part, kAreaNeighbour);
    }
    std::uint16_t quadrant = south ? (west ? 2 : 3) : (west ? 4 : 5);
    {
        std::uint16_t row = g.ownRow, col = g.ownCol, part = g.ownPart;
        std::uint16_t x = refX, y = refY;
        int r = 0;
        // Southern corners go sideways first, northern ones go north first. The first step
        // rewrites its coordinate to the new part's start, and the second step chooses its part by
        // that value, so swapping them can end elsewhere when cells are divided differently.
        switch (quadrant) {
        case 2:
            r = RteAreaStepWest(side, y, &row, &col, &part, &x);
            if (r == 0) r = RteAreaStepSouth(side, x, &row, &col, &part, &y);
            break;
        case 3:
            r = RteAreaStepEast(side, y, &row, &col, &part, &x);
            if (r == 0) r = RteAreaStepSouth(side, x, &row, &col, &part, &y);
            break;
        case 4:
            r = RteAreaStepNorth(side, x, &row, &col, &part, &y);
            if (r == 0) r = RteAreaStepWest(side, y, &row, &col, &part, &x);
            break;
        default:
            r = RteAreaStepNorth(side, x, &row, &col, &part, &y);
            if (r == 0) r = RteAreaStepEast(side, y, &row, &col, &part, &x);
            break;
        }
        if (r != 0) return -1;
        Mark(g, row, col, part, kAreaDiagonal);
    }
    // The rings follow the own part of a divided cell.
    if (ownCell.type == kAreaCellDivided) quadrant = static_cast<std::uint16_t>(2 + (g.ownPart & 3));

    const int R = g.ownRow, C = g.ownCol;
    for (int row = R - 2; row <= R + 2; ++row)
        for (int col = C - 2; col <= C + 2; ++col) {
            if (std::abs(row - R) < 2 && std::abs(col - C) < 2) {
                Raise(g, row, col, kAreaInnerRing);
                continue;
            }
            // Seven of the 16 cells two steps away face the quadrant. For 2 they are the west
            // column from R - 1 to R + 2 and the south row from C - 2 to C + 1, sharing a corner.
            bool facing = false;
            switch (quadrant) {
            case 2: facing = (col == C - 2 && row > R - 2) || (row == R + 2 && col < C + 2); break;
            case 3: facing = (col == C + 2 && row > R - 2) || (row == R + 2 && col > C - 2); break;
            case 4: facing = (row == R - 2 && col < C + 2) || (col == C - 2 && row < R + 2); break;
            default: facing = (row == R - 2 && col > C - 2) || (col == C + 2 && row < R + 2); break;
            }
            if (facing) Raise(g, row, col, kAreaOuterRing);
        }

    if (pattern) *pattern = ownPattern;
    return 0;
}

// Stays in the cell while a part column remains, else enters the next cell at its western column.
// An empty cell counts as one part and can be crossed. A step off the grid leaves the caller's
// values unchanged.
int RteAreaStepEast(std::uint16_t side, std::uint16_t other, std::uint16_t* row, std::uint16_t* col,
                    std::uint16_t* part, std::uint16_t* position) {
    const RteAreaGrid& g = RteAreaGridOf(side);
    const RteAreaCell& here = g.cells[*row][*col];
    const std::uint16_t c = RteAreaCellColumns(here);
    if (*part % c + 1 < c) {
        ++*part;
        *position = static_cast<std::uint16_t>((*part % c) * PartWidth(here));
        return 0;
    }
    if (*col + 1 >= kAreaGridSize) return StepOut();
    ++*col;
    const RteAreaCell& next = g.cells[*row][*col];
    // With three part rows of 853, position 2559 divides to 3; the cap brings it back to row 2,
    // the last.
    const std::uint16_t subrow = static_cast<std::uint16_t>(
        std::min<unsigned>(other / PartHeight(next), RteAreaCellRows(next) - 1u));
    *part = static_cast<std::uint16_t>(subrow * RteAreaCellColumns(next));
    *position = 0;
    return 0;
}

// Enters the next cell at its eastern column: in a 2 x 2 cell at height 480 that is part 0 x 2 + 2
// - 1 = 1, with position 1280.
int RteAreaStepWest(std::uint16_t side, std::uint16_t other, std::uint16_t* row, std::uint16_t* col,
                    std::uint16_t* part, std::uint16_t* position) {
    const RteAreaGrid& g = RteAreaGridOf(side);
    const RteAreaCell& here = g.cells[*row][*col];
    const std::uint16_t c = RteAreaCellColumns(here);
    if (*part % c > 0) {
        --*part;
        *position = static_cast<std::uint16_t>((*part % c) * PartWidth(here));
        return 0;
    }
    if (*col == 0) return StepOut();
    --*col;
    const RteAreaCell& next = g.cells[*row][*col];
    const std::uint16_t nc = RteAreaCellColumns(next);
    const std::uint16_t subrow = static_cast<std::uint16_t>(
        std::min<unsigned>(other / PartHeight(next), RteAreaCellRows(next) - 1u));
    *part = static_cast<std::uint16_t>(subrow * nc + nc - 1);
    *position = static_cast<std::uint16_t>((nc - 1) * PartWidth(next));
    return 0;
}

// Grid rows count southward but part rows northward, so going north lowers row yet raises the part
// by c. The next cell is entered at part row 0, which makes the part number the column alone.
int RteAreaStepNorth(std::uint16_t side, std::uint16_t other, std::uint16_t* row, std::uint16_t* col,
                     std::uint16_t* part, std::uint16_t* position) {
    const RteAreaGrid& g = RteAreaGridOf(side);
    const RteAreaCell& here = g.cells[*row][*col];
    const std::uint16_t c = RteAreaCellColumns(here);
    if (*part / c + 1 < RteAreaCellRows(here)) {
        *part = static_cast<std::uint16_t>(*part + c);
        *position = static_cast<std::uint16_t>((*part / c) * PartHeight(here));
        return 0;
    }
    if (*row == 0) return StepOut();
    --*row;
    const RteAreaCell& next = g.cells[*row][*col];
    *part = static_cast<std::uint16_t>(
        std::min<unsigned>(other / PartWidth(next), RteAreaCellColumns(next) - 1u));
    *position = 0;
    return 0;
}

// Enters the next cell at its northern part row. In a 2 x 2 cell with other at 1600, the column is
// 1, the part (2 - 1) x 2 + 1 = 3 and the position 1280.
int RteAreaStepSouth(std::uint16_t side, std::uint16_t other, std::uint16_t* row, std::uint16_t* col,
                     std::uint16_t* part, std::uint16_t* position) {
    const RteAreaGrid& g = RteAreaGridOf(side);
    const RteAreaCell& here = g.cells[*row][*col];
    const std::uint16_t c = RteAreaCellColumns(here);
    if (*part / c > 0) {
        *part = static_cast<std::uint16_t>(*part - c);
        *position = static_cast<std::uint16_t>((*part / c) * PartHeight(here));
        return 0;
    }
    if (*row + 1 >= kAreaGridSize) return StepOut();
    ++*row;
    const RteAreaCell& next = g.cells[*row][*col];
    const std::uint16_t nc = RteAreaCellColumns(next), nr = RteAreaCellRows(next);
    const std::uint16_t subcol = static_cast<std::uint16_t>(std::min<unsigned>(other / PartWidth(next), nc - 1u));
    *part = static_cast<std::uint16_t>((nr - 1) * nc + subcol);
    *position = static_cast<std::uint16_t>((nr - 1) * PartHeight(next));
    return 0;
}

}  // namespace rte
