// Picture objects.
#include "platform/pictobj.h"

#include "platform/fontobj.h"
#include "platform/picture.h"

namespace PLAT_VISIBLE plat {

namespace {
// Converts pixels to hundredths of a millimetre, 2540 to the inch, rounding to nearest by adding
// half the divisor. With kScreenDpi at 96, 10 pixels give (25400 + 48) / 96 = 265. The product is
// 64-bit so that large sizes do not overflow.
std::int32_t ToHimetric(int pixels) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(pixels) * 2540 + kScreenDpi / 2) / kScreenDpi);
}
}  // namespace

// Chooses the reader from the leading bytes and returns an empty pointer when they match neither
// form or the reader fails.
ComPtr<PictureObject> PictureObject::Load(std::span<const std::uint8_t> bytes) {
    ComPtr<PictureObject> p = ComPtr<PictureObject>::Adopt(new PictureObject);
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        p->bitmap_ = ReadBmp(bytes);
        if (!p->bitmap_) return {};
        // Set only after decoding succeeded, because PixelWidth and PixelHeight use type_ to
        // decide whether bitmap_ or icon_ is read.
        p->type_ = PICTYPE_BITMAP;
    } else if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && (bytes[2] == 1 || bytes[2] == 2) &&
               bytes[3] == 0) {
        p->icon_ = ReadIcon(bytes);
        if (!p->icon_) return {};
        p->type_ = PICTYPE_ICON;
    } else {
        return {};
    }
    // The source bytes are kept as given, so ExchangePicture can save them without encoding the
    // image again.
    p->bytes_.assign(bytes.begin(), bytes.end());
    return p;
}

// Yields null for a dispatch object of another class as well as for null.
PictureObject* PictureObject::FromDispatch(IDispatch* d) {
    if (!d) return nullptr;
    return dynamic_cast<PictureObject*>(d);
}

int PictureObject::PixelWidth() const {
    return type_ == PICTYPE_BITMAP ? bitmap_.Width() : type_ == PICTYPE_ICON ? icon_.Width() : 0;
}

int PictureObject::PixelHeight() const {
    return type_ == PICTYPE_BITMAP ? bitmap_.Height() : type_ == PICTYPE_ICON ? icon_.Height() : 0;
}

std::int32_t PictureObject::GetWidth() const { return ToHimetric(PixelWidth()); }
std::int32_t PictureObject::GetHeight() const { return ToHimetric(PixelHeight()); }

const DispatchTable& PictureObject::DispTable() const {
    static const DispatchTable table("IPictureDisp", IID_IPictureDisp, {
        PropertyGet<&PictureObject::GetType>("Type", DISPID_PICT_TYPE),
        PropertyGet<&PictureObject::GetWidth>("Width", DISPID_PICT_WIDTH),
        PropertyGet<&PictureObject::GetHeight>("Height", DISPID_PICT_HEIGHT),
    });
    return table;
}

ComPtr<IDispatch> LoadPicture(std::span<const std::uint8_t> bytes) {
    ComPtr<PictureObject> p = PictureObject::Load(bytes);
    return p ? ComPtr<IDispatch>(static_cast<IDispatch*>(p.get())) : ComPtr<IDispatch>();
}

bool ExchangePicture(PropExchange& px, std::string_view key, ComPtr<IDispatch>& picture) {
    PictureData data;
    if (px.IsLoading()) {
        // Dropped before reading, so a missing, empty or undecodable picture leaves the caller
        // with none instead of the old one.
        picture.reset();
        if (!px.Picture(key, data) || data.bytes.empty()) return false;
        picture = LoadPicture(data.bytes);
        return static_cast<bool>(picture);
    }
    // A null picture or one of another class leaves data empty. The key is still written, and
    // loading it later returns false.
    if (PictureObject* p = PictureObject::FromDispatch(picture.get())) data.bytes = p->Bytes();
    return px.Picture(key, data);
}

}  // namespace plat
