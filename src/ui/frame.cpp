#include "ui/frame.h"

// Placeholder bodies until the frame lands.
void draw_frame(Window *) {}
void apply_suggestion(Str) {}
