// Figure files: save then load of every kind, files laid out by hand from the format's
// description (class references and their numbering, old schemas, the count escape, the wide
// class index), loads twice in a row, damaged and truncated files that leave the list as it was,
// and the open and write failures with their messages.
#include "files_fixture.h"
#include "qmfigv20/figfiles.h"

namespace {

using namespace qmfig_test;
using namespace qmfig;

// Figures are saved and loaded through the control's own methods, and the bytes on disk are
// compared with, or replaced by, ones put together with a Builder. A load appends to the list: new
// figures get the next free ids, a linked map receives one Add per figure, and a single Redraw
// closes the load. A load that fails adds nothing, sends the map nothing and shows a message.
// Describe turns a figure into text, so a saved and a loaded one can be compared in a single step.
const char* kOpenText = "ファイルが存在しないか、使用中のためオープンに失敗しました。";
// Shown alone, whereas the open message is followed by a line break and the path.
const char* kReadText = "ファイルの読込に失敗しました。";

bool Save(IDispatch* ctrl, const std::string& path) {
    return Call(ctrl, "SaveFigureFile", {FileArg(path)}) == "True";
}
// Returns the answer as text, so a test can tell an expected "False" from other outcomes.
std::string Load(IDispatch* ctrl, const std::string& path) { return Call(ctrl, "LoadFigureFile", {FileArg(path)}); }

// One figure of every kind, each with values other than its initial ones.
std::vector<ComPtr<IDispatch>> EveryKind() {
    // Callers rely on the order: figures go in by kind, 1 to 8, so in an empty list id and kind
    // agree.
    std::vector<ComPtr<IDispatch>> v;
    // n shifts the values from figure to figure, so a mix-up between records shows. The results
    // must stay within the property ranges, because a refused put would go unnoticed here: the
    // remainders keep BrushHatch in 0-7 (8 gives 0) and PenStyle in 0-6 (7 gives 0), and ShowScale
    // ends at 3 + 8 = 11, below 16.
    auto common = [](IDispatch* f, int n) {
        Put(f, "Tag", Text(("tag" + std::to_string(n)).c_str()));
        Put(f, "Detail", Variant::Text(Sjis("説明") + std::to_string(n)));
        Put(f, "FigureVisible", Variant::Bool(false));
        Put(f, "DetailVisible", Variant::Bool(false));
        Put(f, "xDetailOffset", Variant::I4(-7 - n));
        Put(f, "yDetailOffset", Variant::I4(11 + n));
        Put(f, "ShowScale", Variant::I4(3 + n));
        Put(f, "SelectFlag", Variant::Bool(true));
        Put(f, "PenColor", Variant::I4(0x123456 + n));
        Put(f, "PenWidth", Variant::I4(4 + n));
        Put(f, "BrushColor", Variant::I4(0x00FF00 + n));
        Put(f, "BrushHatch", Variant::I4(n % 8));
        Put(f, "PenStyle", Variant::I4(n % 7));
        Put(f, "CommentLineVisible", Variant::Bool(false));
    };
    // Adds n distinct points: i = 0 gives E139.100000/N35.201234, i = 1 gives
    // E139.110000/N35.221234. Two digits are enough for the counts used here, at most 5.
    auto points = [](IDispatch* f, int n) {
        for (int i = 0; i < n; ++i)
            Call(f, "AddPoint", {Text(("E139." + std::to_string(10 + i) + "0000").c_str()),
                                 Text(("N35." + std::to_string(20 + 2 * i) + "1234").c_str())});
    };
    auto one = [](IDispatch* f) { Call(f, "SetPosition", {Text("E138.590000"), Text("N36.003050")}); };
    {
        auto f = Make<C_FigRect>();
        Call(f.get(), "SetRectangle", {Text("E139.100000"), Text("N35.000000"), Text("E139.200000"), Text("N35.300000")});
        common(f.get(), 1);
        // The vector needs a reference of its own, since f gives its reference up at the end of
        // the block.
        v.push_back(ComPtr<IDispatch>(f.get()));
    }
    {
        auto f = Make<C_FigCircle>();
        one(f.get());
        common(f.get(), 2);
        Put(f.get(), "Radius", Variant::I4(1234));
        Put(f.get(), "CenterVisible", Variant::Bool(true));
        v.push_back(ComPtr<IDispatch>(f.get()));
    }
    {
        auto f = Make<C_FigPolyline>();
        points(f.get(), 3);
        common(f.get(), 3);
        Put(f.get(), "CommentConnectPosition", Variant::I4(2));
        Put(f.get(), "MouseHitcheckWidth", Variant::I4(9));
        v.push_back(ComPtr<IDispatch>(f.get()));
    }
    {
        auto f = Make<C_FigPolygon>();
        points(f.get(), 4);
        common(f.get(), 4);
        v.push_back(ComPtr<IDispatch>(f.get()));
    }
    {
        auto f = Make<C_FigString>();
        one(f.get());
        // Frame and font are not varied for the text figure, because they do not survive a save;
        // the test after the next one shows what they come back as.
        common(f.get(), 5);
        v.push_back(ComPtr<IDispatch>(f.get()));
    }
    {
        auto f = Make<C_FigPoint>();
        one(f.get());
        common(f.get(), 6);
        Put(f.get(), "IconID", Variant::I4(17));
        Put(f.get(), "IconColor", Variant::I4(0xABCDEF));
        v.push_back(ComPtr<IDispatch>(f.get()));
    }
    {
        auto f = Make<C_FigPolylineArea>();
        points(f.get(), 2);
        common(f.get(), 7);
        Put(f.get(), "AreaWidth", Variant::I4(250));
        v.push_back(ComPtr<IDispatch>(f.get()));
    }
    {
        auto f = Make<C_FigPolylineArrow>();
        points(f.get(), 5);
        common(f.get(), 8);
        Put(f.get(), "ArrowType", Variant::I4(4));
        Put(f.get(), "ArrowAngle", Variant::I4(30));
        Put(f.get(), "ArrowUnitType", Variant::I4(1));
        Put(f.get(), "ArrowLength", Variant::I4(40));
        Put(f.get(), "ArrowDir", Variant::I4(3));
        v.push_back(ComPtr<IDispatch>(f.get()));
    }
    return v;
}

TEST(QMFIGFileTest, EveryKindComesBackAsSavedInListOrder) {
    TempDir dir;
    const std::string path = dir / "every.fig";
    auto src = NewCtrl();
    const auto figs = EveryKind();
    for (const auto& f : figs) Call(src.get(), "AddFigure", {Variant::Dispatch(f.get())});
    ASSERT_TRUE(Save(src.get(), path));

    LinkedCtrl dst;
    EXPECT_EQ(Load(dst.ctrl.get(), path), "True");
    // Each figure is attached without a redraw, in file order, then the maps redraw once.
    EXPECT_EQ(dst.map->Take(), "Add(1,1,0) Add(2,2,0) Add(3,3,0) Add(4,4,0) Add(5,5,0) Add(6,6,0) Add(7,7,0) "
                               "Add(8,8,0) Redraw");
    ASSERT_EQ(Call(dst.ctrl.get(), "GetFigureCount"), "8");
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const auto back = FigAt(dst.ctrl.get(), i);
        // The saved figures still belong to src, so this compares two separate objects by their
        // values.
        EXPECT_EQ(Describe(back.get()), Describe(figs[i].get()));
        // Ownership must move to the loading control, or later changes of the figure would not
        // reach its maps.
        EXPECT_EQ(C_Fig::FromDispatch(back.get())->Owner(), dst.ctrl.get());
    }
    // The loaded figures are the control's own: their changes reach the map.
    Put(FigAt(dst.ctrl.get(), 1).get(), "Radius", Variant::I4(5));
    // Index 1 is figure id 2: the list counts from 0 and ids from 1.
    EXPECT_EQ(dst.map->Take(), "Set(0,2)");
}

TEST(QMFIGFileTest, ATextFigureComesBackWithTheInitialFontAndFrame) {
    TempDir dir;
    const std::string path = dir / "text.fig";
    auto src = NewCtrl();
    auto s = Make<C_FigString>();
    Put(s.get(), "FrameColor", Variant::I4(0x112233));
    Put(s.get(), "FrameVisible", Variant::Bool(false));
    // Changes the font object that the figure holds, so that the saved figure really differs from
    // the initial state in its font too.
    DispatchDriver::Borrowing(Variant(DispatchDriver::Borrowing(s.get()).GetByName("Font").value()).dispatch())
        .PutByName("Bold", {Variant::Bool(true)});
    Call(src.get(), "AddFigure", {Variant::Dispatch(s.get())});
    ASSERT_TRUE(Save(src.get(), path));
    auto dst = NewCtrl();
    ASSERT_EQ(Load(dst.get(), path), "True");
    const auto back = FigAt(dst.get(), 0);
    // The file has no room for frame or font, so the loaded figure shows what a new one has, not
    // the 0x112233, hidden and bold of the saved one.
    EXPECT_EQ(Get(back.get(), "FrameColor"), "-1");
    EXPECT_EQ(Get(back.get(), "FrameVisible"), "True");
    const Variant font = DispatchDriver::Borrowing(back.get()).GetByName("Font").value();
    EXPECT_EQ(Get(font.dispatch(), "Bold"), "False");
    EXPECT_EQ(Get(font.dispatch(), "Name"), "ＭＳ Ｐゴシック");
}

TEST(QMFIGFileTest, AnEmptyListIsTwoZeroBytesAndLoadsAsNothingWithARedraw) {
    TempDir dir;
    const std::string path = dir / "empty.fig";
    LinkedCtrl l;
    ASSERT_TRUE(Save(l.ctrl.get(), path));
    // The two bytes are the 16-bit figure count; no record follows.
    EXPECT_EQ(ReadBytes(path), (Bytes{0, 0}));
    EXPECT_EQ(Load(l.ctrl.get(), path), "True");
    // Even a load that adds nothing redraws the maps.
    EXPECT_EQ(l.map->Take(), "Redraw");
    EXPECT_EQ(Call(l.ctrl.get(), "GetFigureCount"), "0");
}

// The fields of the common part as the format lays them out, for a figure with initial values at
// position (x, y).
void Common(Builder& b, std::int32_t type, std::int32_t x, std::int32_t y, bool full = true) {
    // A text is a length byte and then its bytes, so an empty one is a single 0. With both texts
    // empty the whole part is 1 + 12 + 4 + 1 + 12 + 8 + 8 + 8 + 8 = 62 bytes, a number the offsets
    // in later tests are built on.
    b.U8(0);                    // Tag
    b.I32(type).I32(x).I32(y);  // FigureType, position
    b.I32(1);                   // FigureVisible
    b.U8(0);                    // Detail
    b.I32(1).I32(50).I32(-30);  // DetailVisible, offsets
    b.I32(0).I32(0);            // ShowScale, SelectFlag
    b.I32(0).I32(1);            // PenColor, PenWidth
    b.I32(0xFFFFFF).I32(1);     // BrushColor, BrushHatch
    // Records of schema 160 end before these two values.
    if (full) b.I32(1).I32(1);  // PenStyle, CommentLineVisible
}
// Writes the header that introduces a class at its first use: the marker 0xFFFF, the schema, the
// name's length and the name with no terminator. It takes 6 bytes plus the name, so 17 for
// C_FigCircle. Later records of the class carry a reference in its place.
void NewClass(Builder& b, const std::string& name, std::uint16_t schema = 200) {
    b.U16(0xFFFF).U16(schema).U16(static_cast<std::uint16_t>(name.size())).Raw(name);
}

// Compares a whole saved file with one laid out by hand, which pins the shared counter: a class
// takes a number when it is first named and every figure takes one after it.
TEST(QMFIGFileTest, ClassReferencesAreNumberedOverClassesAndFiguresAlike) {
    TempDir dir;
    const std::string path = dir / "refs.fig";
    auto ctrl = NewCtrl();
    const std::int32_t x = AbsX(139, 1), y = AbsY(35, 1);
    std::vector<ComPtr<C_Fig>> keep;
    for (int i = 0; i < 4; ++i) {
        ComPtr<C_Fig> f = i == 2 ? ComPtr<C_Fig>(Make<C_FigPolygon>()) : ComPtr<C_Fig>(Make<C_FigCircle>());
        // All four figures get the same place, so the records differ only in class and trailing
        // fields.
        if (i != 2) Call(f.get(), "SetPosition", {Text("E139.030000"), Text("N35.010000")});
        if (i == 2) Call(f.get(), "AddPoint", {Text("E139.030000"), Text("N35.010000")});
        Call(ctrl.get(), "AddFigure", {Variant::Dispatch(f.get())});
        keep.push_back(f);
    }
    ASSERT_TRUE(Save(ctrl.get(), path));
    // Circle A: class 1, figure 2; circle B: figure 3; polygon C: class 4, figure 5; circle D: 6.
    Builder b;
    b.U16(4);
    NewClass(b, "C_FigCircle");
    Common(b, 2, x, y);
    // Radius and CenterVisible, both still initial.
    b.I32(0).I32(0);
    // A class reference is 0x8000 plus the class number, here class 1. Circle B follows without a
    // new header and takes number 3.
    b.U16(0x8001);
    Common(b, 2, x, y);
    b.I32(0).I32(0);
    NewClass(b, "C_FigPolygon");
    Common(b, 4, x, y);
    // The polygon's point count and its one point, which is also its position.
    b.I32(1).I32(x).I32(y);
    // The circle class keeps number 1 although another class came in between.
    b.U16(0x8001);
    Common(b, 2, x, y);
    b.I32(0).I32(0);
    EXPECT_EQ(ReadBytes(path), b.b);
}

// Feeds the loader a file that mixes an old schema with the current one. Each stored value is
// checked through the figure's description, and the values an old record lacks must be filled in.
TEST(QMFIGFileTest, AHandLaidFileLoadsFieldByField) {
    TempDir dir;
    const std::string path = dir / "hand.fig";
    Builder b;
    b.U16(3);
    // A polyline of schema 160: no PenStyle, CommentLineVisible or its two trailing fields.
    NewClass(b, "C_FigPolyline", 160);
    // Tag "abc", kind 3, the position and FigureVisible 0.
    b.U8(3).Raw("abc").I32(3).I32(AbsX(139, 0)).I32(AbsY(35, 0)).I32(0);
    // The label is 4 bytes in CP932. Then come DetailVisible 0, the offsets -5 and 6, ShowScale
    // 16, SelectFlag 1, PenColor 255, PenWidth 300, BrushColor 65280 and BrushHatch 7.
    b.U8(4).Raw(Sjis("地図")).I32(0).I32(-5).I32(6).I32(16).I32(1).I32(0x0000FF).I32(300).I32(0x00FF00).I32(7);
    // The point count, then x and y of each point. AbsX(139, 1) reads back as E139.030000 and
    // AbsY(35, 1) as N35.010000, so a step is 0.03 in x and 0.01 in y.
    b.I32(2).I32(AbsX(139, 1)).I32(AbsY(35, 1)).I32(AbsX(139, 2)).I32(AbsY(35, 2));
    // A rectangle right after the polyline's points: x of sMinX, y of sMaxY, x of sMaxX, y of sMinY.
    NewClass(b, "C_FigRect");
    Common(b, 1, AbsX(139, 5), AbsY(35, 5));
    b.I32(AbsX(139, 2)).I32(AbsY(35, 9)).I32(AbsX(139, 8)).I32(AbsY(35, 1));
    // A second polyline of the same (old) class: its schema is the class's.
    b.U16(0x8001);
    b.U8(0).I32(3).I32(AbsX(139, 0)).I32(AbsY(35, 0)).I32(1).U8(0).I32(1).I32(0).I32(0).I32(0).I32(0).I32(0)
        .I32(1).I32(0).I32(1);
    // No points. The record ends here, as the old schema has no trailing fields; reading it by the
    // current schema would run past its end.
    b.I32(0);
    b.I32(0x55);  // trailing bytes after the last record are not read
    WriteBytes(path, b.b);

    LinkedCtrl l;
    ASSERT_EQ(Load(l.ctrl.get(), path), "True");
    ASSERT_EQ(Call(l.ctrl.get(), "GetFigureCount"), "3");
    // PenStyle 1, CommentLineVisible True and the two zeros before the points are not in the
    // record: they are the initial values, kept where schema 160 stores nothing.
    EXPECT_EQ(Describe(FigAt(l.ctrl.get(), 0).get()),
              "FigureType=3 FigureVisible=False BrushColor=65280 BrushHatch=7 Detail=地図 DetailVisible=False "
              "xDetailOffset=-5 yDetailOffset=6 CommentLineVisible=True PenColor=255 PenWidth=300 PenStyle=1 "
              "ShowScale=16 SelectFlag=True Tag=abc CommentConnectPosition=0 MouseHitcheckWidth=0 "
              "Points=E139.030000/N35.010000;E139.060000/N35.020000; Pos=E139.000000/N35.000000");
    // The position is the stored one, not the centre of the corners.
    EXPECT_EQ(Describe(FigAt(l.ctrl.get(), 1).get()),
              "FigureType=1 FigureVisible=True BrushColor=16777215 BrushHatch=1 Detail= DetailVisible=True "
              "xDetailOffset=50 yDetailOffset=-30 CommentLineVisible=True PenColor=0 PenWidth=1 PenStyle=1 "
              "ShowScale=0 SelectFlag=False Tag= Rect=E139.060000,N35.010000,E139.240000,N35.090000 "
              "Pos=E139.150000/N35.050000");
    EXPECT_EQ(Get(FigAt(l.ctrl.get(), 2).get(), "GetPointCount"), "0");
    EXPECT_EQ(Call(FigAt(l.ctrl.get(), 2).get(), "GetPointCount"), "0");
}

TEST(QMFIGFileTest, TheCountEscapeAndTheWideClassIndexAreRead) {
    TempDir dir;
    const std::string path = dir / "escape.fig";
    Builder b;
    // 0xFFFF in the 16-bit count says that the real count follows in 32 bits, here 2.
    b.U16(0xFFFF).I32(2);
    NewClass(b, "C_FigPoint");
    Common(b, 6, AbsX(139, 0), AbsY(35, 0));
    b.I32(3).I32(-1);
    // 0x7FFF announces a 32-bit reference. Its top bit marks a class and the rest is the number,
    // so 0x80000001 means class 1, the same as the short form 0x8001.
    b.U16(0x7FFF).I32(0x80000001);
    Common(b, 6, AbsX(139, 1), AbsY(35, 0));
    b.I32(4).I32(-1);
    WriteBytes(path, b.b);
    auto ctrl = NewCtrl();
    ASSERT_EQ(Load(ctrl.get(), path), "True");
    ASSERT_EQ(Call(ctrl.get(), "GetFigureCount"), "2");
    EXPECT_EQ(Get(FigAt(ctrl.get(), 1).get(), "IconID"), "4");
}

// A short reference has 15 bits for the number, so class 32,768 needs the wide form. The test
// checks the written bytes and then loads the same file back.
TEST(QMFIGFileTest, ClassNumbersPastFifteenBitsUseTheWideFormBothWays) {
    TempDir dir;
    const std::string path = dir / "wide.fig";
    auto ctrl = NewCtrl();
    // 32,766 circles take numbers 1 to 32,767: the point class gets 32,768.
    std::vector<ComPtr<C_Fig>> keep;
    for (int i = 0; i < 32766; ++i) {
        auto f = Make<C_FigCircle>();
        // The control must hold its own reference, since f is released at the end of each turn.
        ctrl->AttachFigure(f.get(), false);
    }
    // Two points are needed: the first introduces the class by name, and only the second refers
    // back to it by number.
    for (int i = 0; i < 2; ++i) {
        auto p = Make<C_FigPoint>();
        Put(p.get(), "IconID", Variant::I4(10 + i));
        ctrl->AttachFigure(p.get(), false);
    }
    ASSERT_TRUE(Save(ctrl.get(), path));
    const Bytes bytes = ReadBytes(path);
    // The wide marker, then the class bit with number 32,768: 0x80000000 + 0x8000 = 0x80008000,
    // six bytes in all.
    const Bytes tail = Builder().U16(0x7FFF).I32(0x80008000).b;
    ASSERT_GT(bytes.size(), 70u);
    // The last record: its class reference, then the common part (62 bytes) and two values.
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - 70 - 6));
    auto back = NewCtrl();
    ASSERT_EQ(Load(back.get(), path), "True");
    ASSERT_EQ(Call(back.get(), "GetFigureCount"), "32768");
    // 32,766 circles and two points make 32,768 figures, so the last index is 32,767 and holds the
    // second point with IconID 10 + 1.
    EXPECT_EQ(Get(FigAt(back.get(), 32767).get(), "IconID"), "11");
    EXPECT_EQ(Get(FigAt(back.get(), 32767).get(), "FigureType"), "6");
}

// A load does not replace the list. The figure already held keeps id 1, the first load adds ids 2
// and 3 and the second adds 4 and 5, each load with a redraw of its own.
TEST(QMFIGFileTest, LoadingTwiceDoublesTheFiguresWithNewIds) {
    TempDir dir;
    const std::string path = dir / "twice.fig";
    auto src = NewCtrl();
    auto a = Make<C_FigCircle>();
    Call(a.get(), "SetPosition", {Text("E139.030000"), Text("N35.010000")});
    auto b = Make<C_FigPolygon>();
    Call(b.get(), "AddPoint", {Text("E139.030000"), Text("N35.010000")});
    Call(src.get(), "AddFigure", {Variant::Dispatch(a.get())});
    Call(src.get(), "AddFigure", {Variant::Dispatch(b.get())});
    ASSERT_TRUE(Save(src.get(), path));
    LinkedCtrl l;
    auto held = Make<C_FigPoint>();
    l.Add(held.get());
    l.map->Take();
    ASSERT_EQ(Load(l.ctrl.get(), path), "True");
    ASSERT_EQ(Load(l.ctrl.get(), path), "True");
    EXPECT_EQ(l.map->Take(), "Add(2,2,0) Add(3,4,0) Redraw Add(4,2,0) Add(5,4,0) Redraw");
    EXPECT_EQ(Call(l.ctrl.get(), "GetFigureCount"), "5");
    // Indexes 3 and 4 are the second load's figures, which must equal the saved ones just as the
    // first load's do.
    EXPECT_EQ(Describe(FigAt(l.ctrl.get(), 3).get()), Describe(a.get()));
    EXPECT_EQ(Describe(FigAt(l.ctrl.get(), 4).get()), Describe(b.get()));
}

// The stored FigureType is 6 but the class is the circle, so the figure reports 2 and the map is
// told kind 2. The class also decides how the trailing fields are read: 77 becomes the radius.
TEST(QMFIGFileTest, ARecordsKindIsItsClasssWhateverTheRecordSays) {
    TempDir dir;
    const std::string path = dir / "kind.fig";
    Builder b;
    b.U16(1);
    NewClass(b, "C_FigCircle");
    Common(b, 6, AbsX(139, 0), AbsY(35, 0));
    b.I32(77).I32(1);
    WriteBytes(path, b.b);
    LinkedCtrl l;
    ASSERT_EQ(Load(l.ctrl.get(), path), "True");
    EXPECT_EQ(l.map->Take(), "Add(1,2,0) Redraw");
    EXPECT_EQ(Get(FigAt(l.ctrl.get(), 0).get(), "FigureType"), "2");
    EXPECT_EQ(Get(FigAt(l.ctrl.get(), 0).get(), "Radius"), "77");
}

// A valid file of a circle and a polygon, and its damaged forms.
Bytes GoodFile() {
    // The layout that the damage offsets count on: count at 0, circle header at 2, its common part
    // at 19, its two values at 81, polygon header at 89, its common part at 107, its points at
    // 169, end at 189. Any change here moves those offsets.
    Builder b;
    b.U16(2);
    NewClass(b, "C_FigCircle");
    Common(b, 2, AbsX(139, 0), AbsY(35, 0));
    b.I32(10).I32(0);
    NewClass(b, "C_FigPolygon");
    Common(b, 4, AbsX(139, 0), AbsY(35, 0));
    b.I32(2).I32(AbsX(139, 0)).I32(AbsY(35, 0)).I32(AbsX(139, 1)).I32(AbsY(35, 1));
    return b.b;
}

// Loading is all or nothing. Each damaged file is loaded into a control that already holds a
// figure, and that very figure must be all that is left in the list, with nothing sent to the map.
TEST(QMFIGFileTest, DamagedFilesAreRefusedAndTheHeldFiguresStay) {
    const Bytes good = GoodFile();
    // Count, circle header (6 + 11), common part and two values: 89.
    const std::size_t polygonAt = 2 + 6 + 11 + 62 + 8;
    // Overwrites bytes in a copy and keeps the length, so a patch has to fit inside the file. What
    // follows the patch stays: after the wide marker at polygonAt come the old schema 200 and name
    // length 12, read together as 0x000C00C8, whose top bit is clear and which is thus no class.
    auto with = [&](std::size_t at, const Bytes& patch) {
        Bytes b = good;
        std::copy(patch.begin(), patch.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    auto i32 = [](std::int64_t v) { return Builder().I32(v).b; };
    // 89 + 18 bytes of polygon header + 62 of common part = 169, where the point count lies.
    const std::size_t pointsAt = polygonAt + 6 + 12 + 62;
    // Several cases attack the shared numbering. Before the polygon, number 1 is the circle class
    // and 2 is the circle itself, so 0x8002 names a figure as a class and 0x8005 a number not
    // given yet. The pen width lies at 61: 19 for the start of the common part, then 42 bytes of
    // fields before it. The text length 200 exceeds the 169 bytes left after it.
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty file", {}},
        {"one byte", {0}},
        {"a class this library does not have", with(8, Bytes{'X'})},
        {"the base class", [] {
             // C_Fig is a class of the library but has no kind, so a record of it cannot become a
             // listed figure.
             Builder b;
             b.U16(1);
             NewClass(b, "C_Fig");
             Common(b, 0, AbsX(139, 0), AbsY(35, 0));
             return b.b;
         }()},
        {"an object reference", with(polygonAt, Bytes{0x02, 0x00})},
        {"a class index never given", with(polygonAt, Bytes{0x05, 0x80})},
        {"a figure's number as class", with(polygonAt, Bytes{0x02, 0x80})},
        {"a wide object reference", with(polygonAt, Builder().U16(0x7FFF).b)},
        {"a huge count", with(0, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
        {"more figures than records", with(0, Bytes{3, 0})},
        {"a huge point count", with(pointsAt, i32(0x7FFFFFFF))},
        {"a negative point count", with(pointsAt, i32(-1))},
        {"a pen width out of range", with(2 + 6 + 11 + 1 + 12 + 4 + 1 + 24, i32(301))},
        {"a negative radius", with(2 + 6 + 11 + 62, i32(-1))},
        {"a position beyond the pole", with(2 + 6 + 11 + 1 + 8, i32(0x7FFFFFFF))},
        {"a text longer than the file", with(2 + 6 + 11, Bytes{200})},
        {"a tag of 256 bytes", [] {
             Builder b;
             b.U16(1);
             NewClass(b, "C_FigPoint");
             // A length byte of 0xFF announces a 16-bit length. 256 is one more than the Tag
             // property accepts, although the file really holds that many bytes.
             b.U8(0xFF).U16(256).Raw(std::string(256, 'a'));
             Builder c;
             Common(c, 6, AbsX(139, 0), AbsY(35, 0));
             // Skips the first byte, the empty Tag that Common writes, as the long tag above
             // stands in its place.
             b.b.insert(b.b.end(), c.b.begin() + 1, c.b.end());
             b.I32(0).I32(0);
             return b.b;
         }()},
    };
    TempDir dir;
    const std::string path = dir / "bad.fig";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.file);
        LinkedCtrl l;
        auto held = Make<C_FigPoint>();
        l.Add(held.get());
        // Drops the add of the held figure from the log, so that the check below sees the load
        // alone.
        l.map->Take();
        Boxes boxes;
        EXPECT_EQ(Load(l.ctrl.get(), path), "False");
        EXPECT_EQ(boxes.texts, std::vector<std::string>{kReadText});
        EXPECT_EQ(l.map->Take(), "");
        EXPECT_EQ(Call(l.ctrl.get(), "GetFigureCount"), "1");
        // Compares the object itself, not its values: the held figure must not have been replaced
        // by a copy.
        EXPECT_EQ(FigAt(l.ctrl.get(), 0).get(), static_cast<IDispatch*>(held.get()));
    }
    // The good file itself loads, and every shorter piece of it is refused.
    WriteBytes(path, good);
    auto ok = NewCtrl();
    ASSERT_EQ(Load(ok.get(), path), "True");
    EXPECT_EQ(Call(ok.get(), "GetFigureCount"), "2");
    // Cuts at every length from 0 to 188, so the end falls inside each field once. A count of 0
    // afterwards shows that a complete circle record before the cut is not kept.
    for (std::size_t n = 0; n < good.size(); ++n) {
        WriteBytes(path, Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
        auto c = NewCtrl();
        Boxes boxes;
        ASSERT_EQ(Load(c.get(), path), "False") << n;
        ASSERT_EQ(Call(c.get(), "GetFigureCount"), "0") << n;
    }
}

// Both failures use the same message with the path appended, and they answer False. The log stays
// empty: a load that could not open its file does not redraw.
TEST(QMFIGFileTest, FilesThatCannotBeOpenedAreReportedWithTheirNames) {
    TempDir dir;
    const std::string missing = dir / "none.fig";
    const std::string noFolder = dir / "no/such/folder.fig";
    LinkedCtrl l;
    Boxes boxes;
    EXPECT_EQ(Load(l.ctrl.get(), missing), "False");
    EXPECT_EQ(Call(l.ctrl.get(), "SaveFigureFile", {FileArg(noFolder)}), "False");
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{std::string(kOpenText) + "\r\n" + missing,
                                                     std::string(kOpenText) + "\r\n" + noFolder}));
    EXPECT_EQ(l.map->Take(), "");
}

TEST(QMFIGFileTest, SavingReplacesTheOldFileWhole) {
    TempDir dir;
    const std::string path = dir / "over.fig";
    // Longer than the new content, so old bytes left behind would show up in the comparison.
    WriteBytes(path, Bytes(5000, 0xEE));
    auto ctrl = NewCtrl();
    ASSERT_TRUE(Save(ctrl.get(), path));
    EXPECT_EQ(ReadBytes(path), (Bytes{0, 0}));
    // A folder where the file should be: the save fails and the folder stays.
    const std::string folder = dir / "folder.fig";
    fs::create_directory(folder);
    Boxes boxes;
    EXPECT_EQ(Call(ctrl.get(), "SaveFigureFile", {FileArg(folder)}), "False");
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(fs::is_directory(folder));
}

// Calls the reader without a control. The list still holds the two figures of the first read when
// the second fails one byte short, so an empty list proves that the reader clears its output and
// does not merely leave it alone.
TEST(QMFIGFileTest, TheArchiveReaderLeavesNothingOnFailure) {
    FigList figs;
    Bytes good = GoodFile();
    ASSERT_TRUE(ReadFigureArchive(good, &figs));
    EXPECT_EQ(figs.size(), 2u);
    good.pop_back();
    EXPECT_FALSE(ReadFigureArchive(good, &figs));
    EXPECT_TRUE(figs.empty());
}

}  // namespace
