// A query read as a regular expression (PCRE2, UTF mode, invalid UTF-8
// allowed): its compiled form, shared read-only by every worker of a search,
// and each worker's own match state. Only search/ uses it; the engine builds
// one per search and file_scan runs it over a file's blocks. What the text
// says before compiling is pattern_text.cpp's; compiling and matching are
// pattern.cpp's.
#pragma once

#include <atomic>

#include "search/scan.h"

// What a query is: the text to find, or a pattern.
enum QueryKind : u8 {
    QUERY_LITERAL,
    QUERY_PATTERN,
};

// True when the text holds a character that means something in a pattern;
// a pattern without one finds what the text does as a literal.
bool text_has_pattern_chars(Str text);

// Why a pattern does not compile: PCRE2's message and the offset in the
// pattern where it found the fault.
struct PatternError {
    char message[160];
    u64 offset;
};

struct Pattern;
// Compiles text (case folded when case_sensitive is false; with whole_word a
// match needs a character that is not a word character, or the line's edge,
// on each side, as search/word_chars.h tells them). Null with *error filled
// when the pattern is invalid, when memory ran out, or when the program was
// built without PCRE2.
Pattern *pattern_compile(Str text, bool case_sensitive, PatternError *error, bool whole_word = false);
void pattern_free(Pattern *pattern);
// Whether a pattern compiles (with whole_word, wrapped as pattern_compile
// wraps it, which may take it past PCRE2's size limit); its message and
// offset in *error when not. A query without pattern characters is searched
// as the literal it is and never compiled (text_has_pattern_chars).
bool pattern_check(Str text, bool case_sensitive, PatternError *error, bool whole_word = false);
// Lines whose match reached a limit during the pattern's search, and files
// given up because their lines kept reaching it.
u64 pattern_lines_too_complex(const Pattern *pattern);
u64 pattern_files_given_up(const Pattern *pattern);
// How many literals its scan looks for first to pick the candidate lines
// (0: the expression runs over each whole block).
u32 pattern_literal_count(const Pattern *pattern);

// A literal every match contains, taken conservatively from the pattern's
// text (empty when none can be told): the longest run of plain characters
// outside groups in a pattern without top-level alternation. Lower-cased
// (ASCII) and cut at letters Unicode folds to characters beyond ASCII (k, s)
// when case is ignored. Written to out (at least text.len bytes).
Str pattern_required_literal(Str text, bool case_sensitive, char *out);

// The literals a match holds one of, when no one literal is required: the
// branches of a top-level alternation, and of a group holding one (with
// what stands before and after the group), each read as above. None (0)
// when a branch has no literal of at least two bytes, when there would be
// more than PATTERN_LITERALS_MAX, or when anything in the pattern is not
// read; a lone literal is the one pattern_required_literal gives. A literal
// holding another is left out. Written to out (at least
// PATTERN_LITERALS_MAX * text.len bytes); their count returned.
enum : u32 { PATTERN_LITERALS_MAX = 8 };
u32 pattern_required_literals(Str text, bool case_sensitive, char *out, Str *literals);

// A pattern that finds exactly text: every ASCII character that is not a
// letter or digit escaped. Written to out (at least 2 * text.len bytes);
// returns its length.
u64 literal_as_pattern(Str text, char *out);

// One worker's match state, made on its first pattern search and kept.
struct PatternWorker;
PatternWorker *pattern_worker_new();
void pattern_worker_free(PatternWorker *worker);

// The worker's matching in one file (or part of one): the cancel flag (may
// be null) is read after every call into PCRE2, each bounded by a slice of
// the match limit, so a raised flag stops even a pattern whose every line
// backtracks without end within about a millisecond. A file whose lines
// reach the limit PATTERN_GIVE_UP_LINES times is given up: its hits so far
// stand, nothing more in it is matched, and it is counted
// (pattern_files_given_up). Until the next start the worker's scans and
// piece matches then return at once.
enum PatternStop : u8 { PATTERN_GOING, PATTERN_CANCELLED, PATTERN_GAVE_UP };
void pattern_worker_start_file(PatternWorker *worker, const std::atomic<bool> *cancel);
PatternStop pattern_worker_stop(const PatternWorker *worker);

// Limits on one call's match: a line that reaches one is counted as too
// complex and has no hit; a whole block that reaches it is matched again
// line by line. A slice takes about 1.6 ms at most on the JIT's worst
// patterns (the interpreter's smaller slice about the same).
enum : u32 {
    PATTERN_SLICE_LIMIT = 1000000,
    PATTERN_SLICE_LIMIT_INTERPRETED = 100000,
    PATTERN_GIVE_UP_LINES = 8,
    PATTERN_DEPTH_LIMIT = 5000,
    PATTERN_HEAP_LIMIT_KIB = 16384,
    PATTERN_LONG_LINE_KEEP = 4096,  // bytes of a line longer than the read buffer matched again
    // A line longer than the read buffer keeps at most this much of a match
    // that may go on into its next piece; a longer one may be missed.
    PATTERN_PARTIAL_KEEP_MAX = 16 << 20,
};

// The first match of each line of size bytes at data (whole lines, followed
// by the zero padding the scanners need), reported as fast_scan does, with
// the match's length. The pattern's required literal, or the set of
// literals its branches need, picks the candidate lines first.
void pattern_scan(const Pattern *pattern, PatternWorker *worker, const u8 *data, u64 size, MatchReport report);
// The first match in size bytes at data that starts at or after start (the
// bytes before it are seen by lookbehind), without the line rules and the
// count of lines too complex: *position and *length when found.
bool pattern_find(const Pattern *pattern, PatternWorker *worker, const u8 *data, u64 size, u64 start, u64 *position,
                  u64 *length);
// A piece of a line longer than the read buffer (no line feed inside): the
// first match that starts at or after start (the bytes before it are seen
// by lookbehind). When more of the line follows, a match that may run on
// past the piece's end is PIECE_PARTIAL, *position where it starts: no match
// starts before it, and whether one starts there is told once more of the
// line is at hand. A complete match that starts there is PIECE_FOUND.
enum PieceMatch : u8 { PIECE_NONE, PIECE_FOUND, PIECE_PARTIAL };
PieceMatch pattern_piece_match(const Pattern *pattern, PatternWorker *worker, const u8 *data, u64 size, u64 start,
                               bool more_follows, u64 *position, u64 *length);
// The bytes a match may look back before its start (lookbehind).
u64 pattern_lookbehind_bytes(const Pattern *pattern);
// The first match in size bytes at data (one piece of a line), without the
// line rules: *position and *length when found.
bool pattern_first_match(const Pattern *pattern, PatternWorker *worker, const u8 *data, u64 size, u64 *position,
                         u64 *length);
