// The figure file: an object archive of the figure list (a count, then each figure as a class
// reference and the fields its class stores). Positions travel as coordinate pairs of the
// extension library and come back as position texts.
#include <cstring>
#include <map>
#include <string>

#include "platform/bytes.h"
#include "qmfigv20/figfiles.h"

namespace qmfig {

using namespace plat;

namespace {

// Turns a figure list into a byte archive and back. Writer and Reader each number classes and
// figures from one counter, and the two counters must advance in step, because a later record
// names its class by that number. WriteFigure and ReadFigure hold the field order of a record and
// have to mirror each other, as nothing in the bytes marks where a field or a record ends. A file
// that cannot be read is given up by an exception, which ReadFigureArchive turns into false with
// an empty list.
constexpr std::uint16_t kNewClassTag = 0xFFFF;
// Marks a short class reference; the low 15 bits are the class's number, so class 1 is written as
// 0x8001.
constexpr std::uint16_t kClassTag = 0x8000;
// Announces a 32-bit reference. Class numbers from 0x7FFF up must take this form: 0x8000 | 0x7FFF
// would be 0xFFFF, the mark of a new class.
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000;
// The highest counter value at which the reader still takes a record. A new class there gets
// 0x7FFFFFFE and its figure 0x7FFFFFFF, so the numbers stay clear of the class bit of the long
// form.
constexpr std::uint32_t kMaxIndex = 0x7FFFFFFE;

struct ClassEntry {
    const char* name;
    std::int32_t kind;
    IUnknown* (*create)();
};

// The names go into the file as they stand, so changing one makes the archives that hold it
// unreadable. The order of the entries does not matter, since both lookups scan by value.
const ClassEntry kClasses[] = {
    {"C_FigRect", FK_RECTANGLE, &C_FigRect::CreateInstance},
    {"C_FigCircle", FK_CIRCLE, &C_FigCircle::CreateInstance},
    {"C_FigPolyline", FK_POLYLINE, &C_FigPolyline::CreateInstance},
    {"C_FigPolygon", FK_POLYGON, &C_FigPolygon::CreateInstance},
    {"C_FigString", FK_STRING, &C_FigString::CreateInstance},
    {"C_FigPoint", FK_POINT, &C_FigPoint::CreateInstance},
    {"C_FigPolylineArea", FK_POLYLINEAREA, &C_FigPolylineArea::CreateInstance},
    {"C_FigPolylineArrow", FK_POLYLINEARROW, &C_FigPolylineArrow::CreateInstance},
};

// Null for a kind without an entry, which makes WriteFigure fail before it writes a byte of that
// figure.
const ClassEntry* ClassOfKind(std::int32_t kind) {
    for (const ClassEntry& c : kClasses)
        if (c.kind == kind) return &c;
    return nullptr;
}

const ClassEntry* ClassOfName(std::string_view name) {
    for (const ClassEntry& c : kClasses)
        if (name == c.name) return &c;
    return nullptr;
}

// ---- Writing ----

class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : w_(out) {}

    // Up to 65534 the count takes two bytes. 0xFFFF is the mark of the long form, so 65535 itself
    // is written as FF FF FF FF 00 00.
    void Count(std::size_t n) {
        if (n < 0xFFFF) {
            w_.u16le(static_cast<std::uint16_t>(n));
        } else {
            w_.u16le(0xFFFF).u32le(static_cast<std::uint32_t>(n));
        }
    }

    // The class reference of the next figure; every new class and every figure takes a number.
    void ClassRef(const ClassEntry& c) {
        // Example: a first rectangle introduces class 1 and is itself figure 2; a second one is
        // written as 0x8001 and becomes figure 3; a circle after it introduces class 4 and is
        // figure 5.
        const auto it = classes_.find(c.name);
        if (it == classes_.end()) {
            const std::size_t len = std::strlen(c.name);
            w_.u16le(kNewClassTag).u16le(kFigSchema).u16le(static_cast<std::uint16_t>(len)).bytes(c.name, len);
            // The class takes its number before the figure does; Reader::ClassRef counts in the
            // same order.
            classes_[c.name] = next_++;
        } else if (it->second < kBigObjectTag) {
            w_.u16le(static_cast<std::uint16_t>(kClassTag | it->second));
        } else {
            w_.u16le(kBigObjectTag).u32le(kBigClassTag | it->second);
        }
        ++next_;  // the figure's own number
    }

    // A length byte, then the bytes without a terminator. From 255 on, the byte 0xFF is followed
    // by a 16-bit length, so a text of 300 bytes starts FF 2C 01.
    void Text(const std::string& s) {
        if (s.size() < 255) {
            w_.u8(static_cast<std::uint8_t>(s.size()));
        } else {
            w_.u8(0xFF).u16le(static_cast<std::uint16_t>(s.size()));
        }
        w_.bytes(s.data(), s.size());
    }
    void I32(std::int32_t v) { w_.i32le(v); }
    // False, with nothing written for this pair, when the texts are no valid position; the callers
    // then give up the whole archive.
    bool Pair(const BearingText& x, const BearingText& y) {
        AbsolutePoint a{};
        if (!FigBearingToAbs(x, y, &a)) return false;
        w_.i32le(a.x).i32le(a.y);
        return true;
    }
    bool Points(const std::vector<BearingPoint>& pts) {
        w_.i32le(static_cast<std::int32_t>(pts.size()));
        for (const BearingPoint& p : pts)
            if (!Pair(p.x, p.y)) return false;
        return true;
    }

private:
    ByteWriter w_;
    std::map<std::string, std::uint32_t> classes_;
    // Must start at the same value as the reader's counter, or later class references would
    // resolve to the wrong number.
    std::uint32_t next_ = 1;
};

// The sequence of calls is the record layout: a field added, dropped or moved here needs the same
// change in ReadFigure. Each record is written in full, so kFigSchema must not fall below
// kFigSchemaFull, or the reader would skip fields that are there.
bool WriteFigure(Writer& w, C_Fig& f) {
    const ClassEntry* c = ClassOfKind(f.Kind());
    if (!c) return false;
    w.ClassRef(*c);
    w.Text(f.GetTag());
    // Keeps its place in the record although ReadFigure drops the value and takes the kind from
    // the class.
    w.I32(f.GetFigureType());
    if (!w.Pair(f.Position().x, f.Position().y)) return false;
    w.I32(f.GetFigureVisible() ? 1 : 0);
    w.Text(f.GetDetail());
    w.I32(f.GetDetailVisible() ? 1 : 0);
    w.I32(f.GetxDetailOffset());
    w.I32(f.GetyDetailOffset());
    w.I32(f.GetShowScale());
    w.I32(f.GetSelectFlag() ? 1 : 0);
    w.I32(f.GetPenColor());
    w.I32(f.GetPenWidth());
    w.I32(f.GetBrushColor());
    w.I32(f.GetBrushHatch());
    w.I32(f.GetPenStyle());
    w.I32(f.GetCommentLineVisible() ? 1 : 0);
    switch (f.Kind()) {
    case FK_CIRCLE: {
        auto& g = static_cast<C_FigCircle&>(f);
        w.I32(g.GetRadius());
        w.I32(g.GetCenterVisible() ? 1 : 0);
        return true;
    }
    case FK_POINT: {
        auto& g = static_cast<C_FigPoint&>(f);
        w.I32(g.GetIconID());
        w.I32(g.GetIconColor());
        return true;
    }
    // Nothing follows the common fields: font and frame are not stored, so a text figure that is
    // read back has those it was created with.
    case FK_STRING:
        return true;
    case FK_POLYGON:
        return w.Points(static_cast<CSomePosGrp&>(f).Points());
    case FK_POLYLINE: {
        auto& g = static_cast<C_FigPolyline&>(f);
        if (!w.Points(g.Points())) return false;
        w.I32(g.GetCommentConnectPosition());
        w.I32(g.GetMouseHitcheckWidth());
        return true;
    }
    case FK_POLYLINEAREA: {
        auto& g = static_cast<C_FigPolylineArea&>(f);
        if (!w.Points(g.Points())) return false;
        w.I32(g.GetAreaWidth());
        return true;
    }
    case FK_POLYLINEARROW: {
        auto& g = static_cast<C_FigPolylineArrow&>(f);
        if (!w.Points(g.Points())) return false;
        // The unit type comes last here, after length and direction; ReadFigure assigns its five
        // values by this order.
        w.I32(g.GetArrowType());
        w.I32(g.GetArrowAngle());
        w.I32(g.GetArrowLength());
        w.I32(g.GetArrowDir());
        w.I32(g.GetArrowUnitType());
        return true;
    }
    case FK_RECTANGLE: {
        BearingPoint lo{}, hi{};
        static_cast<C_FigRect&>(f).GetCorners(&lo, &hi);
        // The corners are stored crosswise: the low x with the high y, then the high x with the
        // low y. ReadFigure sorts them back into low and high.
        return w.Pair(lo.x, hi.y) && w.Pair(hi.x, lo.y);
    }
    // A kind added to kClasses without a case above fails the write here instead of leaving a
    // record without its tail.
    default:
        return false;
    }
}

// ---- Reading ----

// A refused file; caught by ReadFigureArchive.
struct BadArchive {};

// Takes values off the data in the forms Writer produces. Running out of bytes throws BadArchive,
// so callers need no checks between fields.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : r_(data) {}

    std::uint16_t U16() {
        std::uint16_t v = 0;
        if (!r_.u16le(v)) throw BadArchive{};
        return v;
    }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        if (!r_.u32le(v)) throw BadArchive{};
        return v;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    bool Flag() { return I32() != 0; }
    std::string Text() {
        std::uint8_t n8 = 0;
        if (!r_.u8(n8)) throw BadArchive{};
        std::size_t n = n8;
        if (n8 == 0xFF) {
            n = U16();
            if (n == 0xFFFF) throw BadArchive{};  // the still longer forms are never written
        }
        // The length is held against the bytes left before allocating. With a length that is too
        // large, s stays empty and the bytes call below has to refuse the same length.
        std::string s(n <= r_.remaining() ? n : 0, '\0');
        if (!r_.bytes(s.data(), n)) throw BadArchive{};
        return s;
    }
    // A coordinate pair as position texts; refused when the texts are not valid positions.
    BearingPoint Pair() {
        // Braces evaluate their items from left to right, so x is read before y. As arguments of
        // an ordinary function call the two reads could happen in either order.
        const AbsolutePoint a{I32(), I32()};
        BearingPoint p{};
        FigAbsToBearing(a, &p);
        AbsolutePoint back{};
        // The result in back is not used; converting the texts again is the test that they are
        // positions the other code can work with.
        if (!FigBearingToAbs(p.x, p.y, &back)) throw BadArchive{};
        return p;
    }
    std::vector<BearingPoint> Points() {
        const std::int32_t n = I32();
        // Each point takes 8 bytes: a count the file cannot hold is refused before allocating.
        if (n < 0 || static_cast<std::size_t>(n) > r_.remaining() / 8) throw BadArchive{};
        std::vector<BearingPoint> pts;
        pts.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) pts.push_back(Pair());
        return pts;
    }

    std::size_t Count() {
        std::size_t n = U16();
        if (n == 0xFFFF) n = U32();
        return n;
    }

    // The class of the next record and the schema it was written with.
    const ClassEntry& ClassRef(std::uint16_t* schema) {
        const std::uint16_t tag = U16();
        std::uint32_t index = 0;
        // Tested before the class bit, because 0xFFFF has that bit set too and would pass for a
        // reference to class 0x7FFF.
        if (tag == kNewClassTag) {
            *schema = U16();
            const std::uint16_t len = U16();
            std::string name(len <= r_.remaining() ? len : 0, '\0');
            if (!r_.bytes(name.data(), len)) throw BadArchive{};
            const ClassEntry* c = ClassOfName(name);
            // An unknown class ends the reading: a record carries no length, so there is no way to
            // step over it to the next one.
            if (!c || next_ > kMaxIndex) throw BadArchive{};
            // The schema is kept with the class, since later references to it carry just the
            // number. One number goes to the class and the next to the figure, as in
            // Writer::ClassRef.
            classes_.push_back({next_++, c, *schema});
            ++next_;
            return *c;
        }
        if (tag == kBigObjectTag) {
            const std::uint32_t big = U32();
            if (!(big & kBigClassTag)) throw BadArchive{};  // an object reference
            index = big & ~kBigClassTag;
        } else if (tag & kClassTag) {
            index = tag & ~kClassTag;
        } else {
            throw BadArchive{};  // an object reference: this control writes new objects only
        }
        // Figures use up numbers but get no entry here, so a reference to a figure's number, or to
        // one not yet given, finds nothing and refuses the file.
        for (const Known& k : classes_) {
            if (k.index != index) continue;
            if (next_ > kMaxIndex) throw BadArchive{};
            ++next_;
            *schema = k.schema;
            return *k.cls;
        }
        throw BadArchive{};
    }

    std::size_t Remaining() const { return r_.remaining(); }

private:
    struct Known {
        std::uint32_t index;
        const ClassEntry* cls;
        std::uint16_t schema;
    };
    ByteReader r_;
    std::vector<Known> classes_;
    std::uint32_t next_ = 1;
};

// A property's setter refusing the value refuses the file.
template <class F>
void Set(F f) {
    try {
        f();
    } catch (const AutomationError&) {
        throw BadArchive{};
    }
}

// Takes the fields in the order WriteFigure stores them, and has to consume exactly one record,
// since the next one starts where this one stops.
ComPtr<C_Fig> ReadFigure(Reader& r) {
    std::uint16_t schema = 0;
    const ClassEntry& c = r.ClassRef(&schema);
    // CreateInstance hands out the object through its IDispatch base, so the cast goes back the
    // same way before going down to C_Fig.
    ComPtr<C_Fig> fig = ComPtr<C_Fig>::Adopt(static_cast<C_Fig*>(static_cast<IDispatch*>(c.create())));
    C_Fig& f = *fig;
    const std::string tag = r.Text();
    Set([&] { f.SetTag(tag); });
    r.I32();  // the kind is the class's, whatever the record says
    f.SetStoredPosition(r.Pair());
    const bool visible = r.Flag();
    f.SetFigureVisible(visible);
    const std::string detail = r.Text();
    Set([&] { f.SetDetail(detail); });
    f.SetDetailVisible(r.Flag());
    f.SetxDetailOffset(r.I32());
    f.SetyDetailOffset(r.I32());
    const std::int32_t scale = r.I32();
    Set([&] { f.SetShowScale(scale); });
    f.SetSelectFlag(r.Flag());
    f.SetPenColor(r.I32());
    const std::int32_t penWidth = r.I32();
    Set([&] { f.SetPenWidth(penWidth); });
    f.SetBrushColor(r.I32());
    const std::int32_t hatch = r.I32();
    Set([&] { f.SetBrushHatch(hatch); });
    // Records of a lower schema lack these two fields, and the figure keeps its initial values.
    // Reading them anyway would swallow 8 bytes of what follows, for a circle its radius and
    // centre flag.
    if (schema >= kFigSchemaFull) {
        const std::int32_t style = r.I32();
        Set([&] { f.SetPenStyle(style); });
        f.SetCommentLineVisible(r.Flag());
    }
    switch (c.kind) {
    case FK_CIRCLE: {
        auto& g = static_cast<C_FigCircle&>(f);
        const std::int32_t radius = r.I32();
        Set([&] { g.SetRadius(radius); });
        g.SetCenterVisible(r.Flag());
        break;
    }
    case FK_POINT: {
        auto& g = static_cast<C_FigPoint&>(f);
        const std::int32_t icon = r.I32();
        Set([&] { g.SetIconID(icon); });
        g.SetIconColor(r.I32());
        break;
    }
    case FK_STRING:
        break;
    case FK_POLYGON:
        static_cast<CSomePosGrp&>(f).SetStoredPoints(r.Points());
        break;
    case FK_POLYLINE: {
        auto& g = static_cast<C_FigPolyline&>(f);
        g.SetStoredPoints(r.Points());
        // The same rule as for the pen style: in a lower schema the record ends with the points.
        if (schema >= kFigSchemaFull) {
            const std::int32_t connect = r.I32();
            const std::int32_t width = r.I32();
            Set([&] {
                g.SetCommentConnectPosition(connect);
                g.SetMouseHitcheckWidth(width);
            });
        }
        break;
    }
    case FK_POLYLINEAREA: {
        auto& g = static_cast<C_FigPolylineArea&>(f);
        g.SetStoredPoints(r.Points());
        const std::int32_t width = r.I32();
        Set([&] { g.SetAreaWidth(width); });
        break;
    }
    case FK_POLYLINEARROW: {
        auto& g = static_cast<C_FigPolylineArrow&>(f);
        g.SetStoredPoints(r.Points());
        std::int32_t v[5];
        // Read in the writer's order: type, angle, length, direction, unit type. All five are
        // taken before the first setter runs.
        for (std::int32_t& e : v) e = r.I32();
        Set([&] {
            g.SetArrowType(v[0]);
            g.SetArrowAngle(v[1]);
            g.SetArrowLength(v[2]);
            g.SetArrowDir(v[3]);
            g.SetArrowUnitType(v[4]);
        });
        break;
    }
    case FK_RECTANGLE: {
        // (x of sMinX, y of sMaxY), then (x of sMaxX, y of sMinY).
        const BearingPoint a = r.Pair();
        const BearingPoint b = r.Pair();
        BearingPoint lo{}, hi{};
        std::memcpy(lo.x, a.x, sizeof lo.x);
        std::memcpy(hi.y, a.y, sizeof hi.y);
        std::memcpy(hi.x, b.x, sizeof hi.x);
        std::memcpy(lo.y, b.y, sizeof lo.y);
        // This copies the corner texts and leaves the position alone, so the figure keeps the one
        // read from the record, not a newly computed centre.
        static_cast<C_FigRect&>(f).SetStoredCorners(lo, hi);
        break;
    }
    }
    return fig;
}

}  // namespace

// On false, out may hold the beginning of an archive and must not be used. Exceptions, a failed
// allocation among them, also end as false.
bool WriteFigureArchive(const FigList& figures, std::vector<std::uint8_t>* out) {
    out->clear();
    try {
        Writer w(*out);
        w.Count(figures.size());
        for (const ComPtr<C_Fig>& f : figures)
            if (!WriteFigure(w, *f)) return false;
        return true;
    } catch (...) {
        return false;
    }
}

// The figures are gathered in a local list and handed over at the end, so a file refused at its
// last record yields none of them. Two zero bytes are a valid empty list, while data of no bytes
// is refused. Bytes after the last record are not looked at.
bool ReadFigureArchive(std::span<const std::uint8_t> data, FigList* out) {
    out->clear();
    FigList figs;
    try {
        Reader r(data);
        const std::size_t count = r.Count();
        // A record takes more than two bytes: a count the file cannot hold is refused at once.
        if (count > r.Remaining() / 2) return false;
        for (std::size_t i = 0; i < count; ++i) figs.push_back(ReadFigure(r));
    } catch (...) {
        return false;
    }
    *out = std::move(figs);
    return true;
}

}  // namespace qmfig
