// The pin file: its reader over damaged and edge-case data, and AddCSVLayer putting the pins of
// a file with Japanese comments on the map and reading them back by name.
#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "pin_fixture.h"
#include "qmv20/pin_file.h"

namespace {

using namespace plat;
using qmv20::PinFileContent;
using qmv20::ReadPinFile;

PinFileContent Read(const std::string& text) {
    return ReadPinFile(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

const char* const kLine = "1,1,Shops,0,10,E139.4535129,N35.4045044,0,Store A,0,1,300";

TEST(PinFileReader, FieldsOfALine) {
    const PinFileContent f = Read(std::string(kLine) + "\r\n");
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_FALSE(f.formatError);
    const qmv20::PinFileLine& l = f.lines[0];
    EXPECT_EQ(l.layerId, 1);
    EXPECT_EQ(l.layerVisible, 1);
    EXPECT_EQ(l.layerComment, "Shops");
    EXPECT_EQ(l.layerPinIconId, 0);
    EXPECT_EQ(l.unitId, 10);
    EXPECT_EQ(l.longitude, "E139.4535129");
    EXPECT_EQ(l.latitude, "N35.4045044");
    EXPECT_EQ(l.iconColour, 0);
    EXPECT_EQ(l.unitComment, "Store A");
    EXPECT_EQ(l.commentVisible, 1);
    EXPECT_EQ(l.unitPinIconId, 300);
}

TEST(PinFileReader, WholeLinesOrAFormatError) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t lines;
        bool formatError;
    };
    const std::string l = kLine;
    const Case cases[] = {
        {"empty", "", 0, false},
        {"one line", l + "\r\n", 1, false},
        {"no final line end", l, 1, false},
        {"two lines", l + "\r\n" + l + "\r\n", 2, false},
        {"extra empty line", l + "\r\n\r\n", 1, true},
        {"blank line between", l + "\r\n\r\n" + l + "\r\n", 1, true},
        {"eleven fields", "1,1,a,0,10,E139.4535129,N35.4045044,0,b,0,1\r\n" + l, 0, true},
        {"thirteen fields", l + ",5\r\n", 0, true},
        {"field 12 followed by a comma", l + ",", 0, true},
        {"text after the last line", l + "\r\nxyz", 1, true},
        {"line feeds alone end no line", l + "\n" + l + "\n", 0, true},
        {"lone CR dropped", "1,1,Sh\rops,0,10,E139.4535129,N35.4045044,0,St\rore A,0,1,300\r", 1, false},
        {"a lone CR after the last line end", l + "\r\n\r", 1, false},
        {"lone CRs after the last line end", l + "\r\n" + l + "\r\n\r\r", 2, false},
        {"a lone CR then an empty line", l + "\r\n\r\r\n", 1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const PinFileContent f = Read(k.text);
        EXPECT_EQ(f.lines.size(), k.lines);
        EXPECT_EQ(f.formatError, k.formatError);
    }
    EXPECT_EQ(Read("1,1,Sh\rops,0,10,E1,N1,0,St\rore A,0,1,300").lines.at(0).unitComment, "Store A");
}

TEST(PinFileReader, NumbersAndLongFields) {
    const PinFileContent f =
        Read("  -12,+7,c, 3x,abc,E1,N1,99999999999,d,0,-99999999999,\t42\r\n");
    ASSERT_EQ(f.lines.size(), 1u);
    const qmv20::PinFileLine& l = f.lines[0];
    EXPECT_EQ(l.layerId, -12);
    EXPECT_EQ(l.layerVisible, 7);
    EXPECT_EQ(l.layerPinIconId, 3);
    EXPECT_EQ(l.unitId, 0);
    EXPECT_EQ(l.iconColour, 2147483647);
    EXPECT_EQ(l.commentVisible, -2147483647 - 1);
    EXPECT_EQ(l.unitPinIconId, 42);

    // A comment of 200 double-byte characters keeps 127 of them (254 bytes), never half of
    // one; a comment of ASCII keeps 255 bytes; position texts keep 15.
    std::string jp;
    for (int i = 0; i < 200; ++i) jp += Sjis("駅");
    const std::string ascii(400, 'a');
    const PinFileContent g = Read("1," + ascii + ",x,0,1,E139.45351290000001,N35.4045044000000,0," + jp +
                                  ",0,1,0\r\n");
    ASSERT_EQ(g.lines.size(), 1u);
    EXPECT_EQ(g.lines[0].unitComment.size(), 254u);
    EXPECT_EQ(g.lines[0].unitComment, jp.substr(0, 254));
    EXPECT_EQ(g.lines[0].longitude, "E139.4535129000");
    EXPECT_EQ(g.lines[0].latitude, "N35.40450440000");
    std::string odd = "a" + jp;  // the 255th byte would be a lead byte
    const PinFileContent h = Read("1,1," + odd + ",0,1,E1,N1,0,x,0,1,0");
    ASSERT_EQ(h.lines.size(), 1u);
    EXPECT_EQ(h.lines[0].layerComment, odd.substr(0, 255));
    const PinFileContent k = Read("1,1,x,0,1,E1,N1,0,x,0,1,0" + std::string("\r\n") + "1,1,a" + jp);
    EXPECT_EQ(k.lines.size(), 1u);
    EXPECT_TRUE(k.formatError);
}

class PinFileTest : public qmv20_test::PinFixture {
protected:
    PinFileTest() : PinFixture("qmv20csv") {}
    void SetUp() override {
        PinFixture::SetUp();
        if (HasFatalFailure()) return;
        ShowMap();
    }
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / "c" / name, std::ios::binary) << bytes;
        return "C:\\" + name;
    }
    bool Import(const std::string& file) {
        return c.Call("AddCSVLayer", {Variant::Text(file)}).boolVal() != 0;
    }
    // A line of the pin file for a pin at a window point.
    std::string Line(int layer, int visible, const std::string& layerComment, int layerIcon, int unit, int wx,
                     int wy, int colour, const std::string& comment, int shown, int icon) {
        auto [x, y] = At(wx, wy);
        return std::to_string(layer) + "," + std::to_string(visible) + "," + layerComment + "," +
               std::to_string(layerIcon) + "," + std::to_string(unit) + "," + x + "," + y + "," +
               std::to_string(colour) + "," + comment + ",0," + std::to_string(shown) + "," +
               std::to_string(icon) + "\r\n";
    }
    int Units(int layer) { return OVMapGetPinUnitCount(id, layer); }
};

// A file with Japanese comments in CP932: its layers and pins are in the engine, on the map
// and readable by name.
TEST_F(PinFileTest, ImportsLayersAndPinsWithJapaneseComments) {
    const Dib before = Shot().Clone();
    const std::string text = Line(1, 1, Sjis("コンビニ"), 2, 10, 100, 200, -1, Sjis("東京駅前店"), 1, -1) +
                             Line(1, 1, Sjis("コンビニ"), 2, 11, 300, 200, -1, Sjis("八重洲口"), 0, 0) +
                             Line(2, 0, Sjis("非表示"), 0, 1, 200, 50, -1, Sjis("隠れ"), 1, 1);
    ASSERT_TRUE(Import(WriteFile("pins.csv", text)));
    EXPECT_EQ(LastErr().first, 0);
    int vis = 0, icon = 0;
    char comment[256] = {};
    ASSERT_EQ(OVMapGetPinLayer(id, 1, &vis, comment, &icon), 1);
    EXPECT_EQ(vis, 1);
    EXPECT_EQ(std::string(comment), Sjis("コンビニ"));
    EXPECT_EQ(icon, 2);
    ASSERT_EQ(OVMapGetPinLayer(id, 2, &vis, comment, &icon), 1);
    EXPECT_EQ(vis, 0);
    EXPECT_EQ(Units(1), 2);
    EXPECT_EQ(Units(2), 1);

    PinUnitRecord r{};
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 10, &r), 1);
    EXPECT_EQ(r.commentVisible, 1);
    EXPECT_EQ(r.commentX, 40);
    EXPECT_EQ(r.commentY, -40);
    EXPECT_EQ(r.iconIndex, -1);
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 11, &r), 1);
    EXPECT_EQ(r.commentVisible, 0);
    EXPECT_EQ(r.iconIndex, 0);

    Bstr x, y, name;
    std::int32_t colour = 0, pinIcon = 0;
    ASSERT_NE(c.Call("GetUnit", {Variant::I4(1), Variant::I4(10), Variant::RefStr(&x), Variant::RefStr(&y),
                                 Variant::RefI4(&colour), Variant::RefStr(&name), Variant::RefI4(&pinIcon)})
                  .boolVal(),
              0);
    EXPECT_EQ(Cp932(name), Sjis("東京駅前店"));
    EXPECT_EQ(Cp932(x), At(100, 200).first);

    // Drawn: the layer's filled square at unit 10, the filled circle at unit 11, the comment
    // box of unit 10 up and to the right; nothing of the hidden layer.
    c.Pump();
    const Dib shot = Shot();
    EXPECT_EQ(shot.Pixel(100, 200), 0x000000u);
    EXPECT_EQ(shot.Pixel(300, 200), 0x000000u);
    int changed = 0;
    for (int yy = 150; yy < 170; ++yy)
        for (int xx = 120; xx < 160; ++xx) changed += shot.Pixel(xx, yy) != before.Pixel(xx, yy);
    EXPECT_GT(changed, 50);
    EXPECT_EQ(shot.Pixel(200, 50), before.Pixel(200, 50));
}

// A line naming layer 1 visible with icon 0 and pin 10 with its
// comment shown and icon index 51 (44 file icons registered, no user pictures).
TEST_F(PinFileTest, IconIdsOfTheFileGoThroughTheConversion) {
    const std::string bmp = WriteBmp("pin.bmp", 0x0000FF);
    for (int i = 0; i < 44; ++i) ASSERT_EQ(c.Call("EntryPinIcon", {Variant::Text(bmp)}).i4(), 257 + i);
    ASSERT_TRUE(Import(WriteFile("a.csv", std::string(kLine) + "\r\n")));
    PinUnitRecord r{};
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 10, &r), 1);
    EXPECT_EQ(r.iconIndex, 51);
    EXPECT_EQ(r.commentVisible, 1);
    EXPECT_STREQ(r.comment, "Store A");
    int vis = 0, icon = -1;
    char comment[256] = {};
    ASSERT_EQ(OVMapGetPinLayer(id, 1, &vis, comment, &icon), 1);
    EXPECT_EQ(icon, 0);
    EXPECT_STREQ(comment, "Shops");
    // Without its final line end the line is taken too; a second line for layer 1 changes it.
    ASSERT_TRUE(Import(WriteFile("b.csv", "1,0,Other,3,11,E139.4535129,N35.4045044,0,B,0,0,0")));
    ASSERT_EQ(OVMapGetPinLayer(id, 1, &vis, comment, &icon), 1);
    EXPECT_EQ(vis, 0);
    EXPECT_STREQ(comment, "Other");
    EXPECT_EQ(icon, 3);
    EXPECT_EQ(Units(1), 2);
}

TEST_F(PinFileTest, FilesThatCannotBeReadAreRefused) {
    const std::string cannot = Sjis("ﾌｧｲﾙが読み込めませんでした。");
    WriteFile("empty.csv", "");
    std::filesystem::create_directories(dir / "c" / "folder.csv");
    const std::string longName = "C:\\" + std::string(260, 'a') + ".csv";
    for (const std::string& f : {std::string("C:\\missing.csv"), std::string("C:\\empty.csv"),
                                 std::string("C:\\folder.csv"), longName}) {
        SCOPED_TRACE(f.substr(0, 40));
        EXPECT_FALSE(Import(f));
        EXPECT_EQ(LastErr(), std::make_pair(0, cannot));
    }
    EXPECT_EQ(OVMapGetPinLayerCount(id), 0);
}

// Damaged files: the complete lines before the damage stay and are drawn, the damaged line adds
// nothing, and the import answers the format error.
TEST_F(PinFileTest, DamagedFilesKeepTheLinesBeforeTheDamage) {
    const std::string failed = Sjis("ﾌｧｲﾙの読み込みに失敗しました。");
    const std::string good = Line(1, 1, "L", 0, 1, 100, 100, -1, "a", 0, 0);
    struct Case {
        const char* name;
        std::string tail;
    };
    const Case cases[] = {
        {"extra empty line", "\r\n"},
        {"too few fields", "1,1,L,0,2,E139.4600,N35.4052,0,b,0,1\r\n"},
        {"too many fields", "1,1,L,0,2,E139.4600,N35.4052,0,b,0,1,0,9\r\n"},
        {"comma after field 12", "1,1,L,0,2,E139.4600,N35.4052,0,b,0,1,0,"},
        {"text after the last line", "garbage"},
    };
    int layer = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ++layer;
        std::string text = good + k.tail;
        text.replace(0, 1, std::to_string(layer));
        EXPECT_FALSE(Import(WriteFile("bad.csv", text)));
        EXPECT_EQ(LastErr(), std::make_pair(0, failed));
        EXPECT_EQ(Units(layer), 1);
        PinUnitRecord r{};
        EXPECT_EQ(OVMapGetPinUnit(id, layer, 2, &r), 0);
        OVMapDelPinLayer(id, layer);
    }
    // The pins of the lines taken are on the map.
    ASSERT_FALSE(Import(WriteFile("bad.csv", good + "\r\n")));
    c.Pump();
    EXPECT_EQ(Shot().Pixel(100, 100), 0x000000u);
}

// A line the engine refuses ends the import with the engine's message; the line adds nothing,
// not even its layer, and a layer it would have changed keeps its settings.
TEST_F(PinFileTest, ARefusedLineIsNotHalfTaken) {
    const std::string first = Line(1, 1, "one", 0, 1, 100, 100, -1, "a", 0, 0);
    // A position outside the service area in a new layer.
    ASSERT_FALSE(Import(WriteFile("f.csv", first + "2,1,two,0,1,E100.0000,N35.4052,0,b,0,1,0\r\n" +
                                               Line(3, 1, "three", 0, 1, 200, 200, -1, "c", 0, 0))));
    EXPECT_EQ(LastErr().first, 2033);
    EXPECT_EQ(Units(1), 1);
    EXPECT_EQ(OVMapGetPinLayerCount(id), 1);
    // A bad bearing text in a line for a layer that exists: its settings stay.
    ASSERT_FALSE(Import(WriteFile("g.csv", "1,0,changed,4,2,bad,text,0,b,0,1,0\r\n")));
    EXPECT_EQ(LastErr().first, 2033);
    int vis = 0, icon = 0;
    char comment[256] = {};
    ASSERT_EQ(OVMapGetPinLayer(id, 1, &vis, comment, &icon), 1);
    EXPECT_EQ(vis, 1);
    EXPECT_STREQ(comment, "one");
    EXPECT_EQ(icon, 0);
    EXPECT_EQ(Units(1), 1);
    // A unit id already present, a layer id of 0, an icon id not registered.
    ASSERT_FALSE(Import(WriteFile("h.csv", Line(1, 1, "one", 0, 1, 150, 150, -1, "dup", 0, 0))));
    EXPECT_EQ(LastErr().first, 20006);
    ASSERT_FALSE(Import(WriteFile("i.csv", Line(0, 1, "zero", 0, 1, 150, 150, -1, "z", 0, 0))));
    EXPECT_EQ(LastErr().first, 20005);
    ASSERT_FALSE(Import(WriteFile("j.csv", Line(5, 1, "five", 0, 1, 150, 150, -1, "z", 0, 260))));
    EXPECT_EQ(LastErr().first, 20007);
    EXPECT_EQ(OVMapGetPinLayerCount(id), 1);
    // A long Japanese comment is kept whole characters only.
    std::string jp;
    for (int i = 0; i < 200; ++i) jp += Sjis("駅");
    ASSERT_TRUE(Import(WriteFile("k.csv", Line(1, 1, "one", 0, 3, 150, 150, -1, jp, 1, 0))));
    PinUnitRecord r{};
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 3, &r), 1);
    EXPECT_EQ(std::string(r.comment), jp.substr(0, 254));
}

// A container program in a process of its own puts the pins of a file on the map by name and
// reads them back.
TEST_F(PinFileTest, ContainerProgramImportsAndReadsBackByName) {
    ASSERT_TRUE(RegisterLibrary());
    WriteFile("pins.csv", Line(3, 1, Sjis("駅"), 0, 10, 200, 150, -1, Sjis("東京駅前店"), 1, 2));
    const qmv20_test::ProgramRun r = qmv20_test::RunContainer(
        "--show --set MapDir=Q: --set CenterX=" + std::string(qmv20_test::kPinLon) + " --set CenterY=" +
        qmv20_test::kPinLat + " --set MapScale=11 --call 'AddCSVLayer=C:\\pins.csv' --call GetUnit=3,10" +
        " --call GetLayerCount --call HitCheckUnitByPoint=" + At(200, 150).first + "," + At(200, 150).second);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("AddCSVLayer -> True"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("GetUnit -> True"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("psName = \"東京駅前店\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("nPinIconID = 2"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("GetLayerCount -> 1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("HitCheckUnitByPoint -> 1"), std::string::npos) << r.output;
}

}  // namespace
