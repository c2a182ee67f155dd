// Writers of figure files and legacy figure files.
#include "datakit/figure_files.h"

#include <map>

namespace datakit {

namespace {

void Text(ByteWriter& w, const std::string& s) {
    if (s.size() < 255) {
        w.u8(static_cast<std::uint32_t>(s.size()));
    } else {
        w.u8(0xFF).u16le(static_cast<std::uint32_t>(s.size()));
    }
    w.raw(s);
}

}  // namespace

Bytes FigureFile(const std::vector<FigureFileRecord>& records) {
    ByteWriter w;
    if (records.size() < 0xFFFF) {
        w.u16le(static_cast<std::uint32_t>(records.size()));
    } else {
        w.u16le(0xFFFF).u32le(static_cast<std::uint32_t>(records.size()));
    }
    std::map<std::string, std::uint32_t> classes;
    std::uint32_t number = 1;
    for (const FigureFileRecord& r : records) {
        const auto known = classes.find(r.className);
        if (known == classes.end()) {
            w.u16le(0xFFFF).u16le(r.schema).u16le(static_cast<std::uint32_t>(r.className.size())).raw(r.className);
            classes[r.className] = number++;
        } else if (known->second < 0x7FFF) {
            w.u16le(0x8000 | known->second);
        } else {
            w.u16le(0x7FFF).u32le(0x80000000u | known->second);
        }
        ++number;  // the figure's own number
        Text(w, r.tag);
        w.i32le(r.figureType).i32le(r.x).i32le(r.y).i32le(r.figureVisible);
        Text(w, r.detail);
        w.i32le(r.detailVisible).i32le(r.xDetailOffset).i32le(r.yDetailOffset).i32le(r.showScale);
        w.i32le(r.selectFlag).i32le(r.penColor).i32le(r.penWidth).i32le(r.brushColor).i32le(r.brushHatch);
        if (r.schema >= 170) w.i32le(r.penStyle).i32le(r.commentLineVisible);
        if (r.withPoints) {
            w.i32le(static_cast<std::int32_t>(r.points.size()));
            for (const auto& [px, py] : r.points) w.i32le(px).i32le(py);
        }
        for (std::int32_t v : r.tail) w.i32le(v);
    }
    return w.take();
}

Bytes LegacyFigureFile(std::int32_t count, const std::vector<LegacyFigureRecord>& records,
                       const std::string& signature) {
    ByteWriter w;
    w.fixed(signature, 44).i32le(count);
    for (const LegacyFigureRecord& r : records) {
        w.i32le(r.kind).i32le(r.showScale).i32le(r.visible).i32le(r.x).i32le(r.y);
        w.fixed(r.label, 256);
        w.i32le(r.xDetailOffset).i32le(r.yDetailOffset).i32le(r.penColor).i32le(r.penWidth).i32le(r.brushColor);
        w.i32le(0);  // not read
        for (std::int32_t v : r.values) w.i32le(v);
        if (r.kind == 3 || r.kind == 4) {
            w.i32le(static_cast<std::int32_t>(r.points.size()));
            for (const auto& [px, py] : r.points) w.i32le(px).i32le(py);
        }
        if (r.kind == 5) w.fixed(r.second, 256);
    }
    return w.take();
}

}  // namespace datakit
