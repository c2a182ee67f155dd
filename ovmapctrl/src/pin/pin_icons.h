// Pin pictures: the eight built-in bitmaps and the selection mark, the pictures a caller
// registers, and the picture an icon index names.
#pragma once

#include <cstdint>

#include "pin_store.h"
#include "platform/gdi_objects.h"

// The picture of an icon index: a bitmap (drawn in a colour) or an icon; none for an index that
// names no picture.
struct PinPicture {
    const plat::Dib* bitmap = nullptr;
    const plat::Icon* icon = nullptr;
};
PinPicture PinPictureOf(const PinState& state, std::int32_t iconIndex);

// The selection mark drawn around a selected pin.
const plat::Icon& PinSelectionMark();
