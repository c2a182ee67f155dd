// The views the demo draws: the window size, and for each view its centre, scale step and data
// level; each view is drawn in every direction. The sample data set's tests check that it holds
// every mesh these views need.
#pragma once

namespace ovdemo {

inline constexpr int kWidth = 800;
inline constexpr int kHeight = 600;

struct View {
    const char* centreX;  // bearing texts: degrees, then two digits each of minutes and seconds,
    const char* centreY;  // then hundredths
    const char* place;
    int step;         // scale step
    int denominator;  // the step's scale, 1:denominator
    int dataLevel;    // the data level the step draws
};

// Tokyo station, 139 degrees 46 minutes 1.56 seconds east, 35 degrees 40 minutes 52.32 seconds north.
inline constexpr const char* kStationX = "E139.460156";
inline constexpr const char* kStationY = "N35.405232";

inline constexpr View kViews[] = {
    {kStationX, kStationY, "Tokyo station", 6, 200000, 2},
    {kStationX, kStationY, "Tokyo station", 8, 50000, 3},
    {kStationX, kStationY, "Tokyo station", 10, 12500, 4},
    // The most detailed map, city blocks: between Yaesu, Kyobashi and Nihonbashi, east of the
    // station.
    {"E139.462460", "N35.405160", "Yaesu", 11, 6200, 5},
};
// Directions in eighths of a turn: north up, and turned by 45 degrees.
inline constexpr int kDirections[] = {0, 1};

inline constexpr const char* kProgId = "QMV20.QMV20Ctrl.1";

}  // namespace ovdemo
