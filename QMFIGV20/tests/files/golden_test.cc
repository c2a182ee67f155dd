// Figure files and legacy figure files written by the data kit, loaded and compared field by
// field: every class in the current schema and in an old one without the later fields.
#include "datakit/figure_files.h"
#include "files_fixture.h"

namespace {

using namespace qmfig_test;
using namespace qmfig;

// One class to check: how its record is laid out under both schemas, and the part of Describe's
// line that belongs to this class alone. The test splices expect between Tag and Points or Pos, so
// it must keep Describe's order and spacing and carry no trailing blank.
struct Golden {
    const char* cls;
    std::int32_t type;
    bool withPoints;
    std::vector<std::int32_t> tail;     // the class's values in schema 200
    std::vector<std::int32_t> oldTail;  // in schema 160
    const char* expect;                 // the class's own properties as read back
};

// The rectangle's tail runs smallest longitude, largest latitude, largest longitude, smallest
// latitude (E139.06, N35.09, E139.24, N35.01), whereas Describe prints the smallest corner first.
// The icon colour 0x445566 reads back in decimal: 68 x 65536 + 85 x 256 + 102 = 4478310. The
// polyline is the one class whose two tails differ.
const Golden kGolden[] = {
    {"C_FigRect", 1, false, {AbsX(139, 2), AbsY(35, 9), AbsX(139, 8), AbsY(35, 1)},
     {AbsX(139, 2), AbsY(35, 9), AbsX(139, 8), AbsY(35, 1)},
     "Rect=E139.060000,N35.010000,E139.240000,N35.090000"},
    {"C_FigCircle", 2, false, {321, 1}, {321, 1}, "Radius=321 CenterVisible=True"},
    {"C_FigPolyline", 3, true, {1, 12}, {}, "CommentConnectPosition=1 MouseHitcheckWidth=12"},
    {"C_FigPolygon", 4, true, {}, {}, ""},
    {"C_FigString", 5, false, {}, {}, "FrameColor=-1 FrameVisible=True"},
    {"C_FigPoint", 6, false, {8, 0x445566}, {8, 0x445566}, "IconID=8 IconColor=4478310"},
    {"C_FigPolylineArea", 7, true, {75}, {75}, "AreaWidth=75"},
    {"C_FigPolylineArrow", 8, true, {2, 60, 35, 1, 1}, {2, 60, 35, 1, 1},
     "ArrowType=2 ArrowAngle=60 ArrowUnitType=1 ArrowLength=35 ArrowDir=1"},
};

// Writes two records of a class, loads them and compares Describe's whole line for the first.
// PenStyle 4 and CommentLineVisible 0 differ from the initial 1 and True, so a loader that skipped
// them in the current schema would be noticed.
TEST(QMFIGGoldenTest, EveryClassInBothSchemasLoadsFieldByField) {
    TempDir dir;
    const std::string path = dir / "golden.fig";
    for (const Golden& g : kGolden) {
        for (std::uint16_t schema : {200, 160}) {
            SCOPED_TRACE(std::string(g.cls) + " " + std::to_string(schema));
            datakit::FigureFileRecord r;
            r.className = g.cls;
            r.schema = schema;
            r.tag = "T1";
            r.detail = Sjis("東京");
            r.figureType = g.type;
            // The position E139.15 N35.05 is also the centre of the table's rectangle: (6 + 24) /
            // 2 = 15 and (9 + 1) / 2 = 5. For the classes with points it is not the first point,
            // so the expected Pos shows that a figure file's stored position is kept.
            r.x = AbsX(139, 5);
            r.y = AbsY(35, 5);
            r.figureVisible = 0;
            r.detailVisible = 0;
            r.xDetailOffset = 3;
            r.yDetailOffset = -4;
            r.showScale = 9;
            r.selectFlag = 1;
            // Colours are compared in decimal: 0x102030 is 16 x 65536 + 32 x 256 + 48 = 1056816,
            // and the brush's 0x405060 is 4214880.
            r.penColor = 0x102030;
            r.penWidth = 6;
            r.brushColor = 0x405060;
            r.brushHatch = 5;
            r.penStyle = 4;
            r.commentLineVisible = 0;
            r.withPoints = g.withPoints;
            if (g.withPoints) r.points = {{AbsX(139, 1), AbsY(35, 1)}, {AbsX(139, 2), AbsY(35, 3)}};
            r.tail = schema >= 170 ? g.tail : g.oldTail;
            datakit::FigureFileRecord again = r;  // a second record of the class: a class reference
            again.tag = "T2";
            WriteBytes(path, datakit::FigureFile({r, again}));

            // A new control for each file keeps the count at 2 and the indexes at 0 and 1,
            // whatever earlier passes loaded.
            LinkedCtrl l;
            ASSERT_EQ(Call(l.ctrl.get(), "LoadFigureFile", {FileArg(path)}), "True");
            ASSERT_EQ(Call(l.ctrl.get(), "GetFigureCount"), "2");
            // Before schema 170 PenStyle, CommentLineVisible and the polyline's two values keep
            // their initial values.
            const bool full = schema >= 170;
            std::string own = g.expect;
            if (!full && g.type == 3) own = "CommentConnectPosition=0 MouseHitcheckWidth=0";
            std::string expect = "FigureType=" + std::to_string(g.type) +
                                 " FigureVisible=False BrushColor=4214880 BrushHatch=5 Detail=東京 DetailVisible=False "
                                 "xDetailOffset=3 yDetailOffset=-4 CommentLineVisible=" +
                                 (full ? "False" : "True") + " PenColor=1056816 PenWidth=6 PenStyle=" +
                                 (full ? "4" : "1") + " ShowScale=9 SelectFlag=True Tag=T1 ";
            // The polygon has no text of its own; adding the blank regardless would put two blanks
            // before Points and fail the comparison.
            if (!own.empty()) expect += own + " ";
            if (g.withPoints) expect += "Points=E139.030000/N35.010000;E139.060000/N35.030000; ";
            expect += "Pos=E139.150000/N35.050000";
            EXPECT_EQ(Describe(FigAt(l.ctrl.get(), 0).get()), expect);
            // Reaching the second tag needs the first record to have used up exactly its own bytes
            // and the class reference to have been resolved.
            EXPECT_EQ(Get(FigAt(l.ctrl.get(), 1).get(), "Tag"), "T2");
        }
    }
}

// Covers text lengths on both sides of the one-byte limit, classes of different schemas in one
// file, and a refused file that must not disturb the figures already loaded.
TEST(QMFIGGoldenTest, TextsAtTheLengthPrefixBoundaryAndMixedSchemasLoad) {
    TempDir dir;
    const std::string path = dir / "texts.fig";
    // A minimal record at a valid position. The circle's tail is radius, then centre flag, so
    // circles here read back a radius of 7; a polyline has tail values from schema 170 on.
    auto rec = [](const char* cls, std::int32_t type, std::uint16_t schema) {
        datakit::FigureFileRecord r;
        r.className = cls;
        r.schema = schema;
        r.figureType = type;
        r.x = AbsX(139, 5);
        r.y = AbsY(35, 5);
        r.withPoints = type == 3;
        if (type == 3 && schema >= 170) r.tail = {2, 40};
        if (type == 2) r.tail = {7, 0};
        return r;
    };
    // Texts of 254 bytes take the one-byte length, of 255 the escaped one; a polyline class of
    // schema 160 and a circle class of 200 in one file, each referred to again.
    datakit::FigureFileRecord line = rec("C_FigPolyline", 3, 160);
    // The two lengths are swapped between line and circle, so Tag and Detail both meet both length
    // forms. A misread length would shift the fields after it and spoil the checks on later
    // records.
    line.tag = std::string(254, 't');
    line.detail = std::string(255, 'd');
    line.points = {{AbsX(139, 1), AbsY(35, 1)}};
    datakit::FigureFileRecord circle = rec("C_FigCircle", 2, 200);
    circle.tag = std::string(255, 'u');
    circle.detail = std::string(254, 'e');
    // With line and circle alternating, each reference has to reach back past the other class.
    // This line also has an empty point list, which must load as well.
    datakit::FigureFileRecord line2 = rec("C_FigPolyline", 3, 160);
    line2.tag = "L2";
    datakit::FigureFileRecord circle2 = rec("C_FigCircle", 2, 200);
    circle2.tag = "C2";
    WriteBytes(path, datakit::FigureFile({line, circle, line2, circle2}));
    auto ctrl = NewCtrl();
    ASSERT_EQ(Call(ctrl.get(), "LoadFigureFile", {FileArg(path)}), "True");
    ASSERT_EQ(Call(ctrl.get(), "GetFigureCount"), "4");
    EXPECT_EQ(Get(FigAt(ctrl.get(), 0).get(), "Tag"), std::string(254, 't'));
    EXPECT_EQ(Get(FigAt(ctrl.get(), 0).get(), "Detail"), std::string(255, 'd'));
    EXPECT_EQ(Get(FigAt(ctrl.get(), 0).get(), "MouseHitcheckWidth"), "0");
    EXPECT_EQ(Get(FigAt(ctrl.get(), 1).get(), "Tag"), std::string(255, 'u'));
    EXPECT_EQ(Get(FigAt(ctrl.get(), 1).get(), "Detail"), std::string(254, 'e'));
    EXPECT_EQ(Get(FigAt(ctrl.get(), 1).get(), "Radius"), "7");
    EXPECT_EQ(Get(FigAt(ctrl.get(), 2).get(), "Tag"), "L2");
    // The third figure comes through a class reference and must still be read by schema 160,
    // although a class of schema 200 came in between.
    EXPECT_EQ(Get(FigAt(ctrl.get(), 2).get(), "PenStyle"), "1");
    EXPECT_EQ(Get(FigAt(ctrl.get(), 3).get(), "Tag"), "C2");
    EXPECT_EQ(Get(FigAt(ctrl.get(), 3).get(), "Radius"), "7");
    // A Detail of 256 bytes is past what the property holds: the file is refused.
    circle2.detail = std::string(256, 'f');
    // This circle loaded above with a short Detail, so the longer text is the one thing that can
    // cause the refusal.
    WriteBytes(path, datakit::FigureFile({circle2}));
    Boxes boxes;
    EXPECT_EQ(Call(ctrl.get(), "LoadFigureFile", {FileArg(path)}), "False");
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"ファイルの読込に失敗しました。"});
    // The four figures of the earlier load are still there after the failed one.
    EXPECT_EQ(Call(ctrl.get(), "GetFigureCount"), "4");
}

TEST(QMFIGGoldenTest, TheDataKitsWideClassNumbersAndCountEscapeLoad) {
    TempDir dir;
    const std::string path = dir / "wide.fig";
    auto rec = [](const char* cls, std::int32_t type, std::int32_t icon) {
        datakit::FigureFileRecord r;
        r.className = cls;
        r.figureType = type;
        r.x = AbsX(139, 5);
        r.y = AbsY(35, 5);
        if (type == 6) r.tail = {icon, -1};
        return r;
    };
    // n strings number their class 1 and themselves 2 .. n + 1: the point class gets n + 2, the
    // last short number (0x7FFE) or the first wide one (0x7FFF).
    for (std::size_t strings : {0x7FFCu, 0x7FFDu}) {
        SCOPED_TRACE(strings);
        // With 0x7FFC = 32764 strings the class is 1, the strings are 2 to 32765 and the point
        // class is 32766 = 0x7FFE; one string more makes it 0x7FFF. The second point then refers
        // back to that number, and the closing string to number 1.
        std::vector<datakit::FigureFileRecord> recs(strings, rec("C_FigString", 5, 0));
        recs.push_back(rec("C_FigPoint", 6, 10));
        recs.push_back(rec("C_FigPoint", 6, 11));
        recs.push_back(rec("C_FigString", 5, 0));
        WriteBytes(path, datakit::FigureFile(recs));
        auto ctrl = NewCtrl();
        ASSERT_EQ(Call(ctrl.get(), "LoadFigureFile", {FileArg(path)}), "True");
        ASSERT_EQ(Call(ctrl.get(), "GetFigureCount"), std::to_string(strings + 3));
        // The first point, with icon 10, sits at index strings. Icon 11 one place further shows
        // that the reference to the short or wide number found the point class.
        EXPECT_EQ(Get(FigAt(ctrl.get(), static_cast<int>(strings) + 1).get(), "IconID"), "11");
        EXPECT_EQ(Get(FigAt(ctrl.get(), static_cast<int>(strings) + 2).get(), "FigureType"), "5");
    }
    // 0xFFFF figures: the count takes its escape.
    WriteBytes(path, datakit::FigureFile(std::vector<datakit::FigureFileRecord>(0xFFFF, rec("C_FigPoint", 6, 3))));
    auto ctrl = NewCtrl();
    ASSERT_EQ(Call(ctrl.get(), "LoadFigureFile", {FileArg(path)}), "True");
    ASSERT_EQ(Call(ctrl.get(), "GetFigureCount"), "65535");
    // Index 65534 is the last of 65535 figures, so its icon shows that the reader stayed in step
    // to the end.
    EXPECT_EQ(Get(FigAt(ctrl.get(), 65534).get(), "IconID"), "3");
}

TEST(QMFIGGoldenTest, ALegacyFileOfTheDataKitImports) {
    TempDir dir;
    const std::string path = dir / "legacy.vfg";
    datakit::LegacyFigureRecord rect;
    rect.kind = 1;
    rect.x = AbsX(139, 0);
    rect.y = AbsY(35, 0);
    rect.label = "R";
    // This value stands for no brush, which is why BrushHatch is expected to be 0 below.
    rect.brushColor = static_cast<std::int32_t>(0x80000000);
    rect.values = {AbsX(139, 8), AbsY(35, 9), AbsX(139, 2), AbsY(35, 1), AbsX(139, 8), AbsY(35, 1), AbsX(139, 2),
                   AbsY(35, 9)};
    datakit::LegacyFigureRecord circle;
    circle.x = AbsX(139, 1);
    circle.y = AbsY(35, 1);
    // The extents give a radius just below 100: (199.982 + 200.012) x 0.25 = 99.9985, cut to 99.
    // Rounding instead of truncating would yield 100.
    circle.values = {2900, 3546};
    datakit::LegacyFigureRecord gon;
    gon.kind = 4;
    gon.points = {{AbsX(139, 3), AbsY(35, 3)}, {AbsX(139, 4), AbsY(35, 3)}, {AbsX(139, 4), AbsY(35, 4)}};
    datakit::LegacyFigureRecord text;
    text.kind = 5;
    text.x = AbsX(139, 1);
    text.y = AbsY(35, 1);
    text.label = "first";
    text.second = "second";
    datakit::LegacyFigureRecord line;
    line.kind = 3;
    line.points = {{AbsX(139, 6), AbsY(35, 2)}, {AbsX(139, 7), AbsY(35, 8)}};
    WriteBytes(path, datakit::LegacyFigureFile(9, {rect, circle, gon, text, line}));
    LinkedCtrl l;
    ASSERT_EQ(Call(l.ctrl.get(), "LoadVkitFigureFile", {FileArg(path)}), "True");
    // The second number of each Add is the figure's kind, so the log shows the records arriving in
    // file order, followed by a single Redraw.
    EXPECT_EQ(l.map->Take(), "Add(1,1,0) Add(2,2,0) Add(3,4,0) Add(4,5,0) Add(5,3,0) Redraw");
    const auto r = FigAt(l.ctrl.get(), 0);
    EXPECT_EQ(Get(r.get(), "BrushHatch"), "0");
    EXPECT_NE(Describe(r.get()).find("Rect=E139.060000,N35.010000,E139.240000,N35.090000 Pos=E139.150000/N35.050000"),
              std::string::npos);
    EXPECT_EQ(Get(FigAt(l.ctrl.get(), 1).get(), "Radius"), "99");
    // The polygon's position is its first point, three steps of three minutes past 139 degrees.
    EXPECT_EQ(C_Fig::FromDispatch(FigAt(l.ctrl.get(), 2).get())->Position().x, std::string("E139.090000"));
    EXPECT_EQ(Get(FigAt(l.ctrl.get(), 3).get(), "Detail"), "first");
    EXPECT_NE(Describe(FigAt(l.ctrl.get(), 4).get())
                  .find("Points=E139.180000/N35.020000;E139.210000/N35.080000; Pos=E139.180000/N35.020000"),
              std::string::npos);
}

}  // namespace
