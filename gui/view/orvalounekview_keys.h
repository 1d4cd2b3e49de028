// The arithmetic of the page view's wheel, keypad codes and automatic scrolling, apart from the
// window so that tests reach it without a display.
#pragma once
#include "gui/view/orvalounekview_private.h"

// Wheel units of one notch: every rotation is counted in these, whatever the device reports.
constexpr int kWheelNotch = 120;
// The wheel's carried rest never exceeds this many notches: a burst of quick turns scrolls or
// zooms at most that far at once, and adding a turn can never overflow.
constexpr int kWheelMaxNotches = 64;

// A rotation of the toolkit (delta units a notch) in wheel units, bounded by the carried maximum.
int WheelUnits(int rotation, int delta);
// The wheel units of one line: 30 a line of the desktop's setting. A setting of no lines or of
// page-wise scrolling (0 or below) counts as one line, and more than 100 lines as 100.
int WheelStep(int lines);
// The carried rest after a turn: a turn back discards the rest, else the turn adds to it; bounded
// to kWheelMaxNotches notches either way.
int WheelAccumulate(int accumulator, int units);
// Zoom by the carried rest: each whole step turned away from the user multiplies factor by 1.1,
// towards the user by 0.9; the steps are taken from the accumulator. The result is kept within
// the zoom limits.
double WheelZoomFactor(double factor, int* accumulator, int step);

// The keypad code after a digit (0 to 9) is released with Alt held: ten times the code plus the
// digit. A number beyond the largest code point is no character: it is dropped and the digits that
// follow start anew.
int KeypadCodeAfterDigit(int code, int digit);

// One tick of a tracking timer along one axis (the pointer's screen coordinate and the client
// area's edges there): -1 scrolls a line towards the low edge, 1 towards the high edge, 0 not on
// this tick. Within 10 pixels of an edge every sixth tick, one tick sooner for every further 20
// pixels, at most every tick.
int TrackingScrollDirection(int tick, int pointer, int low, int high);

// The offset of the drags' automatic scrolling for a client point near the edges of the client
// rectangle: 35 pixels towards each edge within 20 pixels, nothing along an axis near both edges
// or neither.
ViewPoint DragAutoScrollOffset(const ViewPoint& client, const ViewRect& clientRect);
