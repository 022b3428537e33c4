#pragma once

// What screen readers learn of the windows beyond Qt's defaults: a window
// is a frame (resizable) or a dialog (fixed size), not a filler; a drop-down
// list is spoken by its name, not by its value alone; a line is a
// separator, not a border.

namespace platform {

// Installs the accessible interfaces above for every widget of the
// program, once; every Form calls it. Throws nothing.
void SetUpAccessibility();

} // namespace platform
