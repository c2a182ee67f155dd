// The map engine's exports for drawing styles: the per-map view table (colours, visibility,
// symbol settings and block-map styles, addressed by kind and item), the fixed palette and the
// road and block drawing types.
//
// Every export takes the map id first and works on that map; an unknown map gives 0 (no result
// code) unless said otherwise. Failed argument checks store a result code that OVMapGetResult
// returns: 4002 kind, 4001 item (symbols, block maps), 4003 item of the colours or a colour
// value, 4004 mask or selector; they are made in that order and change nothing.
//
// Kinds and items count from 1. Symbols: kinds 1..8. Colours and visibility: kinds 1..5.
// Block maps: kinds 1..5. Colours are palette indices.
#pragma once

#include "platform/dc.h"

#ifndef OVMAP_EXPORT
#define OVMAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Map symbols: visible (0/1) and large (0/1).
OVMAP_EXPORT int OVMapGetViewSymbol(int id, int kind, int item, int* visible, int* large);
OVMAP_EXPORT int OVMapGetDefaultViewSymbol(int id, int kind, int item, int* visible, int* large);
OVMAP_EXPORT int OVMapSetViewSymbol(int id, int kind, int item, int visible, int large);
// what: 1 visibility, 2 size, 3 both from the defaults.
OVMAP_EXPORT int OVMapDefaultViewSymbol(int id, int kind, int item, int what);
// Draws the sample symbol of a symbol item into dc, centred on (x, y), large when large is not
// 0, clipped to the 34 x 34 dots at the dc's origin. The last argument is not used.
OVMAP_EXPORT int OVMapDispViewSymbol(int id, plat::Dc* dc, int x, int y, int kind, int item,
                                     int large, int unused);

// Colours (palette index) and visibility of the colour kinds.
OVMAP_EXPORT int OVMapGetViewColor(int id, int kind, int item, int* colour);
OVMAP_EXPORT int OVMapGetDefaultViewColor(int id, int kind, int item, int* colour);
OVMAP_EXPORT int OVMapSetViewColor(int id, int kind, int item, int colour);
OVMAP_EXPORT int OVMapDefaultViewColor(int id, int kind, int item);
OVMAP_EXPORT int OVMapGetViewVisible(int id, int kind, int item, int* visible);
OVMAP_EXPORT int OVMapGetDefaultViewVisible(int id, int kind, int item, int* visible);
OVMAP_EXPORT int OVMapSetViewVisible(int id, int kind, int item, int visible);
OVMAP_EXPORT int OVMapDefaultViewVisible(int id, int kind, int item);

// Block maps: colour (1..252 when set), visible (0/1), pattern (0/1); mask bits 1 colour,
// 2 visibility, 4 pattern (the reset takes the whole fill byte).
OVMAP_EXPORT int OVMapGetViewGaiku(int id, int kind, int item, int* colour, int* visible,
                                   int* pattern);
OVMAP_EXPORT int OVMapGetDefaultViewGaiku(int id, int kind, int item, int* colour, int* visible,
                                          int* pattern);
OVMAP_EXPORT int OVMapSetViewGaiku(int id, int kind, int item, int colour, int visible,
                                   int pattern, int mask);
OVMAP_EXPORT int OVMapDefaultViewGaiku(int id, int kind, int item, int mask);

// The block type of the last completed redraw (-1 before the first; 0 for an unknown map); the
// setter stores the type for the next redraw (not 0: city blocks drawn at the finest level).
OVMAP_EXPORT int OVMapGetGaikuType(int id);
OVMAP_EXPORT int OVMapSetGaikuType(int id, int type);
// Road type: 1 layered roads with casings (the default), 0 one pass; other values fail with
// 4004. The getter gives -1 for an unknown map. No redraw.
OVMAP_EXPORT int OVMapGetRoadType(int id);
OVMAP_EXPORT int OVMapSetRoadType(int id, int type);
// Road map type 0, 1 or 2 (anything else: 0 without a code); the setter redraws the map and
// returns the redraw's result. The getter gives -1 for an unknown map.
OVMAP_EXPORT int OVMapGetRoadMapType(int id);
OVMAP_EXPORT int OVMapSetRoadMapType(int id, int type);

// The whole view table of a map: 349 entries of 12 bytes (4,188 bytes). An unknown map gives 0
// with result code 2003.
OVMAP_EXPORT int OVMapGetUserLut(int id, void* buffer);
OVMAP_EXPORT int OVMapSetUserLut(int id, const void* table);

// The palette colour of an index (low byte used) as 0x00RRGGBB; no map is selected.
OVMAP_EXPORT int OVMapGetPalColor(int id, int index);

// These select the map and do nothing else; they return 0.
OVMAP_EXPORT int OVMapAddCSVLayer(int id, const char* fileName);
OVMAP_EXPORT int OVMapSaveCSVLayer(int id, const char* fileName);
OVMAP_EXPORT int OVMapReadQMTable(int id, const char* fileName);
OVMAP_EXPORT int OVMapSaveQMTable(int id, const char* fileName);
OVMAP_EXPORT int OVMapReadViewTable(int id, const char* fileName);
OVMAP_EXPORT int OVMapSaveViewTable(int id, const char* fileName);
