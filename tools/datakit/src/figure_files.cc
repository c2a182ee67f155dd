// Figure files (the object archive of the figure list) and legacy figure files, written field by
// field from the format's description.
#include "datakit/figure_files.h"

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string_view>

namespace datakit {

namespace {

// Archive tags: a new class record, the class bit of a reference, and the escape to the wide
// (32-bit) form of a reference whose number does not fit beside the class bit.
constexpr std::uint32_t kNewClassTag = 0xFFFF;
constexpr std::uint32_t kClassTag = 0x8000;
constexpr std::uint32_t kWideTag = 0x7FFF;
constexpr std::uint32_t kWideClassTag = 0x80000000u;
// The figure count and the text length escape to a longer field from these values up.
constexpr std::uint32_t kCountEscape = 0xFFFF;
constexpr std::size_t kShortTextLimit = 0xFF;
constexpr std::size_t kTextLimit = 0xFFFF;

[[noreturn]] void fail(const std::string& what) { throw std::invalid_argument("figure file: " + what); }

// What a class writes after the common part: whether a point list follows, and how many
// values then follow at a given schema.
struct ClassShape {
    std::string_view name;
    bool points;
    std::size_t tail;
    std::size_t oldTail;  // below the schema with style
};

constexpr ClassShape kShapes[] = {
    {"C_FigRect", false, 4, 4},          {"C_FigCircle", false, 2, 2},
    {"C_FigPolyline", true, 2, 0},       {"C_FigPolygon", true, 0, 0},
    {"C_FigString", false, 0, 0},        {"C_FigPoint", false, 2, 2},
    {"C_FigPolylineArea", true, 1, 1},   {"C_FigPolylineArrow", true, 5, 5},
};

void checkShape(const FigureFileRecord& r) {
    for (const ClassShape& c : kShapes) {
        if (c.name != r.className) continue;
        if (r.withPoints != c.points)
            fail(r.className + (c.points ? " needs its point list" : " has no point list"));
        const std::size_t want = r.schema >= kFigureSchemaWithStyle ? c.tail : c.oldTail;
        if (r.tail.size() != want)
            fail(r.className + " at schema " + std::to_string(r.schema) + " takes " + std::to_string(want) +
                 " values after the common part, not " + std::to_string(r.tail.size()));
        return;
    }
}

// The string encoding of the archive: the length in one byte below 255, else 0xFF and a u16.
void text(ByteWriter& w, const std::string& s) {
    if (s.size() >= kTextLimit) fail("text of " + std::to_string(s.size()) + " bytes is too long");
    if (s.size() < kShortTextLimit) {
        w.u8(static_cast<std::uint32_t>(s.size()));
    } else {
        w.u8(kShortTextLimit);
        w.u16le(static_cast<std::uint32_t>(s.size()));
    }
    w.raw(s);
}

void count(ByteWriter& w, std::uint32_t n) {
    if (n < kCountEscape) {
        w.u16le(n);
    } else {
        w.u16le(kCountEscape);
        w.u32le(n);
    }
}

void classReference(ByteWriter& w, std::uint32_t number) {
    if (number < kWideTag) {
        w.u16le(kClassTag | number);
    } else {
        w.u16le(kWideTag);
        w.u32le(kWideClassTag | number);
    }
}

void newClass(ByteWriter& w, const FigureFileRecord& r) {
    if (r.className.empty() || r.className.size() > 0xFFFF) fail("class name of bad length");
    w.u16le(kNewClassTag);
    w.u16le(r.schema);
    w.u16le(static_cast<std::uint32_t>(r.className.size()));
    w.raw(r.className);
}

void fields(ByteWriter& w, const FigureFileRecord& r) {
    text(w, r.tag);
    w.i32le(r.figureType);
    w.i32le(r.x).i32le(r.y);
    w.i32le(r.figureVisible);
    text(w, r.detail);
    w.i32le(r.detailVisible);
    w.i32le(r.xDetailOffset).i32le(r.yDetailOffset);
    w.i32le(r.showScale);
    w.i32le(r.selectFlag);
    w.i32le(r.penColor).i32le(r.penWidth);
    w.i32le(r.brushColor).i32le(r.brushHatch);
    if (r.schema >= kFigureSchemaWithStyle) w.i32le(r.penStyle).i32le(r.commentLineVisible);
    if (r.withPoints) {
        if (r.points.size() > 0x7FFFFFFF) fail("too many points");
        w.i32le(static_cast<std::int32_t>(r.points.size()));
        for (const auto& [x, y] : r.points) w.i32le(x).i32le(y);
    } else if (!r.points.empty()) {
        fail("points given to a record written without its point list");
    }
    for (std::int32_t v : r.tail) w.i32le(v);
}

// Legacy figure files: the record count's place and the base part's size and label field.
constexpr std::size_t kLegacySignatureSize = 44;
constexpr std::size_t kLegacyTextField = 256;

void legacyText(ByteWriter& w, const std::string& s, const char* what) {
    if (s.size() >= kLegacyTextField)
        throw std::length_error(std::string("legacy figure file: ") + what + " above 255 bytes");
    w.fixed(s, kLegacyTextField);
}

void legacyRecord(ByteWriter& w, const LegacyFigureRecord& r) {
    const bool known = r.kind >= 1 && r.kind <= 5;
    const bool pointList = r.kind == 3 || r.kind == 4;
    if (known && r.values.size() != (r.kind == 1 ? 8u : r.kind == 2 ? 2u : 0u))
        fail("legacy kind " + std::to_string(r.kind) + " given " + std::to_string(r.values.size()) +
             " tail values");
    if (!pointList && !r.points.empty()) fail("points given to a legacy record without a point list");
    if (r.kind != 5 && !r.second.empty()) fail("second text given to a legacy record that is not a text");
    w.i32le(r.kind);
    w.i32le(r.showScale);
    w.i32le(r.visible);
    w.i32le(r.x).i32le(r.y);
    legacyText(w, r.label, "label");
    w.i32le(r.xDetailOffset).i32le(r.yDetailOffset);
    w.i32le(r.penColor).i32le(r.penWidth);
    w.i32le(r.brushColor);
    w.zeros(4);
    if (pointList) {
        if (r.points.size() > 0x7FFFFFFF) fail("too many points");
        w.i32le(static_cast<std::int32_t>(r.points.size()));
        for (const auto& [x, y] : r.points) w.i32le(x).i32le(y);
    } else if (r.kind == 5) {
        legacyText(w, r.second, "second text");
    } else {
        for (std::int32_t v : r.values) w.i32le(v);
    }
}

}  // namespace

Bytes FigureFile(const std::vector<FigureFileRecord>& records) {
    if (records.size() > 0xFFFFFFFFu) fail("too many records");
    return FigureFile(static_cast<std::uint32_t>(records.size()), records);
}

Bytes FigureFile(std::uint32_t n, const std::vector<FigureFileRecord>& records) {
    ByteWriter w;
    count(w, n);
    struct Named {
        std::uint32_t number;
        std::uint16_t schema;
    };
    std::map<std::string, Named> classes;
    std::uint32_t next = 1;
    for (const FigureFileRecord& r : records) {
        checkShape(r);
        auto it = classes.find(r.className);
        if (it == classes.end()) {
            newClass(w, r);
            classes.emplace(r.className, Named{next++, r.schema});
        } else {
            if (it->second.schema != r.schema)
                fail(r.className + " first written at schema " + std::to_string(it->second.schema) +
                     " cannot be written again at schema " + std::to_string(r.schema));
            classReference(w, it->second.number);
        }
        ++next;  // the figure's own number
        fields(w, r);
    }
    return w.take();
}

Bytes LegacyFigureFile(std::int32_t n, const std::vector<LegacyFigureRecord>& records,
                       const std::string& signature) {
    ByteWriter w;
    if (signature.size() > kLegacySignatureSize) throw std::length_error("legacy figure file: signature above 44 bytes");
    w.fixed(signature, kLegacySignatureSize);
    w.i32le(n);
    for (const LegacyFigureRecord& r : records) legacyRecord(w, r);
    return w.take();
}

}  // namespace datakit
