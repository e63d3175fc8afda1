// Cost of the walk's directory searches next to a bare listing of the same
// tree, both with a warm cache, in one process:
//   - bare: every folder opened relative to its parent and read with
//     getdents64, nothing else (the least any walk of the tree costs);
//   - walk: the searches the program's walk makes, through the DOS services:
//     per directory its current-directory text, one search of every entry
//     by name (FIND_NAMES, every attribute), one search of its ordinary
//     subdirectories (FIND_SUBDIRS), and a change into each of them and back.
// The walk costs what the host layer adds: naming and sorting the entries,
// the subdirectories' hidden and system bits, the changes of directory.
//
// usage: walk_cost TREE
// Prints one line: bare seconds, walk seconds, their ratio, entries seen by
// each (the walk sees fewer: no pipes or sockets).
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/services.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ROUNDS = 15;  // best of this many rounds counts

// ---------------------------------------------------------------- bare listing

alignas(8) char dents[64 * 1024];

// Entries below the folder `fd` (which it closes).
long bare_folder(int fd) {
  if (fd < 0) return 0;
  long entries = 0;
  std::string subfolders;  // names of the subfolders, each with its zero
  for (;;) {
    long got = syscall(SYS_getdents64, fd, dents, sizeof dents);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const struct dirent64* d = reinterpret_cast<const struct dirent64*>(dents + at);
      at += d->d_reclen;
      if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) continue;
      entries++;
      if (d->d_type == DT_DIR) subfolders.append(d->d_name, strlen(d->d_name) + 1);
    }
  }
  for (size_t at = 0; at < subfolders.size(); at += strlen(subfolders.c_str() + at) + 1)
    entries += bare_folder(openat(fd, subfolders.c_str() + at, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  close(fd);
  return entries;
}

long bare_walk(const char* tree) {
  return bare_folder(open(tree, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// ---------------------------------------------------------------- the walk's searches

long walk_directory() {
  char path[DOS_PATH_SIZE];
  dos_current_directory(path);
  long entries = 0;
  DosFind f;
  for (int r = dos_find_first("*.*", 0xFFFF, &f, FIND_NAMES); r == 0; r = dos_find_next(&f))
    if (f.name[0] != '.') entries++;
  if (dos_find_first("*.*", DOS_DIRECTORY, &f, FIND_SUBDIRS) == 0) {
    do {
      if (f.name[0] == '.' || dos_change_directory(f.name) != 0) continue;
      entries += walk_directory();
      dos_change_directory("..");
    } while (dos_find_next(&f) == 0);
  }
  return entries;
}

long layer_walk(const char*) {
  dos_change_directory("C:\\");
  return walk_directory();
}

// Seconds one call of `walk` takes.
template <typename Walk>
double seconds(Walk walk, const char* tree, long* entries) {
  const auto start = Clock::now();
  *entries = walk(tree);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: walk_cost TREE\n");
    return 2;
  }
  const char* tree = argv[1];
  setenv("TWINLST_DRIVE_C", tree, 1);
  if (chdir(tree) != 0 || dos_init() != 0) {
    fprintf(stderr, "walk_cost: cannot map %s as C:\n", tree);
    return 2;
  }
  long bare_entries = 0, walk_entries = 0;
  // The rounds of the two alternate, so that both meet the same machine.
  double bare = 1e300, walk = 1e300;
  for (int i = 0; i < ROUNDS; i++) {
    bare = std::min(bare, seconds(bare_walk, tree, &bare_entries));
    walk = std::min(walk, seconds(layer_walk, tree, &walk_entries));
  }
  printf("%.4f %.4f %.2f %ld %ld\n", bare, walk, walk / bare, bare_entries, walk_entries);
  return 0;
}
