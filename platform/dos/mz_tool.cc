// The EXE header step of the DOS build: puts a DOS EXE header in front of
// the program's load image (objcopy's output of the linked program).
//
// The image begins with the list area's own segment, then the code segment,
// then the main segment (platform/dos/dos.ld).  The list segment and the code
// segment come as load images of their own too (objcopy's output of that
// section alone), which give their sizes: so the tool needs nothing of the
// name list's.  DOS starts the program at the code segment's offset 0 with
// the stack at the main segment's top, and gives it the whole 64 KB of that
// segment: what the file does not hold (the zero-initialised data, the
// heap, the stack) is asked for as extra memory.  No relocations are
// needed: the entry code takes every segment from CS.
//
// Usage: twinlst_mz IMAGE LIST-IMAGE CODE-IMAGE EXE.  Exit code 0 when EXE
// is written, 1 with a message on standard error otherwise (the build then
// fails).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned HEADER_SIZE = 32;          // bytes of the header: two paragraphs
constexpr unsigned MAIN_PARAGRAPHS = 0x1000;  // the main segment: 64 KB
constexpr unsigned STACK_TOP = 0xFFFC;        // as the entry code sets it

int fail(const char* path, const char* why) {
  std::fprintf(stderr, "twinlst_mz: %s: %s\n", path, why);
  return 1;
}

// The whole file at `path` into `bytes`; false when it cannot be read.
bool read_file(const char* path, std::vector<unsigned char>& bytes) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  int c;
  while ((c = std::fgetc(in)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
  const bool ok = std::ferror(in) == 0;
  std::fclose(in);
  return ok;
}

void put_word(std::vector<unsigned char>& out, unsigned at, unsigned value) {
  out[at] = static_cast<unsigned char>(value & 0xFF);
  out[at + 1] = static_cast<unsigned char>(value >> 8 & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: twinlst_mz IMAGE LIST-IMAGE CODE-IMAGE EXE\n");
    return 1;
  }
  std::vector<unsigned char> image;
  if (!read_file(argv[1], image)) return fail(argv[1], "cannot read the load image");
  std::vector<unsigned char> list;
  if (!read_file(argv[2], list)) return fail(argv[2], "cannot read the list area's image");
  std::vector<unsigned char> code;
  if (!read_file(argv[3], code)) return fail(argv[3], "cannot read the code's image");

  if (list.size() < 6 || list[0] != '*' || std::memcmp(&list[1], "NAMES", 5) != 0)
    return fail(argv[2], "the list area's image does not begin with the list area");
  if (list.size() % 16 != 0) return fail(argv[2], "the list area's segment does not end on a paragraph");
  if (image.size() < list.size() || std::memcmp(image.data(), list.data(), list.size()) != 0)
    return fail(argv[1], "the load image does not begin with the list area");
  if (code.size() % 16 != 0) return fail(argv[3], "the code segment does not end on a paragraph");
  if (code.size() > 0x10000) return fail(argv[3], "the code segment is larger than 64 KB");
  if (image.size() < list.size() + code.size() ||
      std::memcmp(image.data() + list.size(), code.data(), code.size()) != 0)
    return fail(argv[1], "the load image does not hold the code behind the list area");
  const unsigned list_paragraphs = static_cast<unsigned>(list.size() / 16);  // the list area's segment
  const unsigned code_paragraphs = static_cast<unsigned>(code.size() / 16);  // the code segment
  const unsigned main_segment = list_paragraphs + code_paragraphs;
  const unsigned image_paragraphs = static_cast<unsigned>((image.size() + 15) / 16);
  const unsigned needed = main_segment + MAIN_PARAGRAPHS;
  if (image_paragraphs > needed) return fail(argv[1], "the main segment is larger than 64 KB");

  const unsigned file_size = HEADER_SIZE + static_cast<unsigned>(image.size());
  std::vector<unsigned char> exe(HEADER_SIZE, 0);
  exe[0] = 'M';
  exe[1] = 'Z';
  put_word(exe, 2, file_size % 512);                    // bytes in the last page
  put_word(exe, 4, (file_size + 511) / 512);            // pages of 512 bytes
  put_word(exe, 6, 0);                                  // relocations
  put_word(exe, 8, HEADER_SIZE / 16);                   // header paragraphs
  put_word(exe, 10, needed - image_paragraphs);         // extra paragraphs needed
  put_word(exe, 12, needed - image_paragraphs);         // and wanted: no more
  put_word(exe, 14, main_segment);                      // SS, relative to the image
  put_word(exe, 16, STACK_TOP);                         // SP
  put_word(exe, 20, 0);                                 // IP
  put_word(exe, 22, list_paragraphs);                   // CS, relative to the image
  put_word(exe, 24, 0x1C);                              // offset of the (empty) relocation table
  exe.insert(exe.end(), image.begin(), image.end());

  std::FILE* out = std::fopen(argv[4], "wb");
  if (out == nullptr) return fail(argv[4], "cannot write the program file");
  bool ok = std::fwrite(exe.data(), 1, exe.size(), out) == exe.size();
  if (std::fclose(out) != 0 || !ok) return fail(argv[4], "cannot write the program file");
  return 0;
}
