// The view style table file reader: every version, damaged sizes, records and values.
#include "qmv20/qm_table.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The map's present styles: a fixed value per record, or a failed query for one kind.
    const qmv20::StyleQuery present = [data, size](qmv20::QMTableRecord& r) {
        if (size > 0 && (data[size - 1] & 1) && r.type == 3 && r.kind == 8) return false;
        r.colour = r.type == 1 || r.type == 4 ? 1 : 0;
        r.visible = 1;
        return true;
    };
    qmv20::QMTable t = qmv20::QMTableInitial();
    const qmv20::QMTable before = t;
    const qmv20::QMTableRead r = qmv20::ReadQMTable(std::span(data, size), present, &t);
    if (r != qmv20::QMTableRead::Ok) {
        if (!(t == before)) __builtin_trap();  // nothing written on a refusal
        return 0;
    }
    if (t.gaikuType != 0 && t.gaikuType != 2) __builtin_trap();
    for (const qmv20::QMTableRecord& rec : t.records) {
        // Records of other types are not styles and are not applied.
        if ((rec.type == 1 && (rec.colour < 1 || rec.colour > 252)) ||
            (rec.type >= 2 && rec.type <= 4 && rec.visible > 1))
            __builtin_trap();
    }
    if (qmv20::QMTableBytes(t).size() != qmv20::kQMTableFileBytes) __builtin_trap();
    return 0;
}
