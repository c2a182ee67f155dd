// Picture objects (the automation picture, IPictureDisp): a bitmap or an icon read from the bytes
// of a BMP, ICO or CUR file.
//
// A picture keeps the bytes it was read from, so that a container can persist it (the P values
// of a property bag) and read it back the same. Its automation properties are Type (PICTYPE_*),
// Width and Height (HIMETRIC, 0.01 mm, at the screen resolution).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"
#include "platform/dib.h"
#include "platform/dispatch.h"
#include "platform/gdi_objects.h"
#include "platform/propbag.h"

namespace PLAT_VISIBLE plat {

inline constexpr IID IID_IPictureDisp = Guid("{7BF80981-BF32-101A-8BBB-00AA00300CAB}");

inline constexpr DISPID DISPID_PICT_TYPE = 3;
inline constexpr DISPID DISPID_PICT_WIDTH = 4;
inline constexpr DISPID DISPID_PICT_HEIGHT = 5;

inline constexpr std::int16_t PICTYPE_NONE = 0;
inline constexpr std::int16_t PICTYPE_BITMAP = 1;
inline constexpr std::int16_t PICTYPE_ICON = 3;

class PictureObject final : public DispatchObject {
public:
    // Reads a BMP file ("BM") or an ICO or CUR file (reserved 0, type 1 or 2); null when the
    // bytes are neither or the reader refuses them.
    static ComPtr<PictureObject> Load(std::span<const std::uint8_t> bytes);
    // The picture object behind a dispatch pointer, when it is one of ours; null otherwise.
    static PictureObject* FromDispatch(IDispatch* d);

    std::int16_t GetType() const { return type_; }
    std::int32_t GetWidth() const;   // HIMETRIC
    std::int32_t GetHeight() const;  // HIMETRIC
    int PixelWidth() const;
    int PixelHeight() const;
    // The bitmap of a PICTYPE_BITMAP picture (empty otherwise).
    const Dib& Bitmap() const { return bitmap_; }
    // The icon of a PICTYPE_ICON picture (empty otherwise).
    const Icon& IconImage() const { return icon_; }
    // The file bytes the picture was read from.
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

protected:
    const DispatchTable& DispTable() const override;

private:
    PictureObject() = default;
    std::int16_t type_ = PICTYPE_NONE;
    Dib bitmap_;
    Icon icon_;
    std::vector<std::uint8_t> bytes_;
};

// The picture of the file at `bytes`, as IDispatch; null when it cannot be read (the stand-in for
// loading a picture from a stream).
ComPtr<IDispatch> LoadPicture(std::span<const std::uint8_t> bytes);

// Property exchange of a picture under `key`: loading gives the stored picture, or null when the
// key is missing, holds no picture or holds bytes that are not a readable picture; saving writes
// the bytes of our picture objects and "no picture" for anything else.
bool ExchangePicture(PropExchange& px, std::string_view key, ComPtr<IDispatch>& picture);

}  // namespace plat
