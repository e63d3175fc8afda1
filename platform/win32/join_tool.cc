// The join step of the Windows build: one TWINLST.EXE that is the Windows
// program and the DOS program at once.
//
// Windows looks only at the two letters MZ and at the offset of its own
// header at 0x3C; DOS runs the load module that the EXE header describes.
// So the Windows image stays as the linker made it, the DOS program's
// header is written over its first 28 bytes with a header size that spans
// the whole Windows image (padded to 16 bytes), and the DOS program's load
// module follows right behind it.  DOS then loads only its own module, and
// Windows ignores what follows its image.  The DOS program's header is free
// of relocations (platform/dos/mz_tool.cc), its segments relative to its load
// module, so nothing in it moves.
//
// Usage: twinlst_join WINDOWS-EXE DOS-EXE OUT.  Exit code 0 when OUT is
// written, 1 with a message on standard error otherwise (the build then
// fails).  The seal step follows, once, over the joined file.
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr size_t DOS_FIELDS = 28;        // e_magic to e_ovno: what DOS reads of the header
constexpr size_t PE_OFFSET_AT = 0x3C;    // e_lfanew
constexpr size_t MAX_HEADER = 0xFFFF * 16;  // e_cparhdr counts paragraphs in 16 bits

int fail(const char* path, const char* why) {
  std::fprintf(stderr, "twinlst_join: %s: %s\n", path, why);
  return 1;
}

bool read_file(const char* path, std::vector<unsigned char>& bytes) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  unsigned char chunk[65536];
  size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.insert(bytes.end(), chunk, chunk + count);
  const bool ok = std::ferror(in) == 0;
  return std::fclose(in) == 0 && ok;
}

unsigned word(const std::vector<unsigned char>& b, size_t at) { return b[at] | b[at + 1] << 8; }

void put_word(std::vector<unsigned char>& b, size_t at, size_t value) {
  b[at] = static_cast<unsigned char>(value & 0xFF);
  b[at + 1] = static_cast<unsigned char>(value >> 8 & 0xFF);
}

bool is_exe(const std::vector<unsigned char>& b) { return b.size() >= 0x40 && b[0] == 'M' && b[1] == 'Z'; }

// The bytes an EXE header says the file holds (pages of 512, the last one
// in part).
size_t exe_size(const std::vector<unsigned char>& b) {
  const size_t pages = word(b, 4), last = word(b, 2);
  return last == 0 ? pages * 512 : (pages - 1) * 512 + last;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: twinlst_join WINDOWS-EXE DOS-EXE OUT\n");
    return 1;
  }
  std::vector<unsigned char> windows, dos;
  if (!read_file(argv[1], windows)) return fail(argv[1], "cannot read the Windows program");
  if (!read_file(argv[2], dos)) return fail(argv[2], "cannot read the DOS program");

  if (!is_exe(windows)) return fail(argv[1], "no EXE header");
  const size_t pe = word(windows, PE_OFFSET_AT) | static_cast<size_t>(word(windows, PE_OFFSET_AT + 2)) << 16;
  if (pe < DOS_FIELDS || pe + 4 > windows.size() || windows[pe] != 'P' || windows[pe + 1] != 'E' ||
      windows[pe + 2] != 0 || windows[pe + 3] != 0)
    return fail(argv[1], "no Windows header where the EXE header points");
  if (!is_exe(dos)) return fail(argv[2], "no EXE header");
  const size_t dos_header = word(dos, 8) * 16;
  const size_t dos_end = exe_size(dos);
  if (word(dos, 6) != 0) return fail(argv[2], "the DOS program has relocations");
  if (dos_header < DOS_FIELDS || dos_end < dos_header || dos_end > dos.size())
    return fail(argv[2], "the EXE header does not fit the file");

  std::vector<unsigned char> joined = windows;
  joined.resize((joined.size() + 15) / 16 * 16, 0);
  if (joined.size() > MAX_HEADER) return fail(argv[1], "the Windows program is too large to precede the DOS program");
  const size_t header = joined.size();
  joined.insert(joined.end(), dos.begin() + static_cast<long>(dos_header), dos.begin() + static_cast<long>(dos_end));
  for (size_t i = 0; i < DOS_FIELDS; i++) joined[i] = dos[i];
  put_word(joined, 2, joined.size() % 512);          // bytes in the last page
  put_word(joined, 4, (joined.size() + 511) / 512);  // pages of 512 bytes
  put_word(joined, 8, header / 16);                  // header paragraphs: the whole Windows image
  if ((joined.size() + 511) / 512 > 0xFFFF) return fail(argv[3], "the joined file is too large for an EXE header");

  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) return fail(argv[3], "cannot write the joined program");
  const bool ok = std::fwrite(joined.data(), 1, joined.size(), out) == joined.size();
  if (std::fclose(out) != 0 || !ok) return fail(argv[3], "cannot write the joined program");
  return 0;
}
