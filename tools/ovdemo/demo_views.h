// The views the demo draws: the window size, the centre (Tokyo station) and the scale steps and
// directions. The sample data set's tests check that it holds every mesh these views need.
#pragma once

namespace ovdemo {

inline constexpr int kWidth = 800;
inline constexpr int kHeight = 600;
// Tokyo station, 139 degrees 46 minutes 1.56 seconds east, 35 degrees 40 minutes 52.32 seconds north.
inline constexpr const char* kCentreX = "E139.460156";
inline constexpr const char* kCentreY = "N35.405232";
// Scale steps 6 (1:200,000, data level 2), 8 (1:50,000, level 3) and 10 (1:12,500, level 4).
inline constexpr int kSteps[] = {6, 8, 10};
inline constexpr int kDenominators[] = {200000, 50000, 12500};
inline constexpr int kDataLevels[] = {2, 3, 4};
// Directions in eighths of a turn: north up, and turned by 45 degrees.
inline constexpr int kDirections[] = {0, 1};

inline constexpr const char* kProgId = "QMV20.QMV20Ctrl.1";

}  // namespace ovdemo
