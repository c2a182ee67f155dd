// The graphics layer: bitmaps, device contexts, drawing objects, text, pictures and printing.
#pragma once

#include "platform/dc.h"
#include "platform/dib.h"
#include "platform/gdi_objects.h"
#include "platform/gdi_types.h"
#include "platform/picture.h"
