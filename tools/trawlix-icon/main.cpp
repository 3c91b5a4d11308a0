// Draws the program's icon with its own renderer at the usual sizes and
// writes trawlix-N.png for each and trawlix.ico holding them all (PNG
// entries). The files live in packaging/icons; --check compares what it
// draws now with what is there, so the committed icons never drift.
// Usage: trawlix-icon OUT-FOLDER        trawlix-icon --check FOLDER
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "render/draw.h"
#include "render/star_mask.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

static const int icon_sizes[] = {16, 24, 32, 48, 64, 128, 256};

// A length of the 256-pixel design at size s, never below one pixel.
static i64 at(f64 design, int s) {
    i64 v = (i64)(design * s / 256.0 + 0.5);
    return v < 1 ? 1 : v;
}

// The picture: the program's own result list in miniature on its dark
// background: a file header in yellow, hit rows with their cyan line
// prefixes and grey text, one hit highlighted, and the yellow save star.
static void draw_icon(PixelBuffer *b, int s) {
    Rect clip = buffer_rect(b);
    clear_buffer(b, 0xFF1A1A1A);
    draw_rect_outline(b, clip, Rect{0, 0, s, s}, at(8, s), 0xFF555555);
    // The query row and its separator.
    fill_rect(b, clip, Rect{at(28, s), at(30, s), at(130, s), at(26, s)}, 0xFFDDDDDD);
    draw_star(b, Rect{at(168, s), at(12, s), at(76, s), at(76, s)}, 0xFFFFFF00);
    fill_rect(b, clip, Rect{at(8, s), at(84, s), s - 2 * at(8, s), at(6, s)}, 0xFF555555);
    // A file header.
    fill_rect(b, clip, Rect{at(28, s), at(108, s), at(150, s), at(22, s)}, 0xFFFFFF00);
    // Three hits; the middle one under the pointer.
    const f64 rows[] = {146, 180, 214};
    const f64 text_w[] = {120, 150, 96};
    for (int r = 0; r < 3; r++) {
        i64 y = at(rows[r], s), h = at(20, s);
        if (r == 1) fill_rect(b, clip, Rect{at(16, s), y - at(7, s), s - 2 * at(16, s), h + at(14, s)}, 0xFF3A3A3A);
        fill_rect(b, clip, Rect{at(28, s), y, at(34, s), h}, 0xFF00FFFF);
        fill_rect(b, clip, Rect{at(72, s), y, at(text_w[r], s), h}, 0xFFAAAAAA);
    }
}

// RGBA bytes for PNG, with the corners rounded off (coverage from 4 x 4
// samples per pixel) so the icon sits on any desktop background.
static std::vector<u8> to_rgba(const PixelBuffer *b, int s) {
    std::vector<u8> out((size_t)s * s * 4);
    f64 radius = s * 28.0 / 256.0;
    for (int y = 0; y < s; y++) {
        for (int x = 0; x < s; x++) {
            int inside = 0;
            for (int sy = 0; sy < 4; sy++) {
                for (int sx = 0; sx < 4; sx++) {
                    f64 px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    f64 cx = px < radius ? radius : px > s - radius ? s - radius : px;
                    f64 cy = py < radius ? radius : py > s - radius ? s - radius : py;
                    inside += (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
                }
            }
            u32 p = b->pixels[(size_t)y * s + x];
            u8 *o = &out[((size_t)y * s + x) * 4];
            o[0] = (u8)(p >> 16);
            o[1] = (u8)(p >> 8);
            o[2] = (u8)p;
            o[3] = (u8)(inside * 255 / 16);
        }
    }
    return out;
}

static void append_bytes(void *context, void *data, int size) {
    std::vector<u8> *out = (std::vector<u8> *)context;
    out->insert(out->end(), (u8 *)data, (u8 *)data + size);
}

static void put16(std::vector<u8> &v, u32 x) {
    v.push_back((u8)x);
    v.push_back((u8)(x >> 8));
}
static void put32(std::vector<u8> &v, u32 x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// Every file the tool makes: name and bytes.
static std::vector<std::pair<std::string, std::vector<u8>>> make_files(void) {
    std::vector<std::pair<std::string, std::vector<u8>>> files;
    std::vector<std::vector<u8>> pngs;
    for (int s : icon_sizes) {
        std::vector<u32> pixels((size_t)s * s);
        PixelBuffer b{s, s, pixels.data(), (u64)pixels.size() * 4};
        draw_icon(&b, s);
        std::vector<u8> rgba = to_rgba(&b, s);
        std::vector<u8> png;
        stbi_write_png_to_func(append_bytes, &png, s, s, 4, rgba.data(), s * 4);
        files.push_back({"trawlix-" + std::to_string(s) + ".png", png});
        pngs.push_back(png);
    }
    // The .ico: its header, one directory entry per size, then the PNGs.
    std::vector<u8> ico;
    u32 count = (u32)pngs.size();
    put16(ico, 0);
    put16(ico, 1);  // an icon
    put16(ico, count);
    u32 offset = 6 + 16 * count;
    for (u32 i = 0; i < count; i++) {
        int s = icon_sizes[i];
        ico.push_back((u8)(s >= 256 ? 0 : s));  // 0 means 256
        ico.push_back((u8)(s >= 256 ? 0 : s));
        ico.push_back(0);  // no palette
        ico.push_back(0);
        put16(ico, 1);   // planes
        put16(ico, 32);  // bits per pixel
        put32(ico, (u32)pngs[i].size());
        put32(ico, offset);
        offset += (u32)pngs[i].size();
    }
    for (const std::vector<u8> &png : pngs) ico.insert(ico.end(), png.begin(), png.end());
    files.push_back({"trawlix.ico", ico});
    return files;
}

static bool read_whole(const std::string &path, std::vector<u8> *out) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    u8 chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) out->insert(out->end(), chunk, chunk + n);
    fclose(f);
    return true;
}

int main(int argc, char **argv) {
    bool check = argc == 3 && strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        log_print("usage: %s OUT-FOLDER | --check FOLDER\n", argv[0]);
        return 2;
    }
    std::string folder = argv[argc - 1];
    if (!folder.empty() && folder.back() != '/') folder += '/';
    int failures = 0;
    for (const auto &file : make_files()) {
        std::string path = folder + file.first;
        if (check) {
            std::vector<u8> there;
            if (!read_whole(path, &there) || there != file.second) {
                log_print("%s differs from what trawlix-icon draws (run: trawlix-icon %s)\n", path.c_str(),
                          folder.c_str());
                failures++;
            }
            continue;
        }
        FILE *f = fopen(path.c_str(), "wb");
        if (!f || fwrite(file.second.data(), 1, file.second.size(), f) != file.second.size()) {
            log_print("cannot write %s\n", path.c_str());
            failures++;
        }
        if (f) fclose(f);
    }
    return failures ? 1 : 0;
}
