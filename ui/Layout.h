// Where every control of the two windows stands, in twips (1440 to the
// inch) from the top-left corner of the window's client area.
#pragma once

#include <QRect>

namespace kestrin {

// At 96 dots per inch a pixel is 15 twips; Qt's high-DPI scaling takes it
// from there.
inline constexpr int TwipsPerPixel = 15;

struct TwipRect {
  int Left;
  int Top;
  int Width;
  int Height;
};

constexpr QRect ToPixels(TwipRect r) {
  return QRect(r.Left / TwipsPerPixel, r.Top / TwipsPerPixel, r.Width / TwipsPerPixel,
               r.Height / TwipsPerPixel);
}

namespace form1 {

inline constexpr int ClientWidth = 5880;
inline constexpr int ClientHeight = 6555;

inline constexpr TwipRect Label8 = {240, 240, 975, 255};
inline constexpr TwipRect Text7 = {1080, 240, 1695, 375};
inline constexpr TwipRect Label9 = {3120, 240, 735, 495};
inline constexpr TwipRect Text8 = {3960, 240, 1815, 375};
inline constexpr TwipRect Drive1 = {3960, 720, 1815, 315};
inline constexpr TwipRect Dir1 = {3960, 1080, 1815, 1215};
inline constexpr TwipRect Label1 = {360, 960, 735, 255};
inline constexpr TwipRect Label2 = {1440, 960, 735, 255};
inline constexpr TwipRect Label3 = {2040, 840, 975, 375};
inline constexpr TwipRect Label11 = {2880, 840, 855, 375};

// The group rows k = 0 to 7 have their top at 1440 + 480 k.
constexpr int RowTop(int k) { return 1440 + 480 * k; }
constexpr TwipRect Text1(int k) { return {240, RowTop(k), 1095, 375}; }
constexpr TwipRect Text2(int k) { return {1440, RowTop(k), 735, 375}; }
constexpr TwipRect Text3(int k) { return {2280, RowTop(k), 615, 375}; }
constexpr TwipRect Text9(int k) { return {3000, RowTop(k), 615, 375}; }

inline constexpr TwipRect Label4 = {3840, 2520, 735, 255};
inline constexpr TwipRect Text4 = {4680, 2520, 615, 375};
inline constexpr TwipRect Label5 = {4200, 3000, 1095, 495};
inline constexpr TwipRect Label6 = {3840, 3600, 375, 375};
inline constexpr TwipRect Text5 = {4320, 3600, 975, 375};
inline constexpr TwipRect Label7 = {3840, 4080, 375, 375};
inline constexpr TwipRect Text6 = {4320, 4080, 975, 375};
inline constexpr TwipRect Command1 = {4080, 4680, 1335, 495};
inline constexpr TwipRect Command2 = {4080, 5280, 1335, 495};
inline constexpr TwipRect Command4 = {240, 5400, 1095, 375};
inline constexpr TwipRect Command3 = {1440, 5400, 1095, 375};
inline constexpr TwipRect Command5 = {2640, 5400, 1215, 375};
inline constexpr TwipRect Label10 = {1080, 6000, 2895, 375};
inline constexpr TwipRect Command7 = {3960, 6000, 735, 375};
inline constexpr TwipRect Command6 = {4800, 6000, 735, 375};
// The spectrum window's button, in the free room left of the status line,
// reaching out into the margin to hold its caption.
inline constexpr TwipRect Command8 = {120, 6000, 930, 375};

}  // namespace form1

namespace form2 {

inline constexpr int ClientWidth = 4605;
inline constexpr int ClientHeight = 1755;

inline constexpr TwipRect Label1 = {240, 240, 3975, 255};
inline constexpr TwipRect Label2 = {1200, 480, 2175, 255};
inline constexpr TwipRect Label3 = {360, 720, 3855, 255};
inline constexpr TwipRect Command1 = {1680, 1080, 1215, 495};

}  // namespace form2

}  // namespace kestrin
