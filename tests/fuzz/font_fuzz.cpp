// Font loading over any file, then every byte drawn and measured at two
// sizes. The table checks run on a block of exactly the file's size, and
// the padding after the loaded file is poisoned while drawing, so any read
// outside the file stops the run.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "render/font.h"
#include "render/text_draw.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define POISON(p, n) __asan_poison_memory_region((p), (n))
#define UNPOISON(p, n) __asan_unpoison_memory_region((p), (n))
#endif
#endif
#ifndef POISON
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

static std::string font_path(void) {
    static std::string path = "/tmp/trawlix-font-fuzz-" + std::to_string((long)getpid()) + ".bin";
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_program_init();
    std::vector<u8> exact(data, data + size);
    FontLayout layout;
    (void)font_check_tables(exact.data(), exact.size(), &layout);

    std::string path = font_path();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write((const char *)data, (std::streamsize)size);
    }
    Font font = load_font(Str{path.size(), path.data()});
    if (!font.file_data) return 0;
    fuzz_check(font.file_size == (i64)size, "loaded size differs from the file");
    POISON(font.file_data + size, FILE_PADDING);
    Font saved = the_font;
    the_font = font;

    char all[256];
    for (int i = 0; i < 256; i++) all[i] = (char)i;
    Str text{sizeof(all), all};
    std::vector<u32> pixels(160 * 48, 0xFF000000u);
    PixelBuffer buffer{160, 48, pixels.data(), pixels.size() * 4};
    static const i32 sizes[] = {9, 37};
    for (i32 px : sizes) {
        TextSize drawn = draw_text(&buffer, -7, px, px, px + 2, 0xFFFFFFFFu, text);
        TextSize measured = draw_text(nullptr, -7, px, px, px + 2, 0xFFFFFFFFu, text);
        fuzz_check(drawn.width == measured.width && drawn.height == measured.height,
                   "drawing and measuring give different sizes");
    }
    for (u32 p : pixels) fuzz_check((p >> 24) == 0xFF, "a pixel lost its opacity");

    UNPOISON(the_font.file_data + size, FILE_PADDING);
    font_release(&the_font);
    the_font = saved;
    return 0;
}
