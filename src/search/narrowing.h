// Whether a search's answer can be had by searching only the files of an
// earlier complete answer (a query typed on, a mode made stricter), and
// whether two requests ask for the same answer. Pure functions over the
// requests; any thread.
#pragma once

#include "search/engine.h"

// True when the search ended by itself: not at the hit limit, not by its
// sink or a cancel, and its pattern and globs compiled. Only such an answer holds
// every file with hits.
bool search_complete(const SearchSummary *summary);

// True when every line that later's request finds is a line that earlier's
// finds, in a file earlier read, so that searching earlier's files with
// hits, in their order, gives later's answer exactly. Both name the same
// root, file globs, ignore rule, binary mode and size limit (the hit limit
// may differ: earlier, complete, holds all its files), and both queries
// are literals (a pattern is never narrowed, even one typed on: "ab|c"
// holds "ab" and matches lines without it). Then later's query must hold
// earlier's (ASCII letters compared caseless when earlier ignores case;
// a caseless earlier query beyond ASCII must be valid UTF-8, or it was
// matched by its bytes and later's by Unicode folding), later must not
// ignore case where earlier respected it, and must keep whole words where
// earlier kept them. With whole words, the occurrence of earlier's query in
// later's must have an ASCII character that is no word character on each
// side that is not an end of later's query: a whole-word "foo(" holds a
// whole-word "foo", but "foob" does not ("foob" is a word, its "foo" is
// not), nor "afoo".
bool search_narrows(const SearchRequest *earlier, const SearchRequest *later);

// True when the two requests ask for the same answer: the same scope as
// above, the same query bytes, modes and hit limit (threads and profiling
// aside).
bool search_same_answer(const SearchRequest *a, const SearchRequest *b);
