// The scale bar's arrow pictures, kept as generated data (sbar_images.py writes sbar_images.cc):
// 16 x 16 rows of letters (W white, D dark grey, F face, P pressed face, K black, G grey) under
// the bitmap resource ids of the arrow buttons.
#pragma once

struct ScaleBarImage {
    int resourceId;
    const char* rows[16];
};
extern const ScaleBarImage kScaleBarImages[12];
