// raw-read-floor: the least work a content search must do. Walks a tree in
// the engine's order (each folder listed for its files, then again for its
// subfolders, depth-first) and reads every file whole with
// os_read_entire_file, doing nothing with the bytes.
//   raw-read-floor FOLDER
// Prints "files N" and "bytes N".
#include <cstdio>

#include "platform/os.h"

namespace {
struct Totals {
    u64 files;
    u64 bytes;
    u64 checksum;  // one byte per file, so the read cannot be optimised away
};

void walk(Str folder, Totals *totals);

bool file_entry(void *context, Str folder, Str name, u64 size, bool is_folder) {
    (void)size;
    if (is_folder) return true;
    Totals *t = (Totals *)context;
    char path[4096];
    if (folder.len + name.len + 1 > sizeof(path)) return true;
    memcpy(path, folder.data, folder.len);
    memcpy(path + folder.len, name.data, name.len);
    path[folder.len + name.len] = 0;
    FileContents c = os_read_entire_file(Str{folder.len + name.len, path});
    if (!c.data) return true;
    t->files++;
    t->bytes += c.size;
    t->checksum += c.data[c.size / 2];
    os_free_file_contents(&c);
    return true;
}

bool folder_entry(void *context, Str folder, Str name, u64 size, bool is_folder) {
    (void)size;
    if (!is_folder) return true;
    // The path lives on this frame for the whole descent below it.
    char path[4096];
    if (folder.len + name.len + 2 > sizeof(path)) return true;
    memcpy(path, folder.data, folder.len);
    memcpy(path + folder.len, name.data, name.len);
    u64 len = folder.len + name.len;
    path[len++] = '/';
    path[len] = 0;
    walk(Str{len, path}, (Totals *)context);
    return true;
}

void walk(Str folder, Totals *totals) {
    os_list_folder(folder, FolderEntryCallback{file_entry, totals});
    os_list_folder(folder, FolderEntryCallback{folder_entry, totals});
}
}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: raw-read-floor FOLDER\n");
        return 2;
    }
    Totals totals{};
    walk(str_cstr(argv[1]), &totals);
    printf("files %llu\nbytes %llu\n", (unsigned long long)totals.files, (unsigned long long)totals.bytes);
    fprintf(stderr, "checksum %llu\n", (unsigned long long)totals.checksum);
    return 0;
}
