// Helpers for the renderer's tests: a pixel buffer on the heap, the fonts
// the tests draw with, and a scope that makes a font the_font for a test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os.h"
#include "render/fallback_fonts.h"
#include "render/font.h"
#include "test_support.h"

struct Canvas {
    std::vector<u32> pixels;
    PixelBuffer buffer;
    Canvas(i64 w, i64 h, u32 fill = 0xFF1A1A1A) : pixels((size_t)(w * h), fill), buffer{w, h, pixels.data(), 0} {}
    u32 at(i64 x, i64 y) const { return pixels[(size_t)(y * buffer.width + x)]; }
    i64 count_not(u32 colour) const {
        i64 n = 0;
        for (u32 p : pixels) n += p != colour;
        return n;
    }
};

// Copied beside the test binary by the build.
static inline std::string default_font_path() { return from_str(os_exe_folder()) + "source_code_pro.otf"; }
static inline const char *dejavu_mono_path() { return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"; }

// Loads a font into the_font for the scope; the previous font comes back.
struct FontScope {
    Font saved;
    bool ok;
    explicit FontScope(const std::string &path) : saved(the_font) {
        the_font = load_font(to_str(path));
        ok = the_font.file_data != nullptr;
    }
    ~FontScope() {
        font_release(&the_font);
        the_font = saved;
    }
};

static inline const char *dejavu_sans_path() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }
static inline const char *cjk_font_path() { return "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"; }

// Fallback fonts for the scope come from a fixed list of files (or, with
// none given, from the platform); every fallback font loaded is released at
// both ends, so each test starts without any.
struct FallbackScope {
    static inline std::vector<std::string> files;
    static inline int asked = 0;  // how often the source was asked
    static void fixed(u32, FontFileFn fn, void *context) {
        asked++;
        for (const std::string &f : files)
            if (!fn(context, to_str(f))) return;
    }
    FontFileSource saved;
    explicit FallbackScope(std::vector<std::string> paths, bool platform = false) : saved(fallback_font_source) {
        fallback_fonts_release();
        files = std::move(paths);
        asked = 0;
        if (!platform) fallback_font_source = fixed;
    }
    ~FallbackScope() {
        fallback_fonts_release();
        fallback_font_source = saved;
    }
};
