// The figure files: the object archive of a figure list that SaveFigureFile writes and
// LoadFigureFile reads, and the fixed-layout files of the older product line that
// LoadVkitFigureFile imports. The readers take untrusted bytes and never throw.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/com.h"
#include "qmfigv20/figures.h"

namespace qmfig {

using FigList = std::vector<plat::ComPtr<C_Fig>>;

// The schema this version writes with every class.
inline constexpr std::uint16_t kFigSchema = 200;
// The first schema whose records hold PenStyle, CommentLineVisible and the polyline's two fields.
inline constexpr std::uint16_t kFigSchemaFull = 170;

// The archive of the figures in list order; false when a figure's texts do not convert.
bool WriteFigureArchive(const FigList& figures, std::vector<std::uint8_t>* out);
// The figures of an archive, new objects without owner; false (and *out empty) for a short
// file, a class this library does not have, an object reference or a value its property refuses.
bool ReadFigureArchive(std::span<const std::uint8_t> data, FigList* out);

// The figures of a legacy figure file in file order, filled and placed (UpdatePosition). The
// import stops at the first record that does not lie whole in the file, has an unknown kind or
// holds a value that its property refuses; the records before it are kept.
FigList ReadLegacyFigures(std::span<const std::uint8_t> data);

}  // namespace qmfig
