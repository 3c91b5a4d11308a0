// The settings values read from settings.txt at start-up, and their reader.
// Written only during start-up on the interface thread; the search thread
// reads max_file_size, which is set before it starts.
#pragma once

#include "core/base.h"

extern i32 font_size;        // pixels at 96 DPI
extern i32 line_height;      // pixels at 96 DPI
extern i32 text_y_offset;    // pixels at 96 DPI
extern bool show_full_paths;
extern bool remember_last_path;
extern bool remember_last_query;
extern i64 max_file_size;    // bytes; 0 means no limit
extern Str left_click_cmd;
extern Str right_click_cmd;
