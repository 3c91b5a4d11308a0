// The path field's acceptance: a typed "~", relative path or environment
// variable is rewritten to the absolute folder it names, a quoted one loses
// its quotes (core/typed_path.h has the rules).
// Interface thread only.
#pragma once

#include "core/typed_path.h"
#include "search/shared.h"

// The running system's environment, for EnvironmentLookup.
bool read_environment_variable(void *context, const char *name, StrBuf *out);

// text as the field accepts it: unquoted, a file URI's path decoded (else
// its variables read from env), made absolute, then tidied (no "." parts or
// doubled slashes; ".." kept as typed). The result lives in arena (or is a
// view of text).
Str accepted_path(Arena *arena, Str text, EnvironmentLookup env);

// Rewrites ui->path_field to its absolute form (holding results_lock); true
// when the text changed.
bool accept_path_field(void);

// What Enter in the path field does. A suggestion is taken only when the
// user asked for one: by moving into the list, or while the grey
// completion of a begun name shows; a path that names a folder (or a
// file) is otherwise searched as typed, the caret going to the query.
enum EnterChoice : u8 {
    ENTER_TAKE_CHOSEN,  // the suggestion Up and Down moved to
    ENTER_TAKE_FIRST,   // the first matching one, shown in grey
    ENTER_SEARCH,       // accept the path and search it from the query
    ENTER_REWRITE,      // only rewrite the path to its accepted form
};
struct EnterFacts {
    bool chosen;            // the user moved into the suggestions
    bool completion_shown;  // a grey completion of a begun name shows
    bool path_exists;       // the path, as accepted, names a folder or file
};
EnterChoice enter_choice(EnterFacts facts);

// Whether the first matching suggestion shows as a grey completion of a
// name begun after the last slash (the completion Tab and Enter take).
bool completion_of_begun_name(Str path, Str first_matching);

// The suggestion Up and Down moved to (an index into the matching then the
// other store), -1 when there is none or it belongs to an older request.
// The caller holds results_lock.
i64 chosen_suggestion_locked(void);
// The suggestion at an index into the matching then the other store (a
// valid one); the caller holds results_lock.
Str suggestion_at_locked(i64 index);
// Up and Down in the path field move through the suggestions; true when
// the key was taken. Up from the first leaves the list.
bool suggestion_key_event(InputEvent *event);
