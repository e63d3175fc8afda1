// Cost of the list-area searches of pass 1, measured on the list that a
// program file carries, through the program's own compare_record:
//   - a directory that is not stored: one scan of the whole stream (and the
//     "Not found" line);
//   - every stored directory: the scan up to its own record, then to the end
//     of its block;
//   - every stored file, within its directory's block;
// next to show_status alone (the console part of each directory record), a
// bare memchr over the whole area (the memory's own speed), and the miss
// searched the same way (memchr on the key's first byte, then memcmp) but
// keyed on the type byte 'd' before the path: the drive letter that begins
// the path text stands in the stream far more often than 'd' does.
//
// With a second argument `index`, compare_record runs as in pass 1, through
// the index that begin_comparison makes of the list (its making is not
// timed); without, every search scans the area.
//
// usage: scan_cost PROGRAM_FILE [index] >/dev/null
// The console output of compare_record goes to standard output, so send it
// to /dev/null; the figures, in nanoseconds per call, go to standard error
// as one line: miss found file status memchr miss_keyed_d stream_bytes dirs
// files.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "namelist/namelist.h"
#include "run/state.h"
#include "walk/walk.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ROUNDS = 9;            // best of this many rounds counts
constexpr int MIN_CALLS = 5000;      // calls per round, at least

// ---------------------------------------------------------------- the stored list

// One stored directory and the names of its file records.
struct StoredDirectory {
  std::string path;                 // directory path text, e.g. C:\WORK\ .
  std::vector<std::string> files;   // file name texts of its block
};

std::vector<StoredDirectory> directories;  // the stream, record by record
size_t stream_bytes = 0;                   // bytes of records behind the marker

// Copies the list area out of the program file into list_area, as the
// program finds it there at start.  false when the file holds no marker.
bool load_area(const char* program_path) {
  std::ifstream in(program_path, std::ios::binary);
  if (!in) return false;
  std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = image.find("*NAMES");
  if (at == std::string::npos || image.size() - at < LIST_AREA_SIZE) return false;
  std::memcpy(list_area.bytes, image.data() + at, LIST_AREA_SIZE);
  return true;
}

// Splits the stream at its type bytes; false when it holds no directory
// record first.
bool read_stream() {
  const char* end = static_cast<const char*>(std::memchr(list_area.bytes, 0, LIST_AREA_SIZE));
  if (end == nullptr) end = list_area.bytes + LIST_AREA_SIZE;
  const char* at = list_area.bytes + LIST_MARKER_LENGTH;
  stream_bytes = static_cast<size_t>(end - at);
  while (at < end) {
    const char type = *at++;
    const char* text = at;
    while (at < end && *at != DIRECTORY_RECORD && *at != FILE_RECORD) at++;
    std::string record(text, at);
    if (type == DIRECTORY_RECORD)
      directories.push_back({record, {}});
    else if (type == FILE_RECORD && !directories.empty())
      directories.back().files.push_back(record);
    else
      return false;
  }
  return !directories.empty();
}

// A path that the stored stream does not hold: a child of the stored
// directory `parent` that no record names, so that the scan runs the whole
// stream after matching the parent's text on the way.
std::string missing_child(const std::string& parent) {
  const std::string stream(list_area.bytes, stream_bytes + LIST_MARKER_LENGTH);
  for (char c = 'A';; c++) {
    std::string path = parent + "QQ" + c + "\\";
    if (stream.find(path) == std::string::npos) return path;
  }
}

// ---------------------------------------------------------------- timing

// Best time of ROUNDS rounds of `round`, which makes `calls` calls and
// returns its own elapsed time; nanoseconds per call.
template <typename Round>
double best_per_call(size_t calls, Round round) {
  double best = 1e300;
  for (int i = 0; i < ROUNDS; i++) {
    const double ns = std::chrono::duration<double, std::nano>(round()).count();
    if (ns < best) best = ns;
  }
  return best / static_cast<double>(calls);
}

// Repeats for how many passes over `count` items at least MIN_CALLS calls take.
size_t passes_for(size_t count) { return count >= MIN_CALLS ? 1 : (MIN_CALLS + count - 1) / count; }

double miss_cost() {
  std::vector<std::string> paths;
  for (const StoredDirectory& d : directories) paths.push_back(missing_child(d.path));
  const size_t passes = passes_for(paths.size());
  return best_per_call(passes * paths.size(), [&] {
    const auto start = Clock::now();
    for (size_t p = 0; p < passes; p++)
      for (const std::string& path : paths) compare_record({DIRECTORY_RECORD, path.c_str()});
    return Clock::now() - start;
  });
}

double found_cost() {
  const size_t passes = passes_for(directories.size());
  return best_per_call(passes * directories.size(), [&] {
    const auto start = Clock::now();
    for (size_t p = 0; p < passes; p++)
      for (const StoredDirectory& d : directories) compare_record({DIRECTORY_RECORD, d.path.c_str()});
    return Clock::now() - start;
  });
}

// Each directory's cursor is set untimed; only its file records count.
double file_cost(size_t files) {
  const size_t passes = passes_for(files);
  return best_per_call(passes * files, [&] {
    Clock::duration spent{};
    for (size_t p = 0; p < passes; p++)
      for (const StoredDirectory& d : directories) {
        compare_record({DIRECTORY_RECORD, d.path.c_str()});
        const auto start = Clock::now();
        for (const std::string& name : d.files) compare_record({FILE_RECORD, name.c_str()});
        spent += Clock::now() - start;
      }
    return spent;
  });
}

double status_cost() {
  const size_t passes = passes_for(directories.size());
  return best_per_call(passes * directories.size(), [&] {
    const auto start = Clock::now();
    for (size_t p = 0; p < passes; p++)
      for (const StoredDirectory& d : directories) show_status(d.path.c_str());
    return Clock::now() - start;
  });
}

// A byte that the area never holds (the carried selection's tag holds 0x01),
// or -1 when every byte value occurs.
int absent_byte() {
  bool seen[256] = {};
  for (unsigned i = 0; i < LIST_AREA_SIZE; i++) seen[static_cast<unsigned char>(list_area.bytes[i])] = true;
  for (int c = 1; c < 256; c++)
    if (!seen[c]) return c;
  return -1;
}

// memchr for a byte that the area never holds runs all LIST_AREA_SIZE bytes.
// The result goes to a volatile pointer, so that no call is left out.
const void* volatile memchr_result = nullptr;

double memchr_cost(int absent) {
  const size_t calls = MIN_CALLS;
  return best_per_call(calls, [&] {
    const auto start = Clock::now();
    for (size_t i = 0; i < calls; i++) memchr_result = std::memchr(list_area.bytes, absent, LIST_AREA_SIZE);
    return Clock::now() - start;
  });
}

// The search loop of the comparison (memchr on the first byte, memcmp on the
// rest) over [from, to); nullptr when `key` does not occur.
const char* find_key(const char* from, const char* to, const std::string& key) {
  const size_t length = key.size();
  if (static_cast<size_t>(to - from) < length) return nullptr;
  const char* last = to - length;
  for (const char* at = from; at <= last; at++) {
    at = static_cast<const char*>(std::memchr(at, key[0], static_cast<size_t>(last - at) + 1));
    if (at == nullptr) return nullptr;
    if (std::memcmp(at, key.data(), length) == 0) return at;
  }
  return nullptr;
}

const char* volatile keyed_result = nullptr;

// The miss of miss_cost, as "d" + path, without the console lines.
double keyed_miss_cost() {
  std::vector<std::string> keys;
  for (const StoredDirectory& d : directories) {
    std::string key(1, DIRECTORY_RECORD);
    key += missing_child(d.path);
    keys.push_back(key);
  }
  const char* end = list_area.bytes + LIST_MARKER_LENGTH + stream_bytes;
  const size_t passes = passes_for(keys.size());
  return best_per_call(passes * keys.size(), [&] {
    const auto start = Clock::now();
    for (size_t p = 0; p < passes; p++)
      for (const std::string& key : keys) keyed_result = find_key(list_area.bytes, end, key);
    return Clock::now() - start;
  });
}

}  // namespace

// ---------------------------------------------------------------- main

int main(int argc, char** argv) {
  const bool indexed = argc == 3 && std::strcmp(argv[2], "index") == 0;
  if (argc != 2 && !indexed) {
    std::fprintf(stderr, "usage: scan_cost PROGRAM_FILE [index] >/dev/null\n");
    return 2;
  }
  attach_list_area();  // as the run does at start
  if (!load_area(argv[1]) || !read_stream()) {
    std::fprintf(stderr, "scan_cost: %s carries no stored list\n", argv[1]);
    return 2;
  }
  const int absent = absent_byte();
  if (absent < 0) {
    std::fprintf(stderr, "scan_cost: the area holds every byte value\n");
    return 2;
  }
  size_t files = 0;
  for (const StoredDirectory& d : directories) files += d.files.size();
  if (files == 0) {
    std::fprintf(stderr, "scan_cost: the stored list holds no file record\n");
    return 2;
  }
  state.pass_index = 0;
  if (indexed) {
    begin_comparison();
    if (state.list_index == nullptr) {
      std::fprintf(stderr, "scan_cost: no memory for the index\n");
      return 2;
    }
  }
  const double miss = miss_cost();
  const double found = found_cost();
  const double file = file_cost(files);
  const double status = status_cost();
  const double bare = memchr_cost(absent);
  const double keyed = keyed_miss_cost();
  std::fprintf(stderr, "%.1f %.1f %.1f %.1f %.1f %.1f %zu %zu %zu\n", miss, found, file, status,
               bare, keyed, stream_bytes, directories.size(), files);
  return 0;
}
