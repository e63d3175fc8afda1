// The seal step of the build: stores the check value of the program file
// over every byte but the list area's behind its marker and the check value
// itself, right behind the list area, where save_list compares it on every
// save.
//
// Usage: twinlst_seal PROGRAM-FILE.  Exit code 0 when the file is sealed,
// 1 with a message on standard error otherwise (the build then fails).
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "namelist/namelist.h"

static_assert(std::endian::native == std::endian::little,
              "the check value is written as the program reads it: little-endian");

namespace {

constexpr size_t CHECK_OFFSET = offsetof(ListArea, check);  // from the marker's first byte

// ---------------------------------------------------------------- reading the file

bool read_file(const char* path, std::vector<unsigned char>& bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  unsigned char chunk[65536];
  size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + count);
  bool ok = std::ferror(file) == 0;
  return std::fclose(file) == 0 && ok;
}

// ---------------------------------------------------------------- finding the marker

// Counts the places where the marker stands, keeping the first, by the
// program's own matcher (namelist/marker.cc), which holds no copy of the
// marker's six bytes to confuse anyone searching binaries.
size_t count_markers(const std::vector<unsigned char>& bytes, size_t* first) {
  size_t count = 0;
  unsigned matched = 0;
  for (size_t at = 0; at < bytes.size(); at++) {
    matched = marker_step(matched, static_cast<char>(bytes[at]));
    if (matched != LIST_MARKER_LENGTH) continue;
    if (count++ == 0) *first = at + 1 - LIST_MARKER_LENGTH;
  }
  return count;
}

// ---------------------------------------------------------------- writing the check

bool write_check(const char* path, size_t offset, uint16_t check) {
  std::FILE* file = std::fopen(path, "r+b");
  if (file == nullptr) return false;
  unsigned char value[2] = {static_cast<unsigned char>(check & 0xFF), static_cast<unsigned char>(check >> 8)};
  bool ok = std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 && std::fwrite(value, 1, 2, file) == 2;
  return std::fclose(file) == 0 && ok;
}

int fail(const char* path, const char* why) {
  std::fprintf(stderr, "twinlst_seal: %s: %s\n", path, why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: twinlst_seal PROGRAM-FILE\n");
    return 1;
  }
  const char* path = argv[1];
  std::vector<unsigned char> bytes;
  if (!read_file(path, bytes)) return fail(path, "cannot read the program file");
  size_t marker = 0;
  size_t count = count_markers(bytes, &marker);
  if (count == 0) return fail(path, "the list marker is missing");
  if (count > 1) return fail(path, "the list marker occurs more than once; the save could not tell the area");
  size_t offset = marker + CHECK_OFFSET;
  if (offset + 2 > bytes.size()) return fail(path, "the file ends before the check value");
  uint16_t check = check_add_bytes(0, bytes.data(), marker + CHECK_GAP_START);
  check = check_add_bytes(check, bytes.data() + marker + CHECK_GAP_END, bytes.size() - (marker + CHECK_GAP_END));
  uint16_t stored = static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
  if (stored == check) return 0;  // sealed already: the check covers nothing that sealing changes
  if (stored != LIST_CHECK_UNSEALED)
    return fail(path, "the bytes behind the list area are not the unsealed check value");
  if (!write_check(path, offset, check)) return fail(path, "cannot write the check value");
  return 0;
}
