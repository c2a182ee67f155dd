// The toolbox's arrow pictures, kept as generated data (toolbox_images.py writes
// toolbox_images.cc): 29 x 29 rows of letters (W white, D dark grey, F face, P pressed face,
// K black, G grey) under the bitmap resource ids of the arrow buttons.
#pragma once

struct ToolboxImage {
    int resourceId;
    const char* rows[29];
};
extern const ToolboxImage kToolboxImages[24];
