/*
 * Checks font bytes in two stages, so that loading stays quick and damage in one glyph does not
 * cost the whole font. At load, font_check_tables walks the table directory, tests the tables and
 * records their places in a FontLayout, which font_bound_info then applies to stb_truetype's
 * record. Later, font_glyph_index and font_glyph_ok use the same layout to test a single cmap
 * lookup or outline. The checks read through Readers limited to one table or glyph, whose bad flag
 * stays set once raised, and they follow stb_truetype's own steps so that they touch the same
 * bytes.
 */
#include "render/font_check.h"

#include "stb_truetype.h"

namespace {
// Reads big-endian values inside [lo, hi) of the file; a read outside marks
// the reader bad and gives 0, so a check can read freely and test bad once.
struct Reader {
    const u8 *d;
    u64 lo, hi;
    bool bad;

    bool has(u64 at, u64 n) {
        // at is compared with hi first, so hi - at cannot wrap, and at + n is never formed. With
        // hi 100, a read of 4 bytes at 98 fails because 4 > 2.
        if (at < lo || at > hi || n > hi - at) {
            bad = true;
            return false;
        }
        return true;
    }
    u32 u8_(u64 at) { return has(at, 1) ? d[at] : 0; }
    u32 u16(u64 at) { return has(at, 2) ? (u32)d[at] << 8 | d[at + 1] : 0; }
    i32 s16(u64 at) { return (i16)u16(at); }
    u32 u32_(u64 at) {
        return has(at, 4) ? (u32)d[at] << 24 | (u32)d[at + 1] << 16 | (u32)d[at + 2] << 8 | d[at + 3] : 0;
    }
};

struct Table {
    u64 at, len;  // at == 0: missing, as stb_truetype sees it
};

// The first directory entry with the tag, as stb_truetype looks it up.
Table find_table(Reader &file, u64 start, const char *tag) {
    u32 n = file.u16(start + 4);
    for (u32 i = 0; i < n; i++) {
        u64 rec = start + 12 + 16 * (u64)i;
        if (!file.has(rec, 16)) return Table{0, 0};
        // A directory record is 16 bytes: tag, checksum, offset at 8 and length at 12.
        if (memcmp(file.d + rec, tag, 4) == 0) return Table{file.u32_(rec + 8), file.u32_(rec + 12)};
    }
    return Table{0, 0};
}

// ---- CFF --------------------------------------------------------------
// An INDEX at `at`: its end, or 0 when it does not fit the table.
u64 cff_index_end(Reader &cff, u64 at, u32 *count_out) {
    // An INDEX is a 2-byte count, an offset size, count + 1 offsets and then the data. For an
    // INDEX at 100 with count 2, offset size 1 and offsets 1, 4, 9, the offsets start at 103, data
    // is 105, and the end is 105 + 9 = 114.
    u32 count = cff.u16(at);
    if (count_out) *count_out = count;
    // A reader that is already bad gives 0 here, so check_cff can chain several calls, each
    // starting where the last one ended, and test once afterwards.
    if (cff.bad) return 0;
    if (count == 0) return at + 2;
    u32 offsize = cff.u8_(at + 2);
    if (offsize < 1 || offsize > 4) {
        cff.bad = true;
        return 0;
    }
    u64 offsets = at + 3;
    u64 data = offsets + (u64)(count + 1) * offsize - 1;  // offsets count from 1
    u64 last = 0;
    for (u32 i = 0; i <= count; i++) {
        u64 v = 0;
        for (u32 k = 0; k < offsize; k++) v = v << 8 | cff.u8_(offsets + (u64)i * offsize + k);
        // Offsets must start at 1 or more and never fall, or an entry would begin before the data
        // or end before its own start.
        if (cff.bad || v < 1 || v < last) {
            cff.bad = true;
            return 0;
        }
        last = v;
    }
    u64 end = data + last;
    if (!cff.has(at, end - at)) return 0;
    return end;
}

// Start and end of entry i of the INDEX at `at` (already checked).
void cff_index_entry(Reader &cff, u64 at, u32 i, u64 *start, u64 *end) {
    u32 count = cff.u16(at);
    u32 offsize = cff.u8_(at + 2);
    u64 offsets = at + 3, data = offsets + (u64)(count + 1) * offsize - 1;
    u64 a = 0, b = 0;
    for (u32 k = 0; k < offsize; k++) a = a << 8 | cff.u8_(offsets + (u64)i * offsize + k);
    for (u32 k = 0; k < offsize; k++) b = b << 8 | cff.u8_(offsets + (u64)(i + 1) * offsize + k);
    *start = data + a;
    *end = data + b;
}

// One integer operand as stb_truetype reads it.
u32 cff_int(Reader &r, u64 *at) {
    u32 b0 = r.u8_((*at)++);
    // One byte covers -107 to 107, and the next two forms reach 1131 either way with a second
    // byte: 247, 0 is 108 and 251, 0 is -108. Negative values wrap to large u32 values, so one
    // used as an offset lands far outside the table.
    if (b0 >= 32 && b0 <= 246) return b0 - 139;
    if (b0 >= 247 && b0 <= 250) return (b0 - 247) * 256 + r.u8_((*at)++) + 108;
    if (b0 >= 251 && b0 <= 254) return (u32)(-(i32)(b0 - 251) * 256 - (i32)r.u8_((*at)++) - 108);
    if (b0 == 28) {
        u32 v = r.u16(*at);
        *at += 2;
        return v;
    }
    if (b0 == 29) {
        u32 v = r.u32_(*at);
        *at += 4;
        return v;
    }
    return 0;
}

// Operands of the first entry for `key` in the DICT [start, end), read the
// way stb_truetype reads them. Missing keys leave out untouched.
void cff_dict_ints(Reader &r, u64 start, u64 end, u32 key, u32 n, u32 *out) {
    // Limited to the DICT itself, so an operand cut off at its end reads as 0 instead of taking
    // bytes from whatever follows.
    Reader d{r.d, start, end, false};
    u64 at = start;
    while (at < end) {
        u64 op_start = at;
        // Bytes from 28 up begin an operand and lower ones are operators. This pass only steps
        // over the operands; they are decoded from op_start once the operator after them proves to
        // be the key.
        while (at < end && d.u8_(at) >= 28) {
            // A real number is packed in half-bytes and ends at the first half-byte equal to 0xF.
            if (d.u8_(at) == 30) {
                at++;
                while (at < end) {
                    u32 v = d.u8_(at++);
                    if ((v & 0xF) == 0xF || (v >> 4) == 0xF) break;
                }
            } else {
                cff_int(d, &at);
            }
        }
        u64 op_end = at < end ? at : end;
        u32 op = at < end ? d.u8_(at++) : 0;
        // 12 introduces a two-byte operator, kept apart from the one-byte ones by bit 0x100: 12
        // followed by 36 becomes 0x100 | 36.
        if (op == 12) op = (at < end ? d.u8_(at++) : 0) | 0x100;
        if (op == key) {
            u64 p = op_start;
            for (u32 i = 0; i < n && p < op_end; i++) out[i] = cff_int(d, &p);
            return;
        }
    }
}

bool check_cff(Reader &file, Table t, FontLayout *layout) {
    Reader cff{file.d, t.at, t.at + t.len, false};
    u64 base = t.at;
    u64 at = base + cff.u8_(base + 2);  // header size
    u64 name_end = cff_index_end(cff, at, nullptr);
    u32 top_count = 0;
    u64 top_at = name_end;
    u64 top_end = cff_index_end(cff, top_at, &top_count);
    if (cff.bad || top_count == 0) return false;
    u64 strings_end = cff_index_end(cff, top_end, nullptr);
    u64 gsubrs_end = cff_index_end(cff, strings_end, nullptr);
    if (cff.bad || gsubrs_end == 0) return false;
    u64 ds, de;
    cff_index_entry(cff, top_at, 0, &ds, &de);
    if (ds > de || !cff.has(ds, de - ds)) return false;

    // The initial values stand when a key is absent: charstring type 2 is the format's default,
    // and 0 means the structure does not exist. Private holds two operands, size first and then
    // offset.
    u32 charstrings = 0, cstype = 2, fdarray = 0, fdselect = 0, priv[2] = {0, 0};
    cff_dict_ints(cff, ds, de, 17, 1, &charstrings);
    cff_dict_ints(cff, ds, de, 0x100 | 6, 1, &cstype);
    cff_dict_ints(cff, ds, de, 0x100 | 36, 1, &fdarray);
    cff_dict_ints(cff, ds, de, 0x100 | 37, 1, &fdselect);
    cff_dict_ints(cff, ds, de, 18, 2, priv);
    if (cstype != 2 || charstrings == 0) return false;
    if (priv[0] && priv[1]) {
        // The private DICT and its local subroutines.
        if (!cff.has(base + priv[1], priv[0])) return false;
        // This offset counts from the start of the private DICT, unlike the others, which count
        // from the start of the CFF table.
        u32 subrs = 0;
        cff_dict_ints(cff, base + priv[1], base + priv[1] + priv[0], 19, 1, &subrs);
        if (subrs && !cff_index_end(cff, base + (u64)priv[1] + subrs, nullptr)) return false;
    }
    u32 glyphs = 0;
    // There must be a charstring for each glyph maxp promises, since later checks compare a glyph
    // index with glyph_count alone.
    if (!cff_index_end(cff, base + charstrings, &glyphs) || glyphs < layout->glyph_count) return false;
    if (fdarray) {
        // Only the first byte of FDSelect is tested here. Its offset goes into the layout so that
        // font_bound_info can limit the reads made per glyph.
        if (!fdselect || !cff.has(base + fdselect, 1)) return false;
        u32 fd_count = 0;
        u64 fd_at = base + fdarray;
        if (!cff_index_end(cff, fd_at, &fd_count)) return false;
        for (u32 i = 0; i < fd_count; i++) {
            u64 s, e;
            cff_index_entry(cff, fd_at, i, &s, &e);
            if (s > e || !cff.has(s, e - s)) return false;
        }
        layout->fdselect = fdselect;
    }
    layout->cff = (u32)t.at;
    layout->cff_end = (u32)(t.at + t.len);
    return !cff.bad;
}

// ---- Kerning ----------------------------------------------------------
bool check_kern(Reader &file, Table t) {
    Reader k{file.d, t.at, t.at + t.len, false};
    // A kern table with no subtables, or whose first one is not plain horizontal pairs, is one
    // stb_truetype ignores, so it passes without a look at the pairs.
    if (k.u16(t.at + 2) < 1) return !k.bad;
    if (k.u16(t.at + 8) != 1) return !k.bad;
    u32 pairs = k.u16(t.at + 10);
    // Pairs take 6 bytes each from offset 18, so 10 pairs need a table of at least 78 bytes.
    return k.has(t.at + 18, 6 * (u64)pairs) && !k.bad;
}

// The highest index a coverage table can give, or -1 when it gives none.
i64 coverage_max(Reader &g, u64 at) {
    u32 format = g.u16(at);
    if (format != 1 && format != 2) return -1;
    u32 n = g.u16(at + 2);
    if (format == 1) return g.has(at + 4, 2 * (u64)n) ? (i64)n - 1 : -1;
    if (!g.has(at + 4, 6 * (u64)n)) return -1;
    i64 top = -1;
    for (u32 i = 0; i < n; i++) {
        u64 rec = at + 4 + 6 * (u64)i;
        i64 first = g.u16(rec), last = g.u16(rec + 2), start = g.u16(rec + 4);
        // A range of glyphs 10 to 14 whose first index is 3 reaches index 3 + 14 - 10 = 7.
        // Reversed ranges cover nothing and are passed over.
        if (last >= first && start + last - first > top) top = start + last - first;
    }
    return top;
}

bool check_class_def(Reader &g, u64 at) {
    u32 format = g.u16(at);
    if (format == 1) return g.has(at + 6, 2 * (u64)g.u16(at + 4));
    if (format == 2) return g.has(at + 4, 6 * (u64)g.u16(at + 2));
    return !g.bad;
}

// Every read stb_truetype's pair-adjustment lookup can make, for any pair of
// glyphs: each subtable of each pair lookup may be reached.
bool check_gpos(Reader &file, Table t) {
    Reader g{file.d, t.at, t.at + t.len, false};
    u64 base = t.at;
    // stb_truetype takes no kerning from any version but 1.0, so nothing further in such a table
    // is read.
    if (g.u16(base) != 1 || g.u16(base + 2) != 0) return !g.bad;
    u64 list = base + g.u16(base + 8);
    u32 lookups = g.u16(list);
    for (u32 i = 0; i < lookups && !g.bad; i++) {
        u64 lookup = list + g.u16(list + 2 + 2 * (u64)i);
        u32 type = g.u16(lookup);
        u32 subtables = g.u16(lookup + 4);
        if (type != 2) continue;
        for (u32 s = 0; s < subtables && !g.bad; s++) {
            u64 table = lookup + g.u16(lookup + 6 + 2 * (u64)s);
            u32 format = g.u16(table);
            i64 top = coverage_max(g, table + g.u16(table + 2));
            if (top < 0 || (format != 1 && format != 2)) continue;
            u32 vf1 = g.u16(table + 4), vf2 = g.u16(table + 6);
            // Value format 4 with 0 is a lone 2-byte advance for the first glyph. The record sizes
            // below hold for that combination only.
            if (vf1 != 4 || vf2 != 0) continue;
            if (format == 1) {
                u32 sets = g.u16(table + 8);
                for (i64 c = 0; c <= top && !g.bad; c++) {
                    u64 pairs = table + g.u16(table + 10 + 2 * (u64)c);
                    u32 count = g.u16(pairs);
                    // The set's offset and count must be readable for each coverage index, even
                    // past the number of sets; just the 4-byte records, second glyph and advance,
                    // depend on that number.
                    if ((u32)c < sets) g.has(pairs + 2, 4 * (u64)count);
                }
            } else {
                check_class_def(g, table + g.u16(table + 8));
                check_class_def(g, table + g.u16(table + 10));
                // One 2-byte advance per pair of classes: 10 by 20 classes take 400 bytes. The u64
                // type keeps the product of two 16-bit counts from overflowing.
                u64 c1 = g.u16(table + 12), c2 = g.u16(table + 14);
                g.has(table + 16, 2 * c1 * c2);
            }
        }
    }
    return !g.bad;
}

// ---- TrueType outlines ------------------------------------------------
bool glyph_ok(Reader &loca, Reader &glyf, const FontLayout *layout, i32 glyph, int depth, int *budget) {
    if (glyph < 0 || (u32)glyph >= layout->glyph_count) return true;  // stb_truetype skips it
    // The depth limit ends a compound glyph that contains itself. The budget is shared by the
    // whole tree, because depth alone would still let ten parts on each of eight levels grow to
    // 100 million visits.
    if (depth > 8 || --*budget < 0) return false;
    u64 g1, g2;
    // The short format stores half the offset, so an entry of 50 means byte 100. A glyph ends
    // where the next begins, which is why loca needs one entry more than there are glyphs.
    if (layout->loca_format == 0) {
        g1 = 2 * (u64)loca.u16(layout->loca + 2 * (u64)glyph);
        g2 = 2 * (u64)loca.u16(layout->loca + 2 * (u64)glyph + 2);
    } else {
        g1 = loca.u32_(layout->loca + 4 * (u64)glyph);
        g2 = loca.u32_(layout->loca + 4 * (u64)glyph + 4);
    }
    if (loca.bad) return false;
    if (g1 == g2) return true;  // an empty glyph
    // The outline must lie within its own loca range, inside glyf.
    if (g1 > g2 || !glyf.has(layout->glyf + g1, g2 - g1)) return false;
    u64 g = layout->glyf + g1;
    Reader r{glyf.d, g, layout->glyf + g2, false};
    if (!r.has(g, 10)) return false;
    // The sign selects the kind of outline: positive for a simple glyph, negative for a compound
    // one. Zero contours skip both branches and pass.
    i32 contours = r.s16(g);
    if (contours > 0) {
        u64 ends = g + 10;
        u32 prev = 0;
        for (i32 j = 0; j < contours; j++) {
            u32 e = r.u16(ends + 2 * (u64)j);
            // End points must rise strictly, because the last one gives the number of points and
            // so the number of flags to walk.
            if (j > 0 && e <= prev) return false;
            prev = e;
        }
        u32 n = prev + 1;
        u64 p = ends + 2 * (u64)contours;
        // Steps over the hinting instructions: a 2-byte length, then that many bytes.
        p += 2 + r.u16(p);
        // Flags, read as stb_truetype reads them; then the coordinate sizes.
        u64 xbytes = 0, ybytes = 0;
        u32 flags = 0, repeat = 0;
        bool last_start_off = false;
        // First point of the last contour, one past the end of the contour before it: end points 3
        // and 7 give point 4 of 8. The last contour is the only one that needs the test after the
        // loop, as an earlier one has further points behind it.
        u32 last_start = contours > 1 ? r.u16(ends + 2 * (u64)(contours - 2)) + 1 : 0;
        for (u32 i = 0; i < n; i++) {
            if (repeat == 0) {
                flags = r.u8_(p++);
                if (flags & 8) repeat = r.u8_(p++);
            } else {
                repeat--;
            }
            // A short coordinate takes 1 byte, a repeated one none and a full one 2, so flags 2,
            // 16 and 0 add 1 + 0 + 2 = 3 bytes for x. y works the same way with bits 4 and 32.
            xbytes += (flags & 2) ? 1 : (flags & 16) ? 0 : 2;
            ybytes += (flags & 4) ? 1 : (flags & 32) ? 0 : 2;
            if (i == last_start) last_start_off = !(flags & 1);
        }
        // A contour that starts off the curve looks at its next point.
        if (last_start_off && last_start + 1 >= n) return false;
        return r.has(p, xbytes + ybytes) && !r.bad;
    }
    if (contours < 0) {
        u64 p = g + 10;
        for (;;) {
            u32 flags = r.u16(p);
            i32 child = (i32)r.u16(p + 2);
            p += 4;
            if (!(flags & 2)) return false;  // point matching is not supported
            // The part's offsets are two words or two bytes, followed by an optional transform of
            // one, two or four 2-byte values. With bits 1 and 8 set, a part takes 4 + 4 + 2 = 10
            // bytes.
            p += (flags & 1) ? 4 : 2;
            if (flags & 8) p += 2;
            else if (flags & 64) p += 4;
            else if (flags & 128) p += 8;
            // Tested before descending, so a part that runs past the glyph's end is refused before
            // its child is followed.
            if (!r.has(g, p - g)) return false;
            if (!glyph_ok(loca, glyf, layout, child, depth + 1, budget)) return false;
            if (!(flags & 32)) break;
        }
    }
    return !r.bad;
}

// The cmap lookup of stb_truetype, reading through the checked reader.
u32 cmap_lookup(Reader &r, u64 map, i32 cp) {
    u32 format = r.u16(map);
    if (format == 0) {
        i32 bytes = (i32)r.u16(map + 2);
        return cp < bytes - 6 ? r.u8_(map + 6 + (u64)(i64)cp) : 0;
    }
    if (format == 6) {
        u32 first = r.u16(map + 6), count = r.u16(map + 8);
        // A dense run of glyph indices: with first 32 and count 95, code 65 is entry 33, read at
        // map + 76.
        return (u32)cp >= first && (u32)cp < first + count ? r.u16(map + 10 + ((u64)(u32)cp - first) * 2) : 0;
    }
    if (format == 4) {
        // The header stores these sizes doubled, hence the shifts. The search fields are taken
        // from the font as they stand, not recomputed from segcount, since stb_truetype steers by
        // them too.
        u32 segcount = r.u16(map + 6) >> 1;
        u32 range = r.u16(map + 8) >> 1;
        u32 selector = r.u16(map + 10);
        u32 shift = r.u16(map + 12) >> 1;
        u64 end_count = map + 14, search = end_count;
        if (cp > 0xffff) return 0;
        // Finds the first segment whose end code is not below cp. With 5 segments the header gives
        // range 4, selector 2 and shift 1; for a code in segment 3, search stands at segment 1,
        // steps back to 0, moves to 2, stays there, and the final step gives 3.
        if (cp >= (i32)r.u16(search + shift * 2)) search += shift * 2;
        search -= 2;
        while (selector && !r.bad) {
            range >>= 1;
            if (cp > (i32)r.u16(search + range * 2)) search += range * 2;
            --selector;
        }
        search += 2;
        u32 item = (u16)((search - end_count) >> 1);
        // Four arrays of segcount entries follow the header: end codes, start codes after 2 bytes
        // of padding, deltas and range offsets. The found segment may still begin above cp, which
        // means the code has no glyph.
        u32 start = r.u16(map + 14 + segcount * 2 + 2 + 2 * (u64)item);
        u32 last = r.u16(end_count + 2 * (u64)item);
        if (cp < (i32)start || cp > (i32)last) return 0;
        u64 at = map + 14 + segcount * 6 + 2 + 2 * (u64)item;
        u32 offset = r.u16(at);
        // Without a range offset the glyph is the code plus the delta, modulo 65536: code 65 with
        // delta -29 gives 36. Otherwise the offset counts from the position of its own field, not
        // from the start of the subtable.
        if (offset == 0) return (u16)(cp + r.s16(map + 14 + segcount * 4 + 2 + 2 * (u64)item));
        return r.u16(at + offset + ((u64)cp - start) * 2);
    }
    if (format == 12 || format == 13) {
        u32 groups = r.u32_(map + 12);
        i64 low = 0, high = groups;
        if (!r.has(map + 16, 12 * (u64)groups)) return 0;
        while (low < high) {
            i64 mid = low + ((high - low) >> 1);
            // Groups are sorted triples of first code, last code and glyph. For codes 0x400 to
            // 0x4FF with glyph 500, code 0x410 gives 516 in format 12, while format 13 gives 500
            // for the whole group.
            u32 s = r.u32_(map + 16 + (u64)mid * 12), e = r.u32_(map + 16 + (u64)mid * 12 + 4);
            if ((u32)cp < s) high = mid;
            else if ((u32)cp > e) low = mid + 1;
            else return format == 12 ? r.u32_(map + 16 + (u64)mid * 12 + 8) + (u32)cp - s : r.u32_(map + 16 + (u64)mid * 12 + 8);
        }
        return 0;
    }
    r.bad = true;  // formats stb_truetype cannot read
    return 0;
}
}  // namespace

bool font_check_tables(const u8 *data, u64 size, FontLayout *layout) {
    *layout = FontLayout{};
    // The upper limit keeps every offset inside the file within a signed int, the type
    // stb_truetype uses for offsets.
    if (!data || size < 12 || size > 0x7FFFFFFF) return false;
    Reader file{data, 0, size, false};
    u64 start = 0;
    if (memcmp(data, "ttcf", 4) == 0) {
        u32 version = file.u32_(4);
        if ((version != 0x00010000 && version != 0x00020000) || (i32)file.u32_(8) < 1) return false;
        // A collection lists its fonts' offsets from byte 12. The first one is taken, matching the
        // index 0 that load_font asks stb_truetype for.
        start = file.u32_(12);
    }
    if (!file.has(start, 12)) return false;
    const u8 *tag = data + start;
    bool sfnt = memcmp(tag, "\0\1\0\0", 4) == 0 || memcmp(tag, "OTTO", 4) == 0 || memcmp(tag, "true", 4) == 0 ||
                memcmp(tag, "1\0\0\0", 4) == 0;
    if (!sfnt) return false;
    u32 tables = file.u16(start + 4);
    if (!file.has(start + 12, 16 * (u64)tables)) return false;
    // Every entry is tested, even for tables that are not used, so a range returned by find_table
    // needs no further test against the file size.
    for (u32 i = 0; i < tables; i++) {
        u64 rec = start + 12 + 16 * (u64)i;
        if (!file.has(file.u32_(rec + 8), file.u32_(rec + 12))) return false;
    }

    Table cmap = find_table(file, start, "cmap"), head = find_table(file, start, "head");
    Table hhea = find_table(file, start, "hhea"), hmtx = find_table(file, start, "hmtx");
    Table maxp = find_table(file, start, "maxp"), loca = find_table(file, start, "loca");
    Table glyf = find_table(file, start, "glyf"), cff = find_table(file, start, "CFF ");
    Table kern = find_table(file, start, "kern"), gpos = find_table(file, start, "GPOS");
    if (!cmap.at || !head.at || !hhea.at || !hmtx.at || !maxp.at) return false;
    if (head.len < 54 || hhea.len < 36 || maxp.len < 6) return false;

    // hhea: the line's ascender and descender give the scale; the metrics
    // count bounds hmtx.
    i32 ascender = file.s16(hhea.at + 4), descender = file.s16(hhea.at + 6);
    // Text sizes are divided by this difference, so it must be positive. With 1000 and -200, 24
    // pixels give a scale of 24 / 1200 = 0.02.
    if (ascender - descender <= 0) return false;
    u32 metrics = file.u16(hhea.at + 34);
    layout->glyph_count = file.u16(maxp.at + 4);
    if (metrics < 1 || layout->glyph_count < 1) return false;
    // Full metrics take 4 bytes, and glyphs beyond them have just a 2-byte bearing: 3 metrics for
    // 10 glyphs need 12 + 14 = 26 bytes.
    u64 hmtx_need = 4 * (u64)metrics + (layout->glyph_count > metrics ? 2 * (u64)(layout->glyph_count - metrics) : 0);
    if (hmtx.len < hmtx_need) return false;

    // cmap: the subtable stb_truetype settles on, the last it understands.
    u32 subtables = file.u16(cmap.at + 2);
    if (cmap.len < 4 + 8 * (u64)subtables) return false;
    u64 sub = 0;
    for (u32 i = 0; i < subtables; i++) {
        u64 rec = cmap.at + 4 + 8 * (u64)i;
        u32 platform = file.u16(rec), encoding = file.u16(rec + 2);
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) sub = cmap.at + file.u32_(rec + 4);
    }
    // Just the subtable's first bytes are tested here; the rest is checked lookup by lookup in
    // font_glyph_index.
    if (!sub || sub + 4 > cmap.at + cmap.len) return false;
    u32 format = file.u16(sub);
    if (format != 0 && format != 4 && format != 6 && format != 12 && format != 13) return false;
    layout->cmap_sub = (u32)sub;
    // The limit is the end of the whole cmap table, not the length the subtable states about
    // itself.
    layout->cmap_sub_end = (u32)(cmap.at + cmap.len);

    if (glyf.at) {
        if (!loca.at) return false;
        u32 loc_format = file.u16(head.at + 50);
        if (loc_format > 1) return false;
        u64 entry = loc_format ? 4 : 2;
        if (loca.len < entry * ((u64)layout->glyph_count + 1)) return false;
        layout->loca = (u32)loca.at;
        layout->loca_end = (u32)(loca.at + loca.len);
        layout->loca_format = loc_format;
        layout->glyf = (u32)glyf.at;
        layout->glyf_end = (u32)(glyf.at + glyf.len);
    } else {
        if (!cff.at || !check_cff(file, cff, layout)) return false;
    }
    // Damaged kerning does not reject the font. Both checks use Readers of their own, so a bad
    // read there leaves file.bad alone and only clears the flag.
    layout->kern_ok = !kern.at || check_kern(file, kern);
    layout->gpos_ok = !gpos.at || check_gpos(file, gpos);
    return !file.bad;
}

void font_bound_info(stbtt_fontinfo *info, const FontLayout *layout) {
    if (layout->cff) {
        // stb_truetype gives the CFF buffer a fixed 512 MiB; every later read
        // through it (local subroutines of CID fonts, FDSelect) must stop at
        // the table's end.
        info->cff.size = (int)(layout->cff_end - layout->cff);
        if (layout->fdselect) {
            info->fdselect.data = info->data + layout->cff + layout->fdselect;
            info->fdselect.size = (int)(layout->cff_end - layout->cff - layout->fdselect);
            info->fdselect.cursor = 0;
        }
    }
    // With gpos at 0 stb_truetype would turn to the kern table, so that is cleared as well and the
    // font gives no kerning at all.
    if (!layout->gpos_ok) {
        info->gpos = 0;
        info->kern = 0;
    } else if (!layout->kern_ok) {
        info->kern = 0;
    }
}

i32 font_glyph_index(const stbtt_fontinfo *info, const FontLayout *layout, u32 code) {
    Reader r{info->data, layout->cmap_sub, layout->cmap_sub_end, false};
    u32 g = cmap_lookup(r, layout->cmap_sub, (i32)code);
    // The checked lookup has to come first: stb_truetype repeats it only once its reads are known
    // to stay inside the table. The two results must then agree before the index is used.
    if (r.bad) return 0;
    i32 stb = stbtt_FindGlyphIndex(info, (i32)code);
    if ((u32)stb != g || g >= layout->glyph_count) return 0;
    return stb;
}

bool font_glyph_ok(const u8 *data, const FontLayout *layout, i32 glyph) {
    // CFF glyphs need only a valid index here, as check_cff has already matched the charstrings to
    // glyph_count at load.
    if (!layout->glyf) return glyph >= 0 && (u32)glyph < layout->glyph_count;
    // loca entries are read from the loca table, outlines from glyf; a
    // compound glyph may nest 8 deep and hold 64 parts in all.
    Reader loca{data, layout->loca, layout->loca_end, false};
    Reader glyf{data, layout->glyf, layout->glyf_end, false};
    int budget = 64;
    return glyph_ok(loca, glyf, layout, glyph, 0, &budget);
}
