// The map engine's figure record of a figure data block: the conversion that the map view's
// figure members make before they hand a figure to the engine.
#pragma once

#include <cstdint>
#include <vector>

#include "geodata/coords.h"
#include "ovmapctrl/figure.h"
#include "platform/gdi_objects.h"
#include "qmv20/figdata.h"

namespace qmv20 {

// A record ready for OVFigAdd<Kind> / OVFigSet<Kind>: the record, the font of a String behind
// it and the copy of the points it points at. It points into itself, so it is neither copied
// nor moved.
struct FigRecordCopy {
    FigRecordCopy() = default;
    FigRecordCopy(const FigRecordCopy&) = delete;
    FigRecordCopy& operator=(const FigRecordCopy&) = delete;

    FigRecord record{};
    plat::LogFont font{};
    std::vector<BearingPoint> points;
};

// A colour of a block as the engine takes it: -1 (no colour) stays -1; with bit 24 set, palette
// entry (value & 0xFFFFFF) of the map as 0x00BBGGRR; any other value unchanged.
std::int32_t FigColorToColorRef(std::int32_t mapId, std::int32_t colour);

// Fills `out` from the block of figure type `type` (1 to 8) for figure `figId`. False, with
// nothing read past the block's header, when the type is not one of them or the point count is
// not one the type can take (negative, above kFigDataMaxPoints, no points where the kind needs
// one, a rectangle without exactly 4 corners, or a count without a point list). Throws
// std::bad_alloc when the copy of the points cannot be made.
bool FigDataToRecord(const FigDataBlock& block, std::int32_t type, std::int32_t figId,
                     std::int32_t mapId, std::size_t pictureCount, FigRecordCopy* out);

}  // namespace qmv20
