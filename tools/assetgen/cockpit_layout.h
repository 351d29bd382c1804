// Where the cockpit's parts appear from its camera, shared by the cockpit model and the pictures
// painted for it. A place is given as it appears on a 4:3 screen: x and y run from -1 to 1
// between the screen's edges (a 16:9 screen sees x up to ±1.33, a 5:4 screen up to ±0.94).
//
// The HUD's read-outs take the screen's corners: the bottom rows (below about y = -0.8 on the
// smallest screen) and the top corners. So the instruments, displays and lamps keep to a band
// under the dashboard's cowl, clear of those rows at every size, with room for the eye's small
// wobble (up to about 0.1 either way); below the band the console is plain.
#pragma once

namespace zarnith::assetgen::cockpit {

struct Rect {
    float x0, y0, x1, y1;  // y0 the bottom edge, y1 the top
};

struct Dial {
    float x, y, radius;  // radius in y; x is narrowed by the 4:3 aspect so the dial stays round
};

// The cowl across the top of the dashboard, the console face under it, the plain lower console.
inline constexpr float CowlTop = -0.40f;
inline constexpr float ConsoleTop = -0.47f;
inline constexpr float ConsoleBottom = -0.74f;
inline constexpr float ConsoleLeft = -1.6f, ConsoleRight = 1.6f;
inline constexpr float CentreConsoleHalfWidth = 0.548f;

// The two displays of the centre console and the three dials of the later waves (left, centre,
// right: subsets 6, 7 and 8).
inline constexpr Rect Displays[2] = {{-0.43f, -0.69f, -0.14f, -0.5f}, {0.14f, -0.69f, 0.43f, -0.5f}};
inline constexpr Dial Dials[3] = {{-0.65f, -0.595f, 0.095f}, {0.0f, -0.595f, 0.085f}, {0.65f, -0.595f, 0.095f}};

// The speed bar runs from the middle to the right above the right display.
inline constexpr float SpeedBarTop = -0.476f, SpeedBarBottom = -0.491f, SpeedBarLength = 0.43f;

// The photograph, tucked into the canopy's lower left corner above the cowl.
inline constexpr float PhotoX = -0.64f, PhotoY = -0.27f, PhotoHalfWidth = 0.065f, PhotoHalfHeight = 0.12f;

// The console face's picture spans the whole band: picture x runs with screen x from
// ConsoleLeft to ConsoleRight, picture y from ConsoleTop down to ConsoleBottom.
inline constexpr int PanelWidth = 2048, PanelHeight = 128;
inline constexpr float panelX(float x) { return (x - ConsoleLeft) / (ConsoleRight - ConsoleLeft) * PanelWidth; }
inline constexpr float panelY(float y) { return (ConsoleTop - y) / (ConsoleTop - ConsoleBottom) * PanelHeight; }

}  // namespace zarnith::assetgen::cockpit
