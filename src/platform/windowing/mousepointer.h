#pragma once

// The screen-wide mouse pointer: one setting for every window of the
// program, numbered as the program's code expects.

namespace platform {

enum MousePointerShape : int {
    PointerDefault = 0, // each control's own pointer
    PointerArrow = 1,
    PointerCross = 2,
    PointerIBeam = 3,
    PointerHourglass = 11,
    PointerNoDrop = 12,
    PointerArrowHourglass = 13,
};

// Shows `pointer` over every window of the program, PointerDefault gives
// each window its own pointer back. Setting the current value again changes
// nothing; the program never holds more than one override cursor. Throws
// std::invalid_argument for a number not in MousePointerShape, leaving the
// pointer as it was.
void SetMousePointer(int pointer);

// The value last set (PointerDefault at start). Throws nothing.
int MousePointer();

} // namespace platform
