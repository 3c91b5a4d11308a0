#include "search/suggestions.h"

#include <stdlib.h>

#include "core/arena.h"
#include "core/path_text.h"
#include "core/text.h"
#include "core/typed_path.h"
#include "platform/os.h"

bool suggestion_prefix_matches(Str candidate, Str prefix) {
    if (prefix.len == 0) return true;
    if (candidate.len < prefix.len) return false;
    for (u64 i = 0; i < prefix.len; i++)
        if (ascii_fold((u8)candidate.data[i]) != ascii_fold((u8)prefix.data[i])) return false;
    return true;
}

static bool suggest_cancelled(const SuggestRequest *r) {
    return r->cancel && r->cancel->load(std::memory_order_relaxed);
}

bool suggest_drive_job(void *context, Str drive) {
    SuggestJob *job = (SuggestJob *)context;
    // A root that is only a slash keeps it: stripped it would be nothing.
    Str text = path_trim_slashes_keep_one(drive);
    // A system has few drives: their listing is not cancelled.
    return job->sink.suggestion(job->sink.context, text, suggestion_prefix_matches(drive, job->prefix));
}

bool suggest_folder_job(void *context, Str folder, Str name, u64 size, bool is_folder) {
    (void)folder;
    (void)size;
    SuggestJob *job = (SuggestJob *)context;
    if (suggest_cancelled(job->request)) return false;
    if (!is_folder) return true;
    return job->sink.suggestion(job->sink.context, name, suggestion_prefix_matches(name, job->prefix));
}

static int compare_names(const void *a, const void *b) {
    const Str *x = (const Str *)a, *y = (const Str *)b;
    u64 n = x->len < y->len ? x->len : y->len;
    for (u64 i = 0; i < n; i++) {
        u8 p = ascii_fold((u8)x->data[i]), q = ascii_fold((u8)y->data[i]);
        if (p != q) return p < q ? -1 : 1;
    }
    if (x->len != y->len) return x->len < y->len ? -1 : 1;
    int raw = memcmp(x->data, y->data, n);
    return raw < 0 ? -1 : raw > 0 ? 1 : 0;
}

void sort_suggestions(Str *items, u64 count) {
    if (count > 1) qsort(items, (size_t)count, sizeof(Str), compare_names);
}

void sort_suggestions_locked(DynArray *store) { sort_suggestions((Str *)store->items, (u64)store->count); }

// Listed in the system's order; shown by name.
static void suggest_finished(const SuggestJob *job) {
    if (suggest_cancelled(job->request)) return;  // a newer request replaces them anyway
    if (job->sink.finished) job->sink.finished(job->sink.context);
}

static bool note_slash_root(void *context, Str drive) {
    if (str_equal(drive, STR_LIT("/"))) {
        *(bool *)context = true;
        return false;
    }
    return true;
}

// True where the system has the one root "/" instead of drives.
// The search thread only reads the environment; nothing in the program
// changes it once started.
static bool read_environment(void *, const char *name, StrBuf *out) { return os_get_environment(name, out); }

static bool roots_are_one_slash(void) {
    bool found = false;
    os_list_drives(DriveCallback{note_slash_root, &found});
    return found;
}

void suggest_run(const SuggestRequest *request, SuggestSink sink) {
    Str path = request->path;
    u64 last_slash = path.len;
    for (u64 i = path.len; i > 0; i--) {
        if (path.data[i - 1] == '/') {
            last_slash = i - 1;
            break;
        }
    }
    if (last_slash == path.len) {
        SuggestJob job{request, sink, path};
        os_list_drives(DriveCallback{suggest_drive_job, &job});
        suggest_finished(&job);
        return;
    }
    SuggestJob job{request, sink, Str{path.len - last_slash - 1, path.data + last_slash + 1}};
    Str folder{last_slash, path.data};
    if (last_slash > 0) {
        // "~/...", "$HOME/..." and relative folders are listed where the
        // field will take them once accepted; the suggestions stay names
        // either way.
        folder = expand_path_variables(request->scratch, folder, EnvironmentLookup{nullptr, read_environment});
        folder = resolve_typed_path(request->scratch, folder, os_home_folder(), os_current_folder());
        folder = path_trim_slashes_keep_one(folder);
    } else {
        // A drive's folders are reached through "C:/", so a leading slash
        // names nothing, unless the system's one root is the slash itself.
        if (!roots_are_one_slash()) return;
        folder = STR_LIT("/");
    }
    if (!os_path_exists(folder)) return;
    os_list_folder(folder, FolderEntryCallback{suggest_folder_job, &job});
    suggest_finished(&job);
}
