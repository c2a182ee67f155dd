// Picture objects: reading bitmaps and icons, refusing what is no picture, and their exchange.
#include "platform/pictobj.h"

#include <gtest/gtest.h>

#include "platform/picture.h"

namespace plat {
namespace {

// Builds small picture files in memory and loads them as picture objects, then refuses damaged
// input and passes pictures through a property bag. The loader has to tell bitmaps from icons by
// their bytes alone. A loaded object keeps the original file bytes, and these are what the
// exchange stores, so a picture comes back byte for byte. The two coloured pixels sit in opposite
// corners of a 3 x 2 image, so a flipped or mirrored decode would show.
std::vector<std::uint8_t> SmallBmp() {
    Dib d = Dib::Create(3, 2);
    d.SetPixel(0, 0, 0x00FF0000);
    d.SetPixel(2, 1, 0x000000FF);
    return EncodeBmp(d, 24);
}

// Appends the low byte first, as BMP and ICO files need; Put32 likewise writes the low word first.
void Put16(std::vector<std::uint8_t>& v, unsigned x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& v, unsigned x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// A 1 x 1 icon with a 32-bit image, written from the ICO layout: directory, entry, DIB header
// with the height doubled, one pixel, one mask row.
std::vector<std::uint8_t> TinyIco() {
    std::vector<std::uint8_t> v;
    Put16(v, 0);
    Put16(v, 1);
    Put16(v, 1);
    v.insert(v.end(), {1, 1, 0, 0});
    Put16(v, 1);
    Put16(v, 32);
    // Image size: 40 bytes of header, 4 for the pixel and 4 for the mask row, which is padded to
    // 32 bits. The offset 22 that follows is the 6-byte directory plus one 16-byte entry.
    Put32(v, 40 + 4 + 4);
    Put32(v, 22);
    Put32(v, 40);
    Put32(v, 1);
    Put32(v, 2);
    Put16(v, 1);
    Put16(v, 32);
    // The remaining six header fields; these 24 bytes bring the DIB header to its 40.
    for (int i = 0; i < 6; ++i) Put32(v, 0);
    Put32(v, 0xFF00FF00);  // the pixel, opaque green
    Put32(v, 0);           // mask row
    return v;
}

TEST(PictureObject, ReadsBitmapsAndIcons) {
    auto bmp = SmallBmp();
    ComPtr<PictureObject> p = PictureObject::Load(bmp);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetType(), PICTYPE_BITMAP);
    EXPECT_EQ(p->PixelWidth(), 3);
    EXPECT_EQ(p->Bitmap().Pixel(0, 0), 0x00FF0000u);
    EXPECT_EQ(p->Bitmap().Pixel(2, 1), 0x000000FFu);
    EXPECT_EQ(p->GetWidth(), 79);   // 3 px at 96 dpi = 0.79375 mm
    // Sizes are in hundredths of a millimetre, rounded to nearest: 52.9 becomes 53, where cutting
    // off would give 52.
    EXPECT_EQ(p->GetHeight(), 53);  // 2 px = 0.529 mm
    EXPECT_EQ(p->Bytes(), bmp);
    DispatchDriver d = DispatchDriver::Owning(static_cast<IDispatch*>(p.get()));
    EXPECT_EQ(d.GetByName("Type")->i2(), PICTYPE_BITMAP);
    EXPECT_EQ(d.GetByName("width")->i4(), 79);

    ComPtr<PictureObject> icon = PictureObject::Load(TinyIco());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->GetType(), PICTYPE_ICON);
    EXPECT_EQ(icon->IconImage().Width(), 1);
}

TEST(PictureObject, RefusesWhatIsNoPicture) {
    auto bmp = SmallBmp();
    // 20 bytes end inside the info header, which starts at byte 14.
    std::vector<std::uint8_t> cut(bmp.begin(), bmp.begin() + 20);
    std::vector<std::uint8_t> text{'h', 'e', 'l', 'l', 'o'};
    auto ico = TinyIco();
    // Bytes 8 and 9 of the entry are the low half of the image size, which becomes 65535 in a file
    // of 70 bytes.
    ico[6 + 8] = 0xFF;  // an image size far beyond the file
    ico[6 + 9] = 0xFF;
    for (const auto& bytes : {cut, text, std::vector<std::uint8_t>{}, ico})
        EXPECT_FALSE(LoadPicture(bytes));
}

TEST(PictureObject, ExchangeKeepsTheFileBytes) {
    ComPtr<IDispatch> pic = LoadPicture(SmallBmp());
    ComPtr<IDispatch> none;
    PropertyBag bag;
    {
        PropExchange save(bag, PropExchange::Mode::Save);
        EXPECT_TRUE(ExchangePicture(save, "ControlPicture0", pic));
        // Saving an empty picture succeeds, but loading it below returns false, just as for a
        // missing key.
        EXPECT_TRUE(ExchangePicture(save, "ControlPicture1", none));
    }
    // The bag accepts any picture bytes without decoding them; the refusal comes when the exchange
    // loads them.
    bag.Set("Broken", PictureData{{'B', 'M', 1, 2}});
    PropertyBag back = PropertyBag::Parse(bag.Serialize());
    PropExchange load(back, PropExchange::Mode::Load);
    ComPtr<IDispatch> a, b, c, d;
    EXPECT_TRUE(ExchangePicture(load, "ControlPicture0", a));
    ASSERT_TRUE(a);
    EXPECT_EQ(PictureObject::FromDispatch(a.get())->Bytes(), SmallBmp());
    EXPECT_FALSE(ExchangePicture(load, "ControlPicture1", b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(ExchangePicture(load, "Broken", c));
    EXPECT_FALSE(c);
    EXPECT_FALSE(ExchangePicture(load, "Missing", d));
    EXPECT_FALSE(d);
}

}  // namespace
}  // namespace plat
