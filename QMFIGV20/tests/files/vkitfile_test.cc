// Legacy figure files laid out by hand: every kind with its fields, the circle's radius from its
// extents, corners in any order, the no-brush colour, counts beyond the records, records that run
// past the end or have no known kind, and a file that cannot be opened.
#include "files_fixture.h"
#include "qmfigv20/figfiles.h"

namespace {

using namespace qmfig_test;
using namespace qmfig;

// A file: 44 bytes of whatever signature, the count, the records.
Bytes File(std::int32_t count, const std::vector<Bytes>& records, const std::string& signature = "LEGACY FIG") {
    // The header is 48 bytes: the signature padded or cut to 44, then the count. The count is
    // passed apart from the records so that a test can make the two disagree.
    Builder b;
    b.Fixed(signature, 44).I32(count);
    for (const Bytes& r : records) b.b.insert(b.b.end(), r.begin(), r.end());
    return b.b;
}

// The 300-byte base part.
Builder Base(std::int32_t kind, std::int32_t x, std::int32_t y, const std::string& label = "",
             std::uint32_t brush = 0x00FF00) {
    // Offsets that the tests below rely on: show scale at 4, position at 12 and 16, label at 20 to
    // 275, detail offsets at 276 and 280, pen colour at 284, pen width at 288, brush at 292. Five
    // numbers, the label and six more numbers make 20 + 256 + 24 = 300.
    Builder b;
    b.I32(kind).I32(4).I32(1).I32(x).I32(y).Fixed(label, 256).I32(-12).I32(34).I32(0x0000FF).I32(3).I32(brush).I32(99);
    return b;
}

Bytes Circle(std::int32_t xExtent, std::int32_t yExtent, std::uint32_t brush = 0x00FF00) {
    // A circle record is 308 bytes: the base part, then the x extent and the y extent, from which
    // the import works out the radius.
    Builder b = Base(2, AbsX(139, 1), AbsY(35, 2), "circle", brush);
    b.I32(xExtent).I32(yExtent);
    return b.b;
}

std::string Import(IDispatch* ctrl, const std::string& path) {
    return Call(ctrl, "LoadVkitFigureFile", {FileArg(path)});
}

// Imports one record of each kind from 1 to 5 and compares the figures with the laid-out fields,
// including the values a legacy record doesn't carry and the figure keeps from its creation.
TEST(QMFIGVkitTest, EveryKindIsImportedWithItsFields) {
    TempDir dir;
    const std::string path = dir / "all.vfg";
    // The stored position E139.00 N35.00 is not the centre of the corners, so the expected E139.15
    // N35.05 must be computed: (6 + 24) / 2 = 15 and (1 + 9) / 2 = 5. Brush 0x80000000 gives
    // colour 0 and hatch 0, where the other records get hatch 1.
    Builder rect = Base(1, AbsX(139, 0), AbsY(35, 0), Sjis("四角"), 0x80000000);
    // Corners in no order: (8, 1), (2, 9), (2, 1), (8, 9).
    rect.I32(AbsX(139, 8)).I32(AbsY(35, 1)).I32(AbsX(139, 2)).I32(AbsY(35, 9)).I32(AbsX(139, 2)).I32(AbsY(35, 1))
        .I32(AbsX(139, 8)).I32(AbsY(35, 9));
    Builder line = Base(3, AbsX(139, 0), AbsY(35, 0), "line");
    line.I32(2).I32(AbsX(139, 3)).I32(AbsY(35, 4)).I32(AbsX(139, 5)).I32(AbsY(35, 6));
    Builder gon = Base(4, AbsX(139, 0), AbsY(35, 0), "gon");
    gon.I32(3).I32(AbsX(140, 0)).I32(AbsY(36, 0)).I32(AbsX(140, 1)).I32(AbsY(36, 0)).I32(AbsX(140, 1)).I32(AbsY(36, 1));
    Builder text = Base(5, AbsX(138, 4), AbsY(34, 5), "label");
    // A text record has a second 256-byte field after the base part. It differs from the label so
    // that taking the wrong one as Detail would show.
    text.Fixed("second", 256);
    // Guards the hand-made layout itself: 300 + 8 x 4 = 332 for the rectangle's four corners, and
    // 300 + 256 = 556 for the text.
    ASSERT_EQ(rect.b.size(), 332u);
    ASSERT_EQ(text.b.size(), 556u);
    WriteBytes(path, File(5, {rect.b, Circle(2900, 3546), line.b, gon.b, text.b}));

    LinkedCtrl l;
    Boxes boxes;
    ASSERT_EQ(Import(l.ctrl.get(), path), "True");
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(l.map->Take(), "Add(1,1,0) Add(2,2,0) Add(3,3,0) Add(4,4,0) Add(5,5,0) Redraw");
    ASSERT_EQ(Call(l.ctrl.get(), "GetFigureCount"), "5");
    const std::string base = "FigureVisible=True ";
    // A rectangle: smallest and largest corners, the position at the centre, no brush.
    EXPECT_EQ(Describe(FigAt(l.ctrl.get(), 0).get()),
              "FigureType=1 FigureVisible=True BrushColor=0 BrushHatch=0 Detail=四角 DetailVisible=True "
              "xDetailOffset=-12 yDetailOffset=34 CommentLineVisible=True PenColor=255 PenWidth=3 PenStyle=1 "
              "ShowScale=4 SelectFlag=False Tag= Rect=E139.060000,N35.010000,E139.240000,N35.090000 "
              "Pos=E139.150000/N35.050000");
    // trunc((3546 x 231/4096 + 2900 x 565/8192) x 0.25) = 99.
    EXPECT_EQ(Describe(FigAt(l.ctrl.get(), 1).get()),
              "FigureType=2 FigureVisible=True BrushColor=65280 BrushHatch=1 Detail=circle DetailVisible=True "
              "xDetailOffset=-12 yDetailOffset=34 CommentLineVisible=True PenColor=255 PenWidth=3 PenStyle=1 "
              "ShowScale=4 SelectFlag=False Tag= Radius=99 CenterVisible=False Pos=E139.030000/N35.020000");
    // Point lists: the position becomes the first point.
    EXPECT_EQ(Describe(FigAt(l.ctrl.get(), 2).get()),
              "FigureType=3 FigureVisible=True BrushColor=65280 BrushHatch=1 Detail=line DetailVisible=True "
              "xDetailOffset=-12 yDetailOffset=34 CommentLineVisible=True PenColor=255 PenWidth=3 PenStyle=1 "
              "ShowScale=4 SelectFlag=False Tag= CommentConnectPosition=0 MouseHitcheckWidth=0 "
              "Points=E139.090000/N35.040000;E139.150000/N35.060000; Pos=E139.090000/N35.040000");
    EXPECT_EQ(Call(FigAt(l.ctrl.get(), 3).get(), "GetPointCount"), "3");
    EXPECT_EQ(Get(FigAt(l.ctrl.get(), 3).get(), "FigureType"), "4");
    EXPECT_EQ(C_Fig::FromDispatch(FigAt(l.ctrl.get(), 3).get())->Position().x, std::string("E140.000000"));
    // A text keeps the label at offset 20 as its detail.
    EXPECT_EQ(Describe(FigAt(l.ctrl.get(), 4).get()),
              "FigureType=5 FigureVisible=True BrushColor=65280 BrushHatch=1 Detail=label DetailVisible=True "
              "xDetailOffset=-12 yDetailOffset=34 CommentLineVisible=True PenColor=255 PenWidth=3 PenStyle=1 "
              "ShowScale=4 SelectFlag=False Tag= FrameColor=-1 FrameVisible=True Pos=E138.120000/N34.050000");
    // The imported figures belong to the control: removing one tells the map.
    Call(l.ctrl.get(), "RemoveFigure", {Variant::I4(0)});
    // Index 0 was announced as Add(1,1,0), and its removal names the same number and kind.
    EXPECT_EQ(l.map->Take(), "Del(1,1)");
}

// Records ahead of the one that doesn't fit stay imported, and the call still ends with Redraw and
// True. An unknown kind also ends the import, so the good circle behind it is not added. The huge
// point count, 0x10000000 at 8 bytes a point, would need 2^31 bytes, more than a signed 32-bit
// size can hold.
TEST(QMFIGVkitTest, CountsAndRecordsThatDoNotFitStopTheImport) {
    struct Case {
        const char* name;
        Bytes file;
        const char* log;
    } cases[] = {
        {"a count larger than the records", File(5, {Circle(10, 10), Circle(20, 20)}), "Add(1,2,0) Add(2,2,0) Redraw"},
        {"a count smaller than the records", File(1, {Circle(10, 10), Circle(20, 20)}), "Add(1,2,0) Redraw"},
        {"a count of zero", File(0, {Circle(10, 10)}), "Redraw"},
        {"a negative count", File(-3, {Circle(10, 10)}), "Redraw"},
        {"a file shorter than its count", Bytes(30, 0), "Redraw"},
        {"only the header", File(9, {}), "Redraw"},
        {"a circle whose tail runs past the end", [] {
             // Two circles make 48 + 2 x 308 = 664 bytes. Without the last byte the second base
             // part is complete but its y extent is not.
             Bytes b = File(2, {Circle(10, 10), Circle(20, 20)});
             b.resize(b.size() - 1);
             return b;
         }(), "Add(1,2,0) Redraw"},
        {"a base part cut short", [] {
             // Of 664 bytes 564 remain. The second record starts at 356 and so has 208 of the 300
             // bytes of its base part.
             Bytes b = File(2, {Circle(10, 10), Circle(20, 20)});
             b.resize(b.size() - 100);
             return b;
         }(), "Add(1,2,0) Redraw"},
        {"an unknown kind", File(3, {Circle(10, 10), Base(6, 0, 0).b, Circle(20, 20)}), "Add(1,2,0) Redraw"},
        {"a huge point count", File(2, {Circle(10, 10), Base(3, AbsX(139, 0), AbsY(35, 0)).I32(0x10000000).b}),
         "Add(1,2,0) Redraw"},
        {"a negative point count", File(2, {Circle(10, 10), Base(4, AbsX(139, 0), AbsY(35, 0)).I32(-2).b}),
         "Add(1,2,0) Redraw"},
    };
    TempDir dir;
    const std::string path = dir / "cut.vfg";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.file);
        // A new control and map for each case, so the figure numbers in the expected log start at
        // 1 again.
        LinkedCtrl l;
        Boxes boxes;
        EXPECT_EQ(Import(l.ctrl.get(), path), "True");
        EXPECT_EQ(l.map->Take(), c.log);
        EXPECT_TRUE(boxes.texts.empty());
    }
}

// A field that its property refuses keeps the figure's initial value, and a record at no
// position is left out; either way the records after it are imported.
TEST(QMFIGVkitTest, RefusedFieldsAndRecordsDoNotEndTheImport) {
    // The expected values are read from a newly made circle, so the test follows the class's
    // initial values instead of repeating them.
    auto fresh = Make<C_FigCircle>();
    const std::string penWidth = Get(fresh.get(), "PenWidth"), showScale = Get(fresh.get(), "ShowScale"),
                      radius = Get(fresh.get(), "Radius");
    auto withField = [](std::size_t offset, std::int32_t value) {
        Builder b = Base(2, AbsX(139, 0), AbsY(35, 0));
        // Overwrites one base field in place, lowest byte first: 500 becomes F4 01 00 00. The
        // conversion to unsigned comes before the shift, so -1 gives four bytes of FF.
        for (int i = 0; i < 4; ++i) b.b[offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
        b.I32(2900).I32(3546);
        return b.b;
    };
    // The negative extents work out to (-225.6 - 275.9) x 0.25, cut to -125, which Radius refuses.
    // In the last three cases a coordinate pair of 0, 0 lies at 90 degrees south; for the
    // rectangle it becomes the smallest corner.
    struct Case {
        const char* name;
        Bytes bad;
        const char* property;
        std::string value;  // of the refused record's figure; empty: the record is left out
    } cases[] = {
        {"a pen width of 500", withField(288, 500), "PenWidth", penWidth},
        {"a pen width of 301", withField(288, 301), "PenWidth", penWidth},
        {"a show scale of 17", withField(4, 17), "ShowScale", showScale},
        {"a negative show scale", withField(4, -1), "ShowScale", showScale},
        {"a negative extent", Circle(-4000, -4000), "Radius", radius},
        {"a circle at no valid position", Base(2, 0, 0).I32(1).I32(1).b, "", ""},
        {"a polyline point at no valid position",
         Base(3, AbsX(139, 0), AbsY(35, 0)).I32(2).I32(AbsX(139, 3)).I32(AbsY(35, 4)).I32(0).I32(0).b, "", ""},
        {"a rectangle corner at no valid position",
         Base(1, AbsX(139, 0), AbsY(35, 0)).I32(0).I32(0).I32(AbsX(139, 2)).I32(AbsY(35, 2))
             .I32(AbsX(139, 2)).I32(AbsY(35, 0)).I32(0).I32(AbsY(35, 2)).b, "", ""},
    };
    TempDir dir;
    const std::string path = dir / "refused.vfg";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bad record stands between two good ones, so the test sees both that the import goes
        // on and that it finds the start of the next record.
        WriteBytes(path, File(3, {Circle(10, 10), c.bad, Circle(2900, 3546)}));
        LinkedCtrl l;
        Boxes boxes;
        EXPECT_EQ(Import(l.ctrl.get(), path), "True");
        EXPECT_TRUE(boxes.texts.empty());
        const bool kept = !c.value.empty();
        // A record that is left out takes no number: the circle after it is announced as 2, not 3.
        EXPECT_EQ(l.map->Take(), kept ? "Add(1,2,0) Add(2,2,0) Add(3,2,0) Redraw" : "Add(1,2,0) Add(2,2,0) Redraw");
        ASSERT_EQ(Call(l.ctrl.get(), "GetFigureCount"), kept ? "3" : "2");
        if (kept) {
            EXPECT_EQ(Get(FigAt(l.ctrl.get(), 1).get(), c.property), c.value);
            // The record's other fields are taken as they stand.
            EXPECT_EQ(Get(FigAt(l.ctrl.get(), 1).get(), "Detail"), c.property == std::string("Radius") ? "circle" : "");
            EXPECT_EQ(Get(FigAt(l.ctrl.get(), 1).get(), "xDetailOffset"), "-12");
        }
        // The record after it, whole.
        auto last = FigAt(l.ctrl.get(), kept ? 2 : 1);
        EXPECT_EQ(Get(last.get(), "Radius"), "99");
        EXPECT_EQ(Get(last.get(), "PenWidth"), "3");
        EXPECT_EQ(Get(last.get(), "ShowScale"), "4");
    }
}

TEST(QMFIGVkitTest, ALabelWithoutTerminatorIsCutToAFiguresText) {
    TempDir dir;
    const std::string path = dir / "label.vfg";
    Bytes rec = Circle(0, 0);
    // Fills the label's 256 bytes, offsets 20 to 275, leaving no NUL to end it. A reader that
    // looked for the terminator would run on into the detail offsets.
    std::fill(rec.begin() + 20, rec.begin() + 276, 'x');
    WriteBytes(path, File(1, {rec}));
    auto ctrl = NewCtrl();
    ASSERT_EQ(Import(ctrl.get(), path), "True");
    // The import cuts the text to 255 bytes, whereas loading a figure file with a 256-byte Detail
    // fails as a whole. The radius of 0 below is accepted as a value.
    EXPECT_EQ(Get(FigAt(ctrl.get(), 0).get(), "Detail"), std::string(255, 'x'));
    EXPECT_EQ(Get(FigAt(ctrl.get(), 0).get(), "Radius"), "0");
}

// A file that can't be opened gives False and one message box, unlike a damaged file, which gives
// True and no box.
TEST(QMFIGVkitTest, AFileThatCannotBeOpenedIsReportedWithItsName) {
    TempDir dir;
    const std::string missing = dir / "none.vfg";
    LinkedCtrl l;
    Boxes boxes;
    EXPECT_EQ(Import(l.ctrl.get(), missing), "False");
    // The message is followed by a line break and the full path in square brackets.
    EXPECT_EQ(boxes.texts, std::vector<std::string>{std::string("ファイルが存在しないか、使用中のためオープンに失敗しました。") +
                                                    "\r\n[" + missing + "]"});
    // The map hears nothing at all, not even the Redraw that an empty or cut file causes.
    EXPECT_EQ(l.map->Take(), "");
}

}  // namespace
