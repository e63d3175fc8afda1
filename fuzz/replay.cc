// Replays a fuzz target's seed corpus without libFuzzer: linked with one
// *_fuzz.cc file, it calls LLVMFuzzerInitialize (when the target has one)
// and then LLVMFuzzerTestOneInput once for each file of the folders named on
// the command line, in name order.  A target's check that fails aborts, and
// so fails the test; a folder without a single input fails as well, so that
// a corpus that went missing is noticed.
//
//   compare_fuzz_replay fuzz/corpus/compare
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// Appends the regular files of `folder`, sorted; false when it cannot be
// read.
bool inputs_of(const std::string& folder, std::vector<std::string>* paths) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  size_t first = paths->size();
  while (dirent* entry = readdir(dir)) {
    std::string path = folder + "/" + entry->d_name;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) paths->push_back(path);
  }
  closedir(dir);
  std::sort(paths->begin() + static_cast<std::ptrdiff_t>(first), paths->end());
  return true;
}

bool read_input(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes->insert(bytes->end(), block, block + got);
  bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER...\n", argv[0]);
    return 2;
  }
  // Every input is read first: a target's set-up may change the working
  // folder.
  std::vector<std::string> paths;
  for (int i = 1; i < argc; i++) {
    size_t before = paths.size();
    if (!inputs_of(argv[i], &paths) || paths.size() == before) {
      std::fprintf(stderr, "%s: no inputs in %s\n", argv[0], argv[i]);
      return 1;
    }
  }
  std::vector<std::vector<uint8_t>> inputs(paths.size());
  for (size_t i = 0; i < paths.size(); i++) {
    if (!read_input(paths[i], &inputs[i])) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], paths[i].c_str());
      return 1;
    }
  }
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  for (const std::vector<uint8_t>& input : inputs) {
    // A block of exactly the input's size, as libFuzzer gives, so that the
    // sanitizers see a read past its end.
    std::vector<uint8_t> exact(input);
    LLVMFuzzerTestOneInput(exact.data(), exact.size());
  }
  std::printf("%zu inputs passed\n", inputs.size());
  return 0;
}
