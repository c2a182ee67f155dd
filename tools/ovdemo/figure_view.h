// The demo's view with pins and figures: Tokyo station at 1:12,500, the pins of the pin file
// shipped beside the demo (landmarks and stations around the station, at their true positions)
// and figures of several kinds, at true positions too, from a figure control linked to the map
// view. The demo's test checks the picture at these positions.
#pragma once

#include <cstdint>

namespace ovdemo {

inline constexpr const char* kFigureProgId = "QMFIG.QMFIGVCtrl.1";
inline constexpr const char* kFigurePng = "tokyo-pins-figures.png";
inline constexpr int kFigureStep = 10;  // 1:12,500, data level 4
inline constexpr int kFigureDenominator = 12500;

// Bearing texts as the map view reads them: degrees, then two digits each of minutes and
// seconds, then hundredths.
struct Spot {
    const char* x;
    const char* y;
};

// The pin file shipped beside the demo (CP932, CR LF): two layers, landmarks and stations.
inline constexpr const char* kPinFileName = "tokyo_pins.csv";

// Figure colours, 0x00BBGGRR.
inline constexpr std::int32_t kCircleColour = 0x0000E0;     // red
inline constexpr std::int32_t kArrowColour = 0xC00000;      // blue
inline constexpr std::int32_t kPolygonColour = 0x00A000;    // green
inline constexpr std::int32_t kRectangleColour = 0x00A0FF;  // orange
inline constexpr std::int32_t kLabelColour = 0x800080;      // purple

// A ring of 250 metres around the station (the view's centre).
inline constexpr Spot kCircleCentre = {"E139.460156", "N35.405232"};
inline constexpr int kCircleRadius = 250;
// An arrow north along the avenue from Kyobashi to the Nihonbashi bridge.
inline constexpr Spot kArrow[] = {
    {"E139.461270", "N35.403960"},
    {"E139.462000", "N35.405200"},
    {"E139.462650", "N35.410120"},
};
// The Tokyo International Forum's grounds between the rail lines and the street.
inline constexpr Spot kPolygon[] = {
    {"E139.454800", "N35.404250"},
    {"E139.455500", "N35.403750"},
    {"E139.455200", "N35.403200"},
    {"E139.454400", "N35.403400"},
};
// The Imperial Palace East Gardens, south-west and north-east corners.
inline constexpr Spot kRectangle[2] = {{"E139.452000", "N35.410500"}, {"E139.453500", "N35.412000"}};
// A label over the station.
inline constexpr Spot kLabel = {"E139.460156", "N35.410200"};
inline constexpr const char* kLabelText = "東京駅";  // UTF-8

}  // namespace ovdemo
