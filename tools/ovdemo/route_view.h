// The demo's route step: the controls it creates, its route points, the vehicle whose toll it
// prints, how many crossings it prints, and the map view it draws the route in. Its tests draw
// the same view.
#pragma once

namespace ovdemo {

inline constexpr const char* kMapProgId = "QMV20.QMV20Ctrl.1";
inline constexpr const char* kRouteProgId = "QMRT20.QMRT20Ctrl.1";

// A point of the route: its slot (0 the start, 1..10 via points, 11 the goal), its place (UTF-8)
// and its position in degrees east and north.
struct RouteStop {
    int slot;
    const char* place;
    double lon, lat;
};

// From Tokyo station west to Setagaya, a route that takes the expressway between them.
inline constexpr RouteStop kRouteStops[] = {
    {0, "東京駅", 139.76710, 35.68120},
    {11, "世田谷", 139.66000, 35.64000},
};

// The vehicle body kind of the toll printed: 3, an ordinary car ("普通").
inline constexpr int kTollBodyKind = 3;
inline constexpr const char* kTollBodyName = "普通";

// How many of the route's named crossings are printed, from its start.
inline constexpr int kRouteCrossingsShown = 5;

// The view of the route: centred between its points at scale step 7, in the demo's window size.
inline constexpr int kRouteWidth = 800;
inline constexpr int kRouteHeight = 600;
inline constexpr int kRouteStep = 7;
inline constexpr double kRouteCentreLon = (139.76710 + 139.66000) / 2;
inline constexpr double kRouteCentreLat = (35.68120 + 35.64000) / 2;

inline constexpr const char* kRoutePng = "route.png";

}  // namespace ovdemo
