// The settings' one way to the font loader.
//
// TEMPORARY: the font loader (render/font.h: Font load_font(Str path) and
// the program's Font the_font) is not in the tree yet. Until it is, this
// only records the path the settings chose and reports that no font was
// loaded, so the defaults step goes on to the default font beside the
// executable and font_file_path ends as the last path tried. Once
// render/font.h exists the body becomes:
//     strbuf_set(&font_file_path, path);
//     the_font = load_font(path);
//     font_loaded = the_font.file_data != nullptr;
//     return font_loaded;
#include "config/settings.h"
#include "core/text.h"

bool settings_load_font(Str path) {
    strbuf_set(&font_file_path, path);
    font_loaded = false;
    return false;
}
