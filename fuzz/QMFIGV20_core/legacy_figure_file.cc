// The legacy figure file import: any bytes give figures of the five kinds it knows, each with
// values its properties accept, never more than the file holds records for.
#include <cstddef>
#include <cstdint>
#include <span>

#include "qmfigv20/figfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qmfig::FigList figs = qmfig::ReadLegacyFigures(std::span(data, size));
    // The shortest record is 304 bytes, after a 48-byte header.
    if (!figs.empty() && (size < 48 || figs.size() > (size - 48) / 304)) __builtin_trap();
    for (const auto& f : figs) {
        if (f->Kind() < qmfig::FK_RECTANGLE || f->Kind() > qmfig::FK_STRING) __builtin_trap();
        if (f->GetDetail().size() > 255 || f->GetPenWidth() < 0 || f->GetPenWidth() > 300) __builtin_trap();
    }
    return 0;
}
