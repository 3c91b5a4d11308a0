// Which entries a walk that respects ignore files leaves out: the patterns of
// .ignore, .gitignore and .git/info/exclude files with git's matching rules,
// hidden names and .git. IgnoreFolder records are immutable once made, so
// walkers on any thread may read a chain; making one takes the caller's arena.
#pragma once

#include "core/arena.h"
#include "core/base.h"

enum : u8 {
    IGNORE_RULE_NEGATED = 1,   // "!": a match brings the entry back
    IGNORE_RULE_DIR_ONLY = 2,  // trailing "/": matches folders only
    IGNORE_RULE_PATH = 4,      // holds a "/": matched against the path below the rule file's folder
};
// How a rule's pattern is compared; the first two spare the glob matcher.
enum : u8 { IGNORE_KIND_LITERAL, IGNORE_KIND_SUFFIX, IGNORE_KIND_GLOB };

struct IgnoreRule {
    Str pattern;  // escapes kept; without "!", one leading "/" and the trailing "/"
    Str literal;  // LITERAL: the pattern; SUFFIX: what follows its leading "*"
    u8 flags;
    u8 kind;
};

struct IgnoreRuleSet {
    const IgnoreRule *rules;
    u32 count;
    bool any_path;  // some rule has IGNORE_RULE_PATH
    bool cut;       // rules were left out: the file passed IGNORE_FILE_MAX, or memory ran out
};

// The bytes of a rule file that are read; the rules of the lines past it are
// left out (and the set says so).
enum : u64 { IGNORE_FILE_MAX = 4 << 20 };

enum IgnoreMatch : u8 { IGNORE_NONE, IGNORE_EXCLUDED, IGNORE_INCLUDED };

// git's wildmatch with pathname rules: "*", "?" and "[...]" never match "/";
// "**" as a whole path component matches any number of components; "\"
// quotes the next byte; brackets take ranges, "!" or "^" negation and
// [:class:] names. Bytes, case-sensitive. Consecutive "**/" match as one,
// and nested "**" remember what they tried: the work grows with the pattern's
// length times the text's, never exponentially. steps, when given, gets how
// many positions were tried.
bool ignore_glob_match(Str pattern, Str text, u64 *steps = nullptr);
// False for a glob that the rules above make match nothing, whatever the
// path: a "[" that is never closed ("[", "[[:alpha:]"), a class name that
// does not exist ("[[:word:]]") or a lone "\" at the end.
bool ignore_glob_valid(Str pattern);

// Parses the text of one rule file: one pattern a line (LF or CRLF), blank
// lines and "#" comments skipped, a leading UTF-8 byte-order mark skipped,
// trailing spaces dropped unless quoted by "\"; a NUL byte ends a line's
// pattern. The rules and their texts are copied into arena; an empty set
// marked cut when it is full.
IgnoreRuleSet ignore_rules_parse(Arena *arena, Str text);
// True when one line of a rule file (without its line feed) makes a rule:
// it is neither blank nor a comment, and leaves a pattern.
bool ignore_line_is_rule(Str line);
// False when one line's rule can match nothing (ignore_glob_valid of its
// pattern); true for every other line, those that make no rule included.
bool ignore_line_rule_valid(Str line);

// What one rule file says of an entry: the last rule that matches decides.
// path is the entry's path below the rule file's folder, name its last part.
IgnoreMatch ignore_rules_match(const IgnoreRuleSet *set, Str path, Str name, bool is_folder);

// The rule files of one folder of a walk. Folders without rule files of their
// own and without .git make no record: their entries consult the nearest
// enclosing one.
struct IgnoreFolder {
    const IgnoreFolder *parent;  // the next enclosing record, or null
    u64 folder_len;              // its folder text's length; the paths below start with that text
    IgnoreRuleSet dot_ignore;    // .ignore (read everywhere)
    IgnoreRuleSet gitignore;     // .gitignore (read inside a repository only)
    IgnoreRuleSet git_exclude;   // the repository's info/exclude, on its top folder
    bool repo_top;               // the folder holds .git
    bool in_repo;                // it or a folder above it holds .git
};

// The records in force at a walk's root: the root's own rule files and those
// of every folder above it (root ends with a slash). Null when none applies.
// *cut, when given, gets how many of the rule files read lost rules (too
// long, or the arena full).
const IgnoreFolder *ignore_walk_root(Arena *arena, Str root, u32 *cut = nullptr);

// Entering folder (ends with a slash) below the record parent: a new record
// when the folder has rule files or .git, else parent itself. *cut as above.
const IgnoreFolder *ignore_enter_folder(Arena *arena, const IgnoreFolder *parent, Str folder, u32 *cut = nullptr);

// True when the entry folder + name is left out: .git always; then the
// nearest rule that matches, .ignore files before .gitignore files before
// info/exclude, deeper files before those above them, and .gitignore files
// above the repository's top never; then, when no rule matched, every name
// starting with ".". An excluded folder is not walked, so nothing below it
// is searched. folder must start with the text of every record of the chain.
bool ignore_skip_entry(const IgnoreFolder *rules, Str folder, Str name, bool is_folder);
