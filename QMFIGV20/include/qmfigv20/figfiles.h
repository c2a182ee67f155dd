// The figure files: the object archive of a figure list that SaveFigureFile writes and
// LoadFigureFile reads, and the fixed-layout files of the older product line that
// LoadVkitFigureFile imports. The readers take untrusted bytes and throw nothing but memory
// exhaustion.
#pragma once

#include <cstdint>
#include <functional>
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

// The figures of a legacy figure file in file order, filled and placed (UpdatePosition), each
// handed to `each` as soon as it is read. A field whose property refuses its value keeps the
// initial value; a record whose coordinates are no positions is skipped; the import stops at the
// first record that does not lie whole in the file or has an unknown kind, the records before it
// kept. Memory exhaustion leaves as std::bad_alloc.
void ReadLegacyFigures(std::span<const std::uint8_t> data, const std::function<void(C_Fig&)>& each);
FigList ReadLegacyFigures(std::span<const std::uint8_t> data);

}  // namespace qmfig
