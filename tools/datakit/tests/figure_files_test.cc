// The figure file writer checked against layouts worked out by hand from the format: a whole
// record byte by byte, the class records and references with their numbering (and the wide
// form), the count escape, the text length prefix at its boundaries, old schemas; and the legacy
// figure file's base part and each kind's tail.
#include "datakit/figure_files.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "byte_literals.h"

namespace {

using namespace datakit;
using datakit_test::B;
using datakit_test::cat;
using datakit_test::H;

Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
    EXPECT_LE(at + n, b.size());
    if (at + n > b.size()) return {};
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

std::int32_t I32(const Bytes& b, std::size_t at) {
    ByteReader r(b);
    r.seek(at);
    return r.i32le();
}

// A record of the class with empty texts and the class's tail at the given schema.
FigureFileRecord Rec(const std::string& cls, std::uint16_t schema = 200) {
    FigureFileRecord r;
    r.className = cls;
    r.schema = schema;
    const bool full = schema >= 170;
    if (cls == "C_FigRect") {
        r.figureType = 1;
        r.tail = {1, 2, 3, 4};
    } else if (cls == "C_FigCircle") {
        r.figureType = 2;
        r.tail = {10, 1};
    } else if (cls == "C_FigPolyline") {
        r.figureType = 3;
        r.withPoints = true;
        if (full) r.tail = {2, 50};
    } else if (cls == "C_FigPolygon") {
        r.figureType = 4;
        r.withPoints = true;
    } else if (cls == "C_FigString") {
        r.figureType = 5;
    } else if (cls == "C_FigPoint") {
        r.figureType = 6;
        r.tail = {3, -1};
    } else if (cls == "C_FigPolylineArea") {
        r.figureType = 7;
        r.withPoints = true;
        r.tail = {75};
    } else if (cls == "C_FigPolylineArrow") {
        r.figureType = 8;
        r.withPoints = true;
        r.tail = {2, 60, 35, 1, 0};
    }
    return r;
}

// Sizes by hand: the common part with empty texts is 1 + 4 + 8 + 4 + 1 + 11 x 4 = 62 bytes at
// schema 170 and later, 8 fewer before; a new-class record is 6 bytes and the name.
constexpr std::size_t kCommon = 62;
constexpr std::size_t kCommonOld = 54;

TEST(FigureFileTest, AnEmptyListIsTheTwoZeroBytes) { EXPECT_EQ(FigureFile({}), H({0x00, 0x00})); }

TEST(FigureFileTest, ACircleRecordByteByByte) {
    FigureFileRecord r;
    r.className = "C_FigCircle";
    r.tag = "T1";
    r.figureType = 2;
    r.x = 0x01020304;
    r.y = -2;
    r.figureVisible = 0;
    r.detail = "ab";
    r.detailVisible = 1;
    r.xDetailOffset = 50;
    r.yDetailOffset = -30;
    r.showScale = 9;
    r.selectFlag = 1;
    r.penColor = 0x112233;
    r.penWidth = 6;
    r.brushColor = 0xFFFFFF;
    r.brushHatch = 5;
    r.penStyle = 4;
    r.commentLineVisible = 0;
    r.tail = {321, 1};
    const Bytes expect = cat({
        H({0x01, 0x00}),                                // count 1
        H({0xFF, 0xFF, 0xC8, 0x00, 0x0B, 0x00}),        // new class, schema 200, name of 11 bytes
        B("C_FigCircle"),                               //
        H({0x02}), B("T1"),                             // Tag
        H({0x02, 0x00, 0x00, 0x00}),                    // FigureType
        H({0x04, 0x03, 0x02, 0x01}),                    // x
        H({0xFE, 0xFF, 0xFF, 0xFF}),                    // y
        H({0x00, 0x00, 0x00, 0x00}),                    // FigureVisible
        H({0x02}), B("ab"),                             // Detail
        H({0x01, 0x00, 0x00, 0x00}),                    // DetailVisible
        H({0x32, 0x00, 0x00, 0x00}),                    // xDetailOffset 50
        H({0xE2, 0xFF, 0xFF, 0xFF}),                    // yDetailOffset -30
        H({0x09, 0x00, 0x00, 0x00}),                    // ShowScale
        H({0x01, 0x00, 0x00, 0x00}),                    // SelectFlag
        H({0x33, 0x22, 0x11, 0x00}),                    // PenColor
        H({0x06, 0x00, 0x00, 0x00}),                    // PenWidth
        H({0xFF, 0xFF, 0xFF, 0x00}),                    // BrushColor
        H({0x05, 0x00, 0x00, 0x00}),                    // BrushHatch
        H({0x04, 0x00, 0x00, 0x00}),                    // PenStyle
        H({0x00, 0x00, 0x00, 0x00}),                    // CommentLineVisible
        H({0x41, 0x01, 0x00, 0x00}),                    // Radius 321
        H({0x01, 0x00, 0x00, 0x00}),                    // CenterVisible
    });
    EXPECT_EQ(FigureFile({r}), expect);
}

TEST(FigureFileTest, ClassesAndFiguresAreNumberedAlikeAndLaterUsesReferToTheClass) {
    // circle (class 1, figure 2), circle (3), polygon (class 4, figure 5), polygon (6),
    // rect (class 7, figure 8), circle (9).
    const Bytes f = FigureFile({Rec("C_FigCircle"), Rec("C_FigCircle"), Rec("C_FigPolygon"), Rec("C_FigPolygon"),
                                Rec("C_FigRect"), Rec("C_FigCircle")});
    const std::size_t circle = kCommon + 8, polygon = kCommon + 4, rect = kCommon + 16;
    EXPECT_EQ(Slice(f, 0, 2), H({0x06, 0x00}));
    std::size_t at = 2;
    EXPECT_EQ(Slice(f, at, 17), cat({H({0xFF, 0xFF, 0xC8, 0x00, 0x0B, 0x00}), B("C_FigCircle")}));
    at += 17 + circle;
    EXPECT_EQ(Slice(f, at, 2), H({0x01, 0x80}));
    at += 2 + circle;
    EXPECT_EQ(Slice(f, at, 18), cat({H({0xFF, 0xFF, 0xC8, 0x00, 0x0C, 0x00}), B("C_FigPolygon")}));
    at += 18;
    EXPECT_EQ(I32(f, at + kCommon), 0);  // no points
    at += polygon;
    EXPECT_EQ(Slice(f, at, 2), H({0x04, 0x80}));
    at += 2 + polygon;
    EXPECT_EQ(Slice(f, at, 15), cat({H({0xFF, 0xFF, 0xC8, 0x00, 0x09, 0x00}), B("C_FigRect")}));
    at += 15;
    // The rectangle's four values follow the common part as given: x1, y2, x2, y1.
    EXPECT_EQ(Slice(f, at + kCommon, 16), H({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
    at += rect;
    EXPECT_EQ(Slice(f, at, 2), H({0x01, 0x80}));
    at += 2 + circle;
    EXPECT_EQ(f.size(), at);
}

TEST(FigureFileTest, EveryClassWritesItsPartAfterTheCommonOne) {
    struct Case {
        const char* cls;
        std::size_t nameLen;
        Bytes after;  // the bytes after the common part
    };
    const std::vector<std::pair<std::int32_t, std::int32_t>> pts = {{0x11, 0x22}, {-1, 0x33}};
    const Bytes ptBytes = H({2, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x33, 0, 0, 0});
    const Case cases[] = {
        {"C_FigRect", 9, H({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0})},
        {"C_FigCircle", 11, H({10, 0, 0, 0, 1, 0, 0, 0})},
        {"C_FigPolyline", 13, cat({ptBytes, H({2, 0, 0, 0, 50, 0, 0, 0})})},
        {"C_FigPolygon", 12, ptBytes},
        {"C_FigString", 11, {}},
        {"C_FigPoint", 10, H({3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"C_FigPolylineArea", 17, cat({ptBytes, H({75, 0, 0, 0})})},
        {"C_FigPolylineArrow", 18, cat({ptBytes, H({2, 0, 0, 0, 60, 0, 0, 0, 35, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        FigureFileRecord r = Rec(c.cls);
        if (r.withPoints) r.points = pts;
        const Bytes f = FigureFile({r});
        const std::size_t body = 2 + 6 + c.nameLen;
        EXPECT_EQ(Slice(f, 6, 2), H({static_cast<int>(c.nameLen), 0}));
        EXPECT_EQ(I32(f, body + 1), r.figureType);
        ASSERT_EQ(f.size(), body + kCommon + c.after.size());
        EXPECT_EQ(Slice(f, body + kCommon, c.after.size()), c.after);
    }
}

TEST(FigureFileTest, OldSchemasLeaveOutTheStyleFieldsAndThePolylineValues) {
    FigureFileRecord line = Rec("C_FigPolyline", 160);
    line.points = {{5, 6}};
    line.penStyle = 0x77;  // not written
    FigureFileRecord circle = Rec("C_FigCircle", 160);
    const Bytes f = FigureFile({line, circle});
    // The schema travels with the class record.
    EXPECT_EQ(Slice(f, 2, 6), H({0xFF, 0xFF, 0xA0, 0x00, 0x0D, 0x00}));
    const std::size_t body = 2 + 6 + 13;
    // BrushHatch is the last common field; the point count follows it.
    EXPECT_EQ(I32(f, body + kCommonOld - 4), 1);
    EXPECT_EQ(Slice(f, body + kCommonOld, 12), H({1, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}));
    // The next record starts right after the points.
    const std::size_t next = body + kCommonOld + 12;
    EXPECT_EQ(Slice(f, next, 6), H({0xFF, 0xFF, 0xA0, 0x00, 0x0B, 0x00}));
    EXPECT_EQ(f.size(), next + 17 + kCommonOld + 8);
    // At 170 the two style fields and the polyline's values are there.
    FigureFileRecord at170 = Rec("C_FigPolyline", 170);
    at170.penStyle = 3;
    at170.commentLineVisible = 0;
    const Bytes g = FigureFile({at170});
    EXPECT_EQ(Slice(g, 2, 6), H({0xFF, 0xFF, 0xAA, 0x00, 0x0D, 0x00}));
    EXPECT_EQ(I32(g, body + kCommon - 8), 3);
    EXPECT_EQ(I32(g, body + kCommon - 4), 0);
    EXPECT_EQ(g.size(), body + kCommon + 4 + 8);
}

TEST(FigureFileTest, TheTextLengthPrefixAtItsBoundaries) {
    struct Case {
        std::size_t len;
        Bytes prefix;
    };
    const Case cases[] = {
        {0, H({0x00})},
        {1, H({0x01})},
        {254, H({0xFE})},
        {255, H({0xFF, 0xFF, 0x00})},
        {256, H({0xFF, 0x00, 0x01})},
        {0xFFFE, H({0xFF, 0xFE, 0xFF})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.len);
        FigureFileRecord r = Rec("C_FigString");
        r.tag = std::string(c.len, 'a');
        r.detail = std::string(c.len, 'b');
        const Bytes f = FigureFile({r});
        const std::size_t tag = 2 + 6 + 11;
        EXPECT_EQ(Slice(f, tag, c.prefix.size()), c.prefix);
        EXPECT_EQ(f[tag + c.prefix.size()], c.len ? 'a' : 0x05);  // the text, else FigureType
        // The detail follows FigureType, the position and FigureVisible.
        const std::size_t detail = tag + c.prefix.size() + c.len + 16;
        EXPECT_EQ(Slice(f, detail, c.prefix.size()), c.prefix);
        EXPECT_EQ(f.size(), tag + 2 * (c.prefix.size() + c.len) + kCommon - 2);
    }
    FigureFileRecord tooLong = Rec("C_FigString");
    tooLong.detail = std::string(0xFFFF, 'c');
    EXPECT_THROW(FigureFile({tooLong}), std::invalid_argument);
}

TEST(FigureFileTest, TheCountEscapesFrom0xFFFFUp) {
    EXPECT_EQ(FigureFile(0xFFFE, {}), H({0xFE, 0xFF}));
    EXPECT_EQ(FigureFile(0xFFFF, {}), H({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(FigureFile(0x12345678, {}), H({0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}));
    // The declared count stands whatever the records.
    EXPECT_EQ(Slice(FigureFile(7, {Rec("C_FigString")}), 0, 2), H({0x07, 0x00}));

    // With the records themselves: 0xFFFE texts keep the short count, 0xFFFF takes the escape.
    for (std::uint32_t n : {0xFFFEu, 0xFFFFu}) {
        SCOPED_TRACE(n);
        const std::vector<FigureFileRecord> recs(n, Rec("C_FigString"));
        const Bytes f = FigureFile(recs);
        const std::size_t head = n < 0xFFFF ? 2 : 6;
        EXPECT_EQ(Slice(f, 0, head), n < 0xFFFF ? H({0xFE, 0xFF}) : H({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
        EXPECT_EQ(Slice(f, head, 4), H({0xFF, 0xFF, 0xC8, 0x00}));
        EXPECT_EQ(f.size(), head + 17 + kCommon + (n - 1) * (2 + kCommon));
        EXPECT_EQ(Slice(f, f.size() - kCommon - 2, 2), H({0x01, 0x80}));
    }
}

TEST(FigureFileTest, AClassNumberFrom0x7FFFUpIsWrittenInTheWideForm) {
    // n circles number the circle class 1 and themselves 2 .. n + 1, so the polygon class that
    // follows gets n + 2; its second figure refers to that number.
    struct Case {
        std::size_t circles;
        Bytes reference;
    };
    const Case cases[] = {
        {0x7FFC, H({0xFE, 0xFF})},                          // 0x7FFE: the last short reference
        {0x7FFD, H({0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80})},  // 0x7FFF: wide
        {0x7FFE, H({0xFF, 0x7F, 0x00, 0x80, 0x00, 0x80})},  // 0x8000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.circles);
        std::vector<FigureFileRecord> recs(c.circles, Rec("C_FigCircle"));
        recs.push_back(Rec("C_FigPolygon"));
        recs.push_back(Rec("C_FigPolygon"));
        recs.push_back(Rec("C_FigCircle"));
        const Bytes f = FigureFile(recs);
        const std::size_t circle = kCommon + 8, polygon = kCommon + 4;
        std::size_t at = 2 + 17 + circle + (c.circles - 1) * (2 + circle);
        EXPECT_EQ(Slice(f, at, 18), cat({H({0xFF, 0xFF, 0xC8, 0x00, 0x0C, 0x00}), B("C_FigPolygon")}));
        at += 18 + polygon;
        EXPECT_EQ(Slice(f, at, c.reference.size()), c.reference);
        at += c.reference.size();
        EXPECT_EQ(I32(f, at + 1), 4);  // the polygon's FigureType right after the reference
        at += polygon;
        // The circle class keeps its short number.
        EXPECT_EQ(Slice(f, at, 2), H({0x01, 0x80}));
        EXPECT_EQ(f.size(), at + 2 + circle);
    }
}

TEST(FigureFileTest, RecordsThatCannotBeWrittenAreRefused) {
    FigureFileRecord circleWithPoints = Rec("C_FigCircle");
    circleWithPoints.withPoints = true;
    FigureFileRecord polygonWithout = Rec("C_FigPolygon");
    polygonWithout.withPoints = false;
    FigureFileRecord shortArrow = Rec("C_FigPolylineArrow");
    shortArrow.tail.pop_back();
    FigureFileRecord oldLineWithValues = Rec("C_FigPolyline", 160);
    oldLineWithValues.tail = {1, 2};
    FigureFileRecord pointsUnwritten = Rec("C_FigString");
    pointsUnwritten.points = {{1, 2}};
    FigureFileRecord noName = Rec("C_FigString");
    noName.className.clear();
    for (const FigureFileRecord& r :
         {circleWithPoints, polygonWithout, shortArrow, oldLineWithValues, pointsUnwritten, noName}) {
        SCOPED_TRACE(r.className);
        EXPECT_THROW(FigureFile({r}), std::invalid_argument);
    }
    // A class takes one schema in a file: its later records carry no schema of their own.
    EXPECT_THROW(FigureFile({Rec("C_FigCircle", 200), Rec("C_FigCircle", 160)}), std::invalid_argument);
    EXPECT_NO_THROW(FigureFile({Rec("C_FigCircle", 160), Rec("C_FigPolygon", 200)}));
}

TEST(FigureFileTest, AnUnknownClassIsWrittenAsGiven) {
    FigureFileRecord r;
    r.className = "C_Fig";
    r.tail = {9};
    const Bytes f = FigureFile({r, r});
    EXPECT_EQ(Slice(f, 0, 13), cat({H({0x02, 0x00, 0xFF, 0xFF, 0xC8, 0x00, 0x05, 0x00}), B("C_Fig")}));
    EXPECT_EQ(I32(f, 13 + kCommon), 9);
    EXPECT_EQ(Slice(f, 13 + kCommon + 4, 2), H({0x01, 0x80}));
    EXPECT_EQ(f.size(), 13 + 2 * (kCommon + 4) + 2);
}

// Legacy figure files.

LegacyFigureRecord Base(std::int32_t kind) {
    LegacyFigureRecord r;
    r.kind = kind;
    r.showScale = 7;
    r.visible = 1;
    r.x = 0x0A0B0C0D;
    r.y = -5;
    r.label = "L";
    r.xDetailOffset = 11;
    r.yDetailOffset = -12;
    r.penColor = 0x00ABCDEF;
    r.penWidth = 3;
    r.brushColor = static_cast<std::int32_t>(0x80000000);
    if (kind == 1) r.values = {1, 2, 3, 4, 5, 6, 7, 8};
    if (kind == 2) r.values = {2900, 3546};
    return r;
}

TEST(LegacyFigureFileTest, SignatureCountAndTheBasePartByteByByte) {
    const Bytes f = LegacyFigureFile(1, {Base(2)}, "SIG");
    ASSERT_EQ(f.size(), 48u + 308u);
    Bytes sig = B("SIG");
    sig.resize(44, 0);
    EXPECT_EQ(Slice(f, 0, 44), sig);
    EXPECT_EQ(Slice(f, 44, 4), H({1, 0, 0, 0}));
    Bytes label = B("L");
    label.resize(256, 0);
    const Bytes base = cat({
        H({2, 0, 0, 0}),                  // 0 kind
        H({7, 0, 0, 0}),                  // 4 ShowScale
        H({1, 0, 0, 0}),                  // 8 visible
        H({0x0D, 0x0C, 0x0B, 0x0A}),      // 12 x
        H({0xFB, 0xFF, 0xFF, 0xFF}),      // 16 y
        label,                            // 20 label
        H({11, 0, 0, 0}),                 // 276 xDetailOffset
        H({0xF4, 0xFF, 0xFF, 0xFF}),      // 280 yDetailOffset
        H({0xEF, 0xCD, 0xAB, 0x00}),      // 284 PenColor
        H({3, 0, 0, 0}),                  // 288 PenWidth
        H({0x00, 0x00, 0x00, 0x80}),      // 292 BrushColor: no brush
        H({0, 0, 0, 0}),                  // 296 not read
        H({0x54, 0x0B, 0, 0}),            // 300 x extent 2900
        H({0xDA, 0x0D, 0, 0}),            // 304 y extent 3546
    });
    EXPECT_EQ(Slice(f, 48, 308), base);
}

TEST(LegacyFigureFileTest, EachKindsTailAndRecordLength) {
    LegacyFigureRecord line = Base(3);
    line.points = {{1, 2}, {3, 4}, {-1, 6}};
    LegacyFigureRecord gon = Base(4);
    LegacyFigureRecord text = Base(5);
    text.second = "second";
    const Bytes f = LegacyFigureFile(5, {Base(1), Base(2), line, gon, text});
    std::size_t at = 48;
    EXPECT_EQ(I32(f, at), 1);
    EXPECT_EQ(Slice(f, at + 300, 32),
              H({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0}));
    at += 332;
    EXPECT_EQ(I32(f, at), 2);
    EXPECT_EQ(I32(f, at + 300), 2900);
    EXPECT_EQ(I32(f, at + 304), 3546);
    at += 308;
    EXPECT_EQ(I32(f, at), 3);
    EXPECT_EQ(Slice(f, at + 300, 28),
              H({3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 6, 0, 0, 0}));
    at += 304 + 8 * 3;
    EXPECT_EQ(I32(f, at), 4);
    EXPECT_EQ(I32(f, at + 300), 0);
    at += 304;
    EXPECT_EQ(I32(f, at), 5);
    Bytes second = B("second");
    second.resize(256, 0);
    EXPECT_EQ(Slice(f, at + 300, 256), second);
    at += 556;
    EXPECT_EQ(f.size(), at);
}

TEST(LegacyFigureFileTest, CountsTextsAndKindsAtTheirLimits) {
    // The count stands as given, also beyond the records or negative.
    EXPECT_EQ(LegacyFigureFile(-1, {}), cat({[] {
                                                 Bytes s = B("FIGURE DATA");
                                                 s.resize(44, 0);
                                                 return s;
                                             }(),
                                             H({0xFF, 0xFF, 0xFF, 0xFF})}));
    EXPECT_EQ(I32(LegacyFigureFile(9, {Base(2)}), 44), 9);
    // A label of 255 bytes keeps its terminator at offset 275 of the record; 256 do not fit.
    LegacyFigureRecord full = Base(2);
    full.label = std::string(255, 'x');
    const Bytes f = LegacyFigureFile(1, {full});
    EXPECT_EQ(f[48 + 274], 'x');
    EXPECT_EQ(f[48 + 275], 0);
    EXPECT_EQ(I32(f, 48 + 276), 11);
    full.label.push_back('x');
    EXPECT_THROW(LegacyFigureFile(1, {full}), std::length_error);
    LegacyFigureRecord longSecond = Base(5);
    longSecond.second = std::string(256, 'y');
    EXPECT_THROW(LegacyFigureFile(1, {longSecond}), std::length_error);
    EXPECT_THROW(LegacyFigureFile(1, {}, std::string(45, 's')), std::length_error);
    // A tail that does not fit the kind is refused.
    LegacyFigureRecord shortRect = Base(1);
    shortRect.values.pop_back();
    LegacyFigureRecord circlePoints = Base(2);
    circlePoints.points = {{1, 1}};
    LegacyFigureRecord rectText = Base(1);
    rectText.second = "s";
    for (const auto& r : {shortRect, circlePoints, rectText}) EXPECT_THROW(LegacyFigureFile(1, {r}), std::invalid_argument);
    // A kind without a known layout takes its values as they stand.
    LegacyFigureRecord other = Base(9);
    other.values = {0x21, 0x22};
    const Bytes g = LegacyFigureFile(1, {other});
    EXPECT_EQ(g.size(), 48u + 308u);
    EXPECT_EQ(I32(g, 48), 9);
    EXPECT_EQ(I32(g, 48 + 304), 0x22);
}

}  // namespace
