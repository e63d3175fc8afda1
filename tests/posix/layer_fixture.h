// A fixture for the host layer's tests: a clean run (no drive variables, the
// real host calls, the layer forgotten), a temporary folder of its own, and
// helpers to make entries and to run searches.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "namelist/namelist.h"
#include "platform/services.h"
#include "platform/posix/host.h"
#include "tests/support/clean_run.h"
#include "tests/support/temp_dir.h"

namespace layer_test {

namespace fs = std::filesystem;

// One entry a search delivered.
struct Found {
  std::string name;  // DOS name
  uint8_t attrib;    // attribute byte
  bool operator==(const Found&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << f.name << "/" << std::hex << static_cast<int>(f.attrib) << std::dec;
}

class Layer : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    std::string folder = make_temp_dir("twinlst-host");
    ASSERT_FALSE(folder.empty());
    root_ = fs::canonical(folder).string();
    old_cwd_ = fs::current_path().string();
  }

  void TearDown() override {
    host_reset();
    if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old_cwd_;
    // Read-only folders would keep their contents.
    std::error_code ignored;
    for (auto& e : fs::recursive_directory_iterator(root_, ignored))
      if (!e.is_symlink()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
    CleanRun::TearDown();
  }

  // The host path of `rel` below the fixture's folder.
  std::string at(const std::string& rel) const { return root_ + "/" + rel; }

  void make_dir(const std::string& rel) { fs::create_directories(at(rel)); }

  void make_file(const std::string& rel, const std::string& bytes = "") {
    std::ofstream out(at(rel), std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << rel;
  }

  std::string read_file(const std::string& rel) const {
    std::ifstream in(at(rel), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void set_stored(const std::string& rel, const std::string& value) {
    ASSERT_EQ(lsetxattr(at(rel).c_str(), "user.DOSATTRIB", value.data(), value.size(), 0), 0) << rel;
  }

  std::string stored(const std::string& rel) const {
    char value[256];
    ssize_t n = lgetxattr(at(rel).c_str(), "user.DOSATTRIB", value, sizeof value);
    return n < 0 ? "(none)" : std::string(value, static_cast<size_t>(n));
  }

  mode_t mode_of(const std::string& rel) const {
    struct stat st;
    if (lstat(at(rel).c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }

  // Maps drive `letter` to `rel` (a folder below the fixture's).
  void map(char letter, const std::string& rel) {
    setenv(("TWINLST_DRIVE_" + std::string(1, letter)).c_str(), at(rel).c_str(), 1);
  }

  // Maps C: to the fixture's folder and starts the layer there, told the
  // program file's temporary copy as a run tells it.
  void start_on_c() {
    map('C', "");
    ASSERT_EQ(chdir(root_.c_str()), 0);
    ASSERT_EQ(dos_init(), 0);
    tell_temporary_paths();
  }

  std::string current_directory() {
    char buf[DOS_PATH_SIZE];
    if (dos_current_directory(buf) != 0) return "(failed)";
    return buf;
  }

  // Every entry a search delivers, in order.
  std::vector<Found> search(const char* pattern, uint16_t mask, unsigned need = FIND_FULL) {
    std::vector<Found> found;
    DosFind f;
    for (int r = dos_find_first(pattern, mask, &f, need); r == 0; r = dos_find_next(&f))
      found.push_back({f.name, f.attrib});
    return found;
  }

  std::vector<std::string> names(const char* pattern, uint16_t mask, unsigned need = FIND_FULL) {
    std::vector<std::string> out;
    for (const Found& f : search(pattern, mask, need)) out.push_back(f.name);
    return out;
  }

  std::string root_;     // the fixture's folder
  std::string old_cwd_;  // the working folder before the test
};

}  // namespace layer_test
