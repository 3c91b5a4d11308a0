// Tells anti-aliased text of one colour from other pixels: shared by the
// interface tests (pixels of an in-memory window) and the desktop tests'
// screenshot tool (pixels of the X server). Plain C++, no dependencies.
#pragma once

// True when pixel p (0xRRGGBB, any alpha byte ignored) is the colour blended
// over the background bg at some coverage: every channel moved from bg
// toward the colour by one fraction, within rounding.
static inline bool is_ink(unsigned p, unsigned colour, unsigned bg) {
    if ((p & 0xFFFFFF) == (bg & 0xFFFFFF)) return false;
    double f[3];
    int k = 0;
    for (int sh = 0; sh <= 16; sh += 8) {
        int pc = (int)((p >> sh) & 255), cc = (int)((colour >> sh) & 255), bc = (int)((bg >> sh) & 255);
        if (cc == bc) {
            if (pc < bc - 1 || pc > bc + 1) return false;
            continue;
        }
        double t = (double)(pc - bc) / (double)(cc - bc);
        if (t < 0.05 || t > 1.02) return false;
        f[k++] = t;
    }
    for (int i = 1; i < k; i++)
        if (f[i] - f[0] > 0.04 || f[0] - f[i] > 0.04) return false;
    return true;
}
