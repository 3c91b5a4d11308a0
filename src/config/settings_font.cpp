// The settings' one way to the font loader.
#include "config/settings.h"
#include "core/text.h"
#include "render/font.h"

bool settings_load_font(Settings *settings, Str path) {
    strbuf_set(&settings->font_file_path, path);
    Font font = load_font(path);
    // Only start-up replaces the font, before anything holds its glyphs.
    font_release(&the_font);
    the_font = font;
    settings->font_loaded = font.file_data != nullptr;
    return settings->font_loaded;
}

// When neither the configured font nor the default one beside the
// executable loads, a monospace font of the system keeps the text readable.
// font_file_path and font_loaded keep telling what the settings chose.
bool settings_load_system_font(void) {
    for (const char *const *p = system_monospace_fonts; *p; p++) {
        Font font = load_font(str_cstr(*p));
        if (font.file_data) {
            font_release(&the_font);
            the_font = font;
            return true;
        }
    }
    return false;
}
