// How a file's bytes are matched as text: a file starting with a UTF-16
// byte-order mark is decoded to UTF-8, a UTF-8 mark is stepped over, and any
// other file is its bytes as they are; offsets in the matched text map back
// to offsets in the file. Also the test that calls a file binary. Pure
// functions plus a caller-owned decode buffer; safe on any thread.
#pragma once

#include "core/base.h"

enum TextEncoding : u8 { TEXT_BYTES, TEXT_UTF8_BOM, TEXT_UTF16_LE, TEXT_UTF16_BE };

// By the file's first bytes.
TextEncoding text_encoding_of(const u8 *data, u64 size);

// Bytes looked at for a NUL when telling a binary file.
enum : u64 { BINARY_CHECK_BYTES = 8192 };
// True when the first BINARY_CHECK_BYTES of data hold a NUL byte.
bool text_is_binary(const u8 *data, u64 size);

// Decoded text, reused from file to file; followed by FILE_PADDING zero
// bytes that size does not count, as a read file is. cap only grows.
struct DecodeBuffer {
    u8 *data;
    u64 size;
    u64 cap;
};
void decode_buffer_free(DecodeBuffer *buffer);

// UTF-16 code units (the mark already removed) to UTF-8: pairs of surrogates
// to one code point, a lone surrogate or an odd last byte to U+FFFD. Runs of
// ASCII-range units go sixteen at a time. False when the buffer cannot grow.
bool decode_utf16(const u8 *data, u64 size, bool big_endian, DecodeBuffer *out);

// The length of data[0, size) (code units from an even offset) up to and
// including its last line feed unit; 0 when it holds none. A file read in
// blocks is decoded up to there, so no code unit, pair or line is cut.
u64 utf16_whole_lines(const u8 *data, u64 size, bool big_endian);
// The length of data[0, size) without a last odd byte or a last high
// surrogate, whose rest may follow in the next block.
u64 utf16_whole_code_points(const u8 *data, u64 size, bool big_endian);
// The bytes decode_utf16 makes of data[0, size).
u64 utf16_decoded_length(const u8 *data, u64 size, bool big_endian);

// What a file is matched as: data and size are the text to scan (the file
// itself, or the decoded buffer); file_offset maps back.
struct TextView {
    const u8 *data;
    u64 size;
    TextEncoding encoding;
    const u8 *file;  // the file's bytes (or a block of them), for the UTF-16 map
    u64 file_size;
    u64 mapped_text, mapped_file;  // the last mapped code point: its offsets in text and file
    u64 text_start;  // where the text starts in file: after the mark, or 0 for a block
    u64 file_base;   // the file offset of file[0]
};

// The view of a file's bytes, decoding UTF-16 into buffer. False when the
// buffer cannot grow (the view is then the bytes as they are).
bool text_view_of(const u8 *file, u64 size, DecodeBuffer *buffer, TextView *out);

// The view of one block of a UTF-16 file's code units (whole lines from
// an even offset after the mark), at file offset file_base, decoded into
// buffer. False when the buffer cannot grow.
bool text_view_of_utf16_block(const u8 *block, u64 size, bool big_endian, u64 file_base, DecodeBuffer *buffer,
                              TextView *out);

// The file offset of the code point holding text offset pos. Cheap for
// increasing offsets (it walks on from the last answer); a smaller one
// walks from the start.
u64 text_view_file_offset(TextView *view, u64 pos);

// The one row a binary file's matches show as: "binary file matches at byte
// N" (N the first match's offset in the file), written into out.
enum { BINARY_MATCH_TEXT_MAX = 64 };
Str binary_match_text(char out[BINARY_MATCH_TEXT_MAX], u64 byte_offset);
