// The figure file reader: a refused file yields no figure, an accepted one holds only figures
// whose values their properties accept, and writing them again gives an archive that reads back.
#include <cstddef>
#include <cstdint>
#include <span>

#include "qmfigv20/figfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qmfig::FigList figs;
    if (!qmfig::ReadFigureArchive(std::span(data, size), &figs)) {
        if (!figs.empty()) __builtin_trap();
        return 0;
    }
    for (const auto& f : figs) {
        if (f->Kind() < qmfig::FK_RECTANGLE || f->Kind() > qmfig::FK_POLYLINEARROW) __builtin_trap();
        if (f->GetTag().size() > 255 || f->GetDetail().size() > 255) __builtin_trap();
    }
    std::vector<std::uint8_t> again;
    if (!qmfig::WriteFigureArchive(figs, &again)) __builtin_trap();
    qmfig::FigList back;
    if (!qmfig::ReadFigureArchive(again, &back) || back.size() != figs.size()) __builtin_trap();
    return 0;
}
