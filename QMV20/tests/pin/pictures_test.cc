// User pictures, pin icons from files and their picture objects, and back pictures: through
// the members by name, and seen on the map in the window's pixels.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pin_fixture.h"

namespace {

using namespace plat;

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kGreen = 0x00C000;
constexpr std::uint32_t kYellow = 0xFFFF00;

class PicturesTest : public qmv20_test::PinFixture {
protected:
    PicturesTest() : PinFixture("qmv20pict") {}

    // A control placed and initialised, with no window yet.
    void PlaceNew() {
        UseSampleData();
        ctrl = Place();
        ASSERT_EQ(c.InitNew(), S_OK);
    }
    // Shows the placed control over the sample data.
    void ShowPlaced() {
        ASSERT_EQ(c.Show(400, 300), S_OK);
        c.Put("CenterX", Variant::Text(qmv20_test::kPinLon));
        c.Put("CenterY", Variant::Text(qmv20_test::kPinLat));
        c.Put("MapScale", Variant::I4(11));
        c.Repaint();
        id = ctrl->MapId();
    }
    bool AddPicture(const ComPtr<IDispatch>& p) {
        return c.Call("AddPicture", {Variant::Dispatch(p.get())}).boolVal() != 0;
    }
    std::int32_t EntryPinIcon(const std::string& file) {
        return c.Call("EntryPinIcon", {Variant::Text(file)}).i4();
    }
    void AddBack(const std::string& key, const std::string& file, int x1, int y1, int x2, int y2) {
        auto [ax, ay] = At(x1, y1);
        auto [bx, by] = At(x2, y2);
        c.Call("AddBackBitmap", {Variant::Text(key), Variant::Text(file), Variant::Text(ax), Variant::Text(ay),
                                 Variant::Text(bx), Variant::Text(by)});
    }
};

TEST_F(PicturesTest, UserPictureListTakes257PicturesAndDeletesInRange) {
    PlaceNew();
    std::vector<ComPtr<IDispatch>> pics;
    for (int i = 0; i < 257; ++i) {
        pics.push_back(Picture(static_cast<std::uint32_t>(i)));
        ASSERT_TRUE(AddPicture(pics.back())) << i;
    }
    EXPECT_FALSE(AddPicture(pics[0]));
    EXPECT_EQ(c.Call("GetIconCount").i4(), 257);
    EXPECT_FALSE(c.Call("DelPicture", {Variant::I4(-1)}).boolVal());
    EXPECT_FALSE(c.Call("DelPicture", {Variant::I4(257)}).boolVal());
    EXPECT_TRUE(c.Call("DelPicture", {Variant::I4(0)}).boolVal());
    EXPECT_EQ(c.Call("GetIconCount").i4(), 256);
    // The later pictures moved down one place.
    EXPECT_EQ(c.Call("GetBitMapHolder", {Variant::I4(0)}).dispatch(), pics[1].get());
    EXPECT_EQ(c.Call("GetBitMapHolder", {Variant::I4(255)}).dispatch(), pics[256].get());
    EXPECT_EQ(c.Call("GetBitMapHolder", {Variant::I4(256)}).dispatch(), nullptr);
    EXPECT_EQ(c.Call("GetBitMapHolder", {Variant::I4(-1)}).dispatch(), nullptr);
}

TEST_F(PicturesTest, EntryPinIconGivesIdsAfterTheUserPictures) {
    PlaceNew();
    for (std::uint32_t rgb : {kRed, kGreen, kYellow}) ASSERT_TRUE(AddPicture(Picture(rgb)));
    ShowPlaced();
    EXPECT_EQ(OVMapGetIconCount(id), 3);
    const std::string file = WriteBmp("pin.bmp", kBlue);
    EXPECT_EQ(EntryPinIcon(file), 257);
    EXPECT_EQ(OVMapGetIconCount(id), 4);  // engine index 11
    EXPECT_EQ(c.Call("GetIconCount").i4(), 4);
    EXPECT_EQ(EntryPinIcon(file), 258);

    // Refused: another ending, a missing file, a damaged picture. The engine keeps nothing.
    std::ofstream(dir / "c" / "bad.bmp", std::ios::binary) << "BM not a picture";
    std::ofstream(dir / "c" / "pin.gif", std::ios::binary) << "GIF89a";
    for (const char* f : {"C:\\pin.gif", "C:\\missing.bmp", "C:\\bad.bmp"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(Raised([&] { EntryPinIcon(f); }).first, static_cast<SCODE>(0x80030057));
    }
    EXPECT_EQ(OVMapGetIconCount(id), 5);
    EXPECT_EQ(c.Call("GetIconCount").i4(), 5);

    // A layer named by an entry icon's id reads back with that id.
    ASSERT_NE(c.Call("AddLayer", {Variant::I4(1), Variant::Bool(true), Variant::Text("L"), Variant::I4(258)})
                  .boolVal(),
              0);
    int vis = 0, icon = 0;
    char text[256] = {};
    ASSERT_EQ(OVMapGetPinLayer(id, 1, &vis, text, &icon), 1);
    EXPECT_EQ(icon, 12);
    std::int32_t back = 0;
    VARIANT_BOOL v = 0;
    Bstr comment;
    c.Call("GetLayer", {Variant::I4(1), Variant::RefBool(&v), Variant::RefStr(&comment), Variant::RefI4(&back)});
    EXPECT_EQ(back, 258);

    // Pictures added or deleted while the window exists reach the engine with the next
    // window: the ids of the file icons stay as they were.
    ASSERT_TRUE(AddPicture(Picture(kBlue)));
    EXPECT_TRUE(c.Call("DelPicture", {Variant::I4(0)}).boolVal());
    ASSERT_TRUE(AddPicture(Picture(kBlue)));
    EXPECT_EQ(c.Call("GetIconCount").i4(), 6);
    ASSERT_NE(c.Call("SetLayer", {Variant::I4(1), Variant::Bool(true), Variant::Text("L"), Variant::I4(257)})
                  .boolVal(),
              0);
    ASSERT_EQ(OVMapGetPinLayer(id, 1, &vis, text, &icon), 1);
    EXPECT_EQ(icon, 11);
    c.Call("GetLayer", {Variant::I4(1), Variant::RefBool(&v), Variant::RefStr(&comment), Variant::RefI4(&back)});
    EXPECT_EQ(back, 257);
    EXPECT_EQ(EntryPinIcon(file), 259);
}

// With 3 user pictures, id 300 is engine index 54 and reads back as 300.
TEST_F(PicturesTest, LayerIconIdAboveTheUserPicturesRoundTrips) {
    PlaceNew();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(AddPicture(Picture(kRed)));
    ShowPlaced();
    const std::string file = WriteBmp("pin.bmp", kBlue);
    for (int i = 0; i < 44; ++i) ASSERT_EQ(EntryPinIcon(file), 257 + i);
    ASSERT_NE(c.Call("AddLayer", {Variant::I4(1), Variant::Bool(true), Variant::Text("L"), Variant::I4(300)})
                  .boolVal(),
              0);
    int vis = 0, icon = 0;
    char text[256] = {};
    ASSERT_EQ(OVMapGetPinLayer(id, 1, &vis, text, &icon), 1);
    EXPECT_EQ(icon, 54);
    Variant a, b, idOut;
    c.Call("GetLayerVbs", {Variant::I4(1), Variant::RefVariant(&a), Variant::RefVariant(&b), Variant::RefVariant(&idOut)});
    EXPECT_EQ(idOut.i4(), 300);
    // One id further is not registered.
    EXPECT_EQ(c.Call("SetLayer", {Variant::I4(1), Variant::Bool(true), Variant::Text("L"), Variant::I4(301)})
                  .boolVal(),
              0);
    EXPECT_EQ(LastErr().first, 20007);
}

// With 250 user pictures the last user picture keeps id 257 and the first file icon takes the
// id after it: each names its own picture on the map.
TEST_F(PicturesTest, ManyUserPicturesAndFileIconsNeverShareAnId) {
    PlaceNew();
    for (int i = 0; i < 249; ++i) ASSERT_TRUE(AddPicture(Picture(kGreen)));
    ASSERT_TRUE(AddPicture(Picture(kRed)));  // user picture 249: id 257
    ShowPlaced();
    ASSERT_EQ(OVMapGetIconCount(id), 250);
    EXPECT_EQ(EntryPinIcon(WriteBmp("blue.bmp", kBlue)), 258);
    ASSERT_NE(c.Call("AddLayer", {Variant::I4(1), Variant::Bool(true), Variant::Text("L"), Variant::I4(0)})
                  .boolVal(),
              0);
    auto add = [&](int unit, int wx, int wy, int icon) {
        auto [x, y] = At(wx, wy);
        return c.Call("AddUnit", {Variant::I4(1), Variant::I4(unit), Variant::Text(x), Variant::Text(y),
                                  Variant::I4(-1), Variant::Text(""), Variant::I4(icon)})
                   .boolVal() != 0;
    };
    ASSERT_TRUE(add(1, 120, 150, 257));
    ASSERT_TRUE(add(2, 280, 150, 258));
    c.Pump();
    EXPECT_EQ(Shot().Pixel(120, 150), kRed);
    EXPECT_EQ(Shot().Pixel(280, 150), kBlue);
    Bstr x, y, name;
    std::int32_t colour = 0, icon = 0;
    c.Call("GetUnit", {Variant::I4(1), Variant::I4(1), Variant::RefStr(&x), Variant::RefStr(&y),
                       Variant::RefI4(&colour), Variant::RefStr(&name), Variant::RefI4(&icon)});
    EXPECT_EQ(icon, 257);
    c.Call("GetUnit", {Variant::I4(1), Variant::I4(2), Variant::RefStr(&x), Variant::RefStr(&y),
                       Variant::RefI4(&colour), Variant::RefStr(&name), Variant::RefI4(&icon)});
    EXPECT_EQ(icon, 258);
}

// A user picture and a file icon on pins, in their own colours and, for a bitmap, tinted.
TEST_F(PicturesTest, UserPictureAndFileIconShowOnPins) {
    PlaceNew();
    ASSERT_TRUE(AddPicture(Picture(kRed)));
    ASSERT_TRUE(AddPicture(ComPtr<IDispatch>()));  // no picture: holds its place
    ASSERT_TRUE(AddPicture(Picture(kYellow)));
    ShowPlaced();
    const Dib before = Shot().Clone();
    EXPECT_EQ(EntryPinIcon(WriteBmp("blue.bmp", kBlue)), 257);
    ASSERT_NE(c.Call("AddLayer", {Variant::I4(1), Variant::Bool(true), Variant::Text("L"), Variant::I4(8)})
                  .boolVal(),
              0);
    auto add = [&](int unit, int wx, int wy, int colour, int icon) {
        auto [x, y] = At(wx, wy);
        return c.Call("AddUnit", {Variant::I4(1), Variant::I4(unit), Variant::Text(x), Variant::Text(y),
                                  Variant::I4(colour), Variant::Text(""), Variant::I4(icon)})
                   .boolVal() != 0;
    };
    ASSERT_TRUE(add(1, 100, 100, -1, 8));     // the first user picture
    ASSERT_TRUE(add(2, 200, 100, -1, 257));   // the file icon
    ASSERT_TRUE(add(3, 300, 100, -1, -1));    // the layer's picture
    ASSERT_TRUE(add(4, 100, 200, -1, 10));    // the third user picture, after the empty one
    c.Pump();
    const Dib shot = Shot();
    EXPECT_EQ(shot.Pixel(100, 100), kRed);
    EXPECT_EQ(shot.Pixel(200, 100), kBlue);
    EXPECT_EQ(shot.Pixel(300, 100), kRed);
    EXPECT_EQ(shot.Pixel(100, 200), kYellow);
    // The icon box is 16 x 16 round the pin.
    EXPECT_EQ(shot.Pixel(107, 107), kRed);
    EXPECT_EQ(shot.Pixel(100, 120), before.Pixel(100, 120));
}

TEST_F(PicturesTest, CreatePinIconPictureDispReadsPictureFiles) {
    PlaceNew();
    const std::string bmp = WriteBmp("p.bmp", kBlue, 20, 10);
    ComPtr<IDispatch> p(c.Call("CreatePinIconPictureDisp", {Variant::Text(bmp)}).dispatch());
    ASSERT_TRUE(p);
    DispatchDriver drv = DispatchDriver::Borrowing(p.get());
    EXPECT_EQ(drv.Get(DISPID_PICT_TYPE).i2(), PICTYPE_BITMAP);
    EXPECT_EQ(PictureObject::FromDispatch(p.get())->PixelWidth(), 20);
    // Missing, empty and damaged files give no picture and record nothing.
    std::ofstream(dir / "c" / "empty.bmp", std::ios::binary).flush();
    std::ofstream(dir / "c" / "short.bmp", std::ios::binary) << std::string("BM\x40\x00\x00\x00", 6);
    for (const char* f : {"C:\\none.bmp", "C:\\empty.bmp", "C:\\short.bmp", "C:\\"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(c.Call("CreatePinIconPictureDisp", {Variant::Text(f)}).dispatch(), nullptr);
    }
    EXPECT_EQ(LastErr().first, 0);
}

TEST_F(PicturesTest, BackBitmapsLieOnTheirRectangleUntilRemoved) {
    PlaceNew();
    ShowPlaced();
    const Dib before = Shot().Clone();
    const std::string green = WriteBmp("green.bmp", kGreen);
    const std::string yellow = WriteBmp("yellow.bmp", kYellow);

    // Position texts the extension library refuses; a file the engine cannot read.
    auto [ax, ay] = At(50, 50);
    auto [bx, by] = At(150, 120);
    auto call = [&](const std::string& file, const std::string& x1, const std::string& y1) {
        return Raised([&] {
            c.Call("AddBackBitmap", {Variant::Text("k"), Variant::Text(file), Variant::Text(x1), Variant::Text(y1),
                                     Variant::Text(bx), Variant::Text(by)});
        });
    };
    EXPECT_EQ(call(green, "E139", ay), std::make_pair(static_cast<SCODE>(0x800A2712), Sjis("東経の値が不正です。")));
    EXPECT_EQ(call(green, ay, ay), std::make_pair(static_cast<SCODE>(0x800A2712), Sjis("東経の値が不正です。")));
    EXPECT_EQ(call(green, ax, "N35.99"), std::make_pair(static_cast<SCODE>(0x800A2712), Sjis("北緯の値が不正です。")));
    EXPECT_EQ(call("C:\\none.bmp", ax, ay),
              std::make_pair(static_cast<SCODE>(0x80030057), Sjis("背景ビットマップの登録に失敗しました。")));
    // Refusals add nothing: removing the key finds none.
    EXPECT_EQ(Raised([&] { c.Call("RemoveBackBitmap", {Variant::Text("k")}); }),
              std::make_pair(static_cast<SCODE>(0x80030057), Sjis("指定のキーは存在しません。")));

    // Two pictures under one key: removing the key removes the first only.
    AddBack("k", green, 50, 50, 150, 120);
    AddBack("k", yellow, 250, 150, 350, 250);
    AddBack("K", green, 250, 30, 350, 100);  // keys are compared with their case
    c.Pump();
    EXPECT_EQ(Shot().Pixel(100, 85), kGreen);
    EXPECT_EQ(Shot().Pixel(300, 200), kYellow);
    EXPECT_EQ(Shot().Pixel(300, 60), kGreen);
    c.Call("RemoveBackBitmap", {Variant::Text("k")});
    c.Pump();
    EXPECT_EQ(Shot().Pixel(100, 85), before.Pixel(100, 85));
    EXPECT_EQ(Shot().Pixel(300, 200), kYellow);
    c.Call("RemoveBackBitmap", {Variant::Text("k")});
    c.Pump();
    EXPECT_EQ(Shot().Pixel(300, 200), before.Pixel(300, 200));
    EXPECT_EQ(Shot().Pixel(300, 60), kGreen);
    c.Call("ClearBackBitmap");
    c.Pump();
    EXPECT_EQ(Shot().Pixel(300, 60), before.Pixel(300, 60));
    c.Call("ClearBackBitmap");  // empty: nothing happens
    EXPECT_EQ(LastErr().first, 0);
}

}  // namespace
