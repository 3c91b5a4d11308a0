// Draws the program's icon (render/app_icon.h) at the usual sizes and
// writes trawlix-N.png for each and trawlix.ico holding them all (PNG
// entries). The files live in packaging/icons; --check compares what it
// draws now with what is there, so the committed icons never drift.
// Usage: trawlix-icon OUT-FOLDER        trawlix-icon --check FOLDER
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "render/app_icon.h"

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

// RGBA bytes for PNG from the icon's 0xAARRGGBB pixels.
static std::vector<u8> to_rgba(const PixelBuffer *b, int s) {
    std::vector<u8> out((size_t)s * s * 4);
    for (size_t i = 0; i < (size_t)s * s; i++) {
        u32 p = b->pixels[i];
        out[i * 4] = (u8)(p >> 16);
        out[i * 4 + 1] = (u8)(p >> 8);
        out[i * 4 + 2] = (u8)p;
        out[i * 4 + 3] = (u8)(p >> 24);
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
        draw_app_icon(&b);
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
