#include "app/app_state.h"

#include "config/settings.h"
#include "render/font_metrics.h"

Window *the_window;
const u32 clear_colour = 0xFF1A1A1A;
i32 refresh_hz = 60;
i32 frame_period_us = 1000000 / 60;
i32 font_size_px = 14, line_height_px = 15, text_y_offset_px = 12;

void compute_scaled_metrics(i32 dpi) {
    font_size_px = dpi_scale(font_size, dpi);
    line_height_px = dpi_scale(line_height, dpi);
    text_y_offset_px = dpi_scale(text_y_offset, dpi);
    if (text_y_offset_from_font) text_y_offset_px = font_baseline_px(font_size_px, line_height_px);
}
