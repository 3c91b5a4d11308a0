// Any bytes as a file: the decoded text is valid UTF-8 followed by its zero
// padding, and every offset of it maps to a file offset that starts a code
// unit after the mark, never decreasing. Decoded in blocks, cut where a
// block read cuts them (after a line feed unit, or before a unit the block
// may have split), the pieces join to the same text and map to the same
// offsets.
#include <string.h>

#include <vector>

#include "fuzz_support.h"
#include "platform/os.h"
#include "search/text_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static DecodeBuffer buffer;
    std::vector<u8> file(data, data + size);
    TextView v;
    if (!text_view_of(file.data(), file.size(), &buffer, &v)) return 0;
    (void)text_is_binary(v.data, v.size);
    if (v.encoding != TEXT_UTF16_LE && v.encoding != TEXT_UTF16_BE) return 0;
    for (int i = 0; i < FILE_PADDING; i++) fuzz_check(v.data[v.size + (u64)i] == 0, "padding not zero");
    for (u64 i = 0; i < v.size;) {
        u8 b = v.data[i];
        u64 n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        fuzz_check(n != 0 && i + n <= v.size, "decoded text is not UTF-8");
        for (u64 k = 1; k < n; k++) fuzz_check((v.data[i + k] & 0xC0) == 0x80, "decoded text is not UTF-8");
        i += n;
    }
    u64 last = 2;
    for (u64 i = 0; i < v.size; i++) {
        u64 at = text_view_file_offset(&v, i);
        fuzz_check(at >= last && at < size && at % 2 == 0, "offset map out of order or range");
        last = at;
    }
    if (v.size) fuzz_check(text_view_file_offset(&v, 0) == 2, "the first code point is not after the mark");

    // Blocks of a length the input's first byte picks, each cut as a read
    // cuts it; the rest joins the next.
    static DecodeBuffer piece;
    bool be = v.encoding == TEXT_UTF16_BE;
    u64 block = 2 + data[0] % 61, at = 2, text_at = 0;
    std::vector<u8> joined;
    while (at < size) {
        u64 avail = size - at < block ? size - at : block;
        bool last = at + avail == size;
        u64 n = last ? avail : utf16_whole_lines(file.data() + at, avail, be);
        if (!n && !last) n = utf16_whole_code_points(file.data() + at, avail, be);
        if (!n) {
            block *= 2;
            continue;
        }
        TextView p;
        if (!text_view_of_utf16_block(file.data() + at, n, be, at, &piece, &p)) return 0;
        fuzz_check(p.size == utf16_decoded_length(file.data() + at, n, be), "decoded length differs");
        for (u64 i = 0; i < p.size; i++)
            fuzz_check(text_view_file_offset(&p, i) == text_view_file_offset(&v, text_at + i), "block offsets differ");
        joined.insert(joined.end(), p.data, p.data + p.size);
        text_at += p.size;
        at += n;
    }
    fuzz_check(joined.size() == v.size && (!v.size || memcmp(joined.data(), v.data, v.size) == 0), "blocks decode differently");
    return 0;
}
