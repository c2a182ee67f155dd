// The on-map widgets: the direction mark, the scale bar and the traffic time caption, each drawn
// into its own tile of the surface (the first two can be dragged); the back pictures; the home
// mark; the mesh grid and the mesh-code labels; the distance rings.
//
// Everything here works on the current map. The drawing calls run inside the redraw's drawing
// pass (the tiles are drawn after it, into their own bitmaps).
#pragma once

#include <cstdint>

#include "geodata/coords.h"
#include "mesh_list.h"

struct MapLayerHooks;
struct MapSurface;

inline constexpr int kMapWidgetDirection = 0;
inline constexpr int kMapWidgetScaleBar = 1;

// ---- the tiles ----

// Redraws the direction mark for a direction of 0..255 steps (1/256 turn, clockwise): the
// background picture and the white arrow, turned.
void WidgetDrawDirection(std::int32_t step);
// Redraws the scale bar for the scale 1 : denominator: the background picture, "1/n" and the
// ground length of its 4 cm ruler.
void WidgetDrawScaleBar(std::uint32_t denominator);
// Redraws the traffic time caption for a time of HHMM; nothing for a negative time.
void WidgetDrawTrafficTime(std::int32_t time);
// After a redraw: the caption is shown while the traffic overlay's last drawing showed traffic
// other than congestion, and redrawn with the time of that drawing.
void WidgetShowTrafficCaption();

// The commands of a tile's vector list: 32-bit words whose top byte is the command.
inline constexpr std::uint32_t kTileCmdColour = 0x88000000;   // low 16 bits: palette index
inline constexpr std::uint32_t kTileCmdPolygon = 0x07000000;  // the next word names a point list
inline constexpr std::uint32_t kTileCmdEnd = 0xFFFFFFFF;
inline constexpr int kTilePointsMax = 64;
// A point list of the vector list: the point count less one, then x, y pairs.
struct TilePointList {
    std::uint32_t countLessOne;
    std::int16_t xy[2 * kTilePointsMax];
};
// Runs a vector list on a tile (0..2): each polygon is filled in the current colour, without a
// pen. The list ends at the end command, at an unknown command or after `words` words; a polygon
// naming no list of the `lists` given, or one of more than kTilePointsMax points, is skipped.
void TileRunVectors(int tile, const std::uint32_t* commands, int words,
                    const TilePointList* const* lists, int listCount);

// 1 when the window point lies on the tile of the widget (0 or 1), edges included.
int WidgetHitTest(int tile, std::int32_t x, std::int32_t y);
// Starts a widget drag at a window point; 1.
int WidgetDragStart(int tile, std::int32_t x, std::int32_t y);
// Moves the drag: 1 when the drag outline moved (the caller redraws to show it), 0 when the
// point is the last one or the tile would not fit inside the form there.
int WidgetDragMove(int tile, std::int32_t x, std::int32_t y);
// Ends the drag and places the tile where it fits: at the point, or else where the outline was
// last shown (the start when it never moved); 1.
int WidgetDragStop(int tile, std::int32_t x, std::int32_t y);

// ---- drawn into the surface by the layer passes ----

// Every back picture of the current map, in the order they were added.
void BackPicturesDraw();
// The number of back pictures of the current map.
int BackPictureCount();
// Drops the back pictures of a map whose surface is being freed.
void BackPicturesForget(const MapSurface* surface);

// Stores the current map's home mark (the built-in home symbol); 1.
int HomeMarkSet(std::int32_t shown, const AbsolutePoint* position);
// The home mark, when it is shown and its position lies in the view.
void HomeMarkDraw();

// Grid mode 1: the outline of one mesh in the colour of view entry 326.
void MeshGridDrawMesh(const MeshVisit& visit);
// Grid mode 2: the secondary-mesh grid lines over the view, up to the scale 1 : 1,600,000.
void MeshGridDrawView();
// Code mode 1: the label of one loaded mesh (its data kind and mesh code) at its centre.
void MeshCodeDrawMesh(const MeshVisit& visit);
// Code mode 2: the regional secondary mesh code ("5339-46") at the centre of every secondary
// mesh of the view, up to the scale 1 : 200,000.
void MeshCodeDrawView();

// Stores or clears the current map's distance rings.
void RangeRingsSet(const AbsolutePoint* centre, std::int32_t rangeMetres,
                   std::int32_t stepMetres);
void RangeRingsClear();
// The rings of step, 2 step, ... below the range and of the range itself, each labelled with its
// radius in metres above the centre, and a cross on the centre.
void RangeRingsDraw();

// Sets the pipeline's steps that the widgets draw.
void WidgetInstallHooks(MapLayerHooks* hooks);
