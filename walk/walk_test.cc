// The tree walk over real folders mapped as drives: the records and their
// order, what is passed over, skipping the rest of a directory, the start
// position put back, and ESC inside a walk.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/posix/host.h"
#include "run/state.h"
#include "select/selection_cases.h"
#include "tests/support/clean_run.h"
#include "tests/support/seam.h"
#include "walk/walk.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- recording sink

std::vector<std::string> records;   // every record received, type byte first
std::vector<std::string> too_deep;  // every selected folder left out as too deep for DOS, its path
std::vector<std::string> left_out;  // every LEFT_OUT_DIRECTORY received: its reason's number and path
const char* skip_after = nullptr;   // record after which the rest of its directory is skipped
const char* escape_at = nullptr;    // directory record on which ESC is typed
Seam* typing = nullptr;             // where that ESC goes

SinkReply record(const Record& r) {
  if (r.type == LEFT_OUT_DIRECTORY) {
    if (r.left_out == LEFT_OUT_TOO_DEEP && r.selected) too_deep.push_back(r.text);
    left_out.push_back(std::to_string(r.left_out) + r.text);
    return SINK_GO_ON;
  }
  records.push_back(std::string(1, r.type) + r.text);
  if (escape_at && r.type == DIRECTORY_RECORD && std::strcmp(r.text, escape_at) == 0) typing->type("\x1b");
  if (skip_after && std::strcmp(r.text, skip_after) == 0) return SINK_SKIP_REST_OF_DIRECTORY;
  return SINK_GO_ON;
}

// ---------------------------------------------------------------- drives

// Folders mapped as drives under a fresh temporary folder.
class Walk : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    records.clear();
    too_deep.clear();
    left_out.clear();
    skip_after = nullptr;
    escape_at = nullptr;
    std::string pattern = (fs::temp_directory_path() / "twinlst-walk-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }

  void TearDown() override {
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(root_, ignored);
    CleanRun::TearDown();
  }

  static std::string drive_variable(char d) { return std::string("TWINLST_DRIVE_") + d; }

  // The host folder of drive `d`, and of `rel` ("DOS/SUB") on it.
  fs::path host(char d, const std::string& rel = "") const {
    fs::path p = root_ / std::string(1, d);
    return rel.empty() ? p : p / rel;
  }

  // Makes drive `d` a folder of its own.
  void map(char d) {
    fs::create_directories(host(d));
    setenv(drive_variable(d).c_str(), host(d).c_str(), 1);
  }

  void folder(char d, const std::string& rel) { fs::create_directories(host(d, rel)); }

  void file(char d, const std::string& rel) { std::ofstream(host(d, rel)).put('x'); }

  // Starts the DOS layer with the working folder at `rel` on drive `d`.
  void start(char d, const std::string& rel = "") {
    fs::current_path(host(d, rel));
    ASSERT_EQ(dos_init(), 0);
  }

  // The current directory of drive `d`, the current drive left as it was.
  static std::string directory_of(char d) {
    const int current = dos_current_drive();
    char buf[DOS_PATH_SIZE] = "";
    if (dos_select_drive(dos_drive_number(d)) != 0) return "(no drive)";
    if (dos_current_directory(buf) != 0) return "(no directory)";
    dos_select_drive(current);
    return buf;
  }

  fs::path root_;  // the temporary folder holding every drive's folder
};

// ---------------------------------------------------------------- selection through the walk

TEST_F(Walk, SelectionCasesThroughWalk) {
  for (const FixtureName& dir : FIXTURE_DIRS) {
    const char d = dir.dos[0];
    map(d);
    std::string rel(host_form(dir) + 3);  // "DOS\SUB\" below the root, by its host names
    for (char& c : rel) c = c == '\\' ? '/' : c;
    if (!rel.empty()) folder(d, rel);
    for (const FixtureName& name : FIXTURE_FILES) file(d, rel + host_form(name));
  }
  start('C');
  Seam seam;
  for (const SelectionCase& c : selection_cases()) {
    SCOPED_TRACE(c.name);
    load_selection(c);
    std::vector<std::string> expected;
    for (const FixtureName& dir : FIXTURE_DIRS) {
      if (!std::strchr(c.drives, dir.dos[0]) || !c.dir(dir.dos)) continue;
      expected.push_back(std::string("d") + dir.dos);
      for (const FixtureName& name : FIXTURE_FILES) {
        if (c.file(dir.dos, name.dos)) expected.push_back(std::string("f") + name.dos);
      }
    }
    records.clear();
    walk_drives(record);
    EXPECT_EQ(records, expected);
  }
}

// ---------------------------------------------------------------- too deep for DOS

// A folder whose DOS path would pass the limit is passed over with all
// below it, and handed to the sink to be named, unless its own record would
// not have been handed on either; the walk goes on beside it.
TEST_F(Walk, AFolderTooDeepForDosIsHandedOnAndSkipped) {
  map('C');
  // 28 folders of 8 characters: "C:\" + 28 * 8 + 27 backslashes = 254.
  std::string rel, dos_path = "C:\\";
  for (int i = 0; i < 28; i++) {
    const std::string name = std::to_string(10000000 + i);
    rel += name;
    rel += '/';
    dos_path += name;
    dos_path += '\\';
  }
  for (const char* f : {"ABC/FITS.TXT", "TOODEEP/LOST.TXT", "TOODEEP/BELOW/LOST.TXT", "EXCLUDED/LOST.TXT"}) {
    fs::create_directories(host('C', rel + f).parent_path());
    file('C', rel + f);
  }
  load_list(state.selection.include, {{"?:*\\", "*.*"}});
  load_list(state.selection.exclude, {{"C:*\\EXCLUDED\\", "*.*"}});
  start('C');
  Seam seam;
  walk_drives(record);
  std::string fits = "d";
  fits += dos_path;
  fits += "ABC\\";
  ASSERT_EQ(records.size(), 29u + 2) << "the root, the 28 folders, ABC and its file";
  EXPECT_EQ(records[records.size() - 2], fits);
  EXPECT_EQ(records.back(), "fFITS.TXT");
  EXPECT_EQ(too_deep, std::vector<std::string>{dos_path + "TOODEEP\\"}) << "EXCLUDED is not named";
  const std::string deep = std::to_string(LEFT_OUT_TOO_DEEP);
  EXPECT_EQ(left_out, (std::vector<std::string>{deep + dos_path + "EXCLUDED\\", deep + dos_path + "TOODEEP\\"}))
      << "both are left out: folders below an excluded one may be selected";
  EXPECT_EQ(seam.output(), "") << "the sink names it, the walk does not";
  EXPECT_EQ(directory_of('C'), "C:\\");
}

// ---------------------------------------------------------------- one small tree

// C: holds files, a hidden file, an ordinary subdirectory with one below it,
// a hidden subdirectory, and a rejected directory with a selected one below;
// B: has nothing behind it; D: has a subdirectory that is its current one.
class SmallTree : public Walk {
 protected:
  void SetUp() override {
    Walk::SetUp();
    map('C');
    map('D');
    for (const char* f : {"B.TXT", "A.TXT", "SECRET.SYS", "DOS/X.COM", "DOS/UTIL/U.EXE",
                          "OLD/JUNK.TXT", "OLD/KEEP/K.TXT", "HIDE/H.TXT", "HIDE/IN/I.TXT"}) {
      fs::create_directories(host('C', f).parent_path());
      file('C', f);
    }
    for (const char* f : {"D.TXT", "SUB/S1.TXT", "SUB/S2.TXT", "SUB/DEEP/E.TXT"}) {
      fs::create_directories(host('D', f).parent_path());
      file('D', f);
    }
    make_hidden(host('C', "SECRET.SYS"));
    make_hidden(host('C', "HIDE"));
    load_list(state.selection.include, {{"?:*\\", "*.*"}});
    load_list(state.selection.exclude, {{"C:\\OLD\\", "*.*"}});
    start('C', "DOS");
    ASSERT_EQ(dos_change_directory("D:\\SUB"), 0);
  }

  // Gives a host file or folder the DOS hidden attribute.
  static void make_hidden(const fs::path& p) {
    ASSERT_EQ(dos_set_attributes(p.c_str(), DOS_HIDDEN), 0) << p;
  }
};

TEST_F(SmallTree, RecordsInWalkOrder) {
  Seam seam;
  walk_drives(record);
  const std::vector<std::string> expected = {
      "dC:\\",         "fA.TXT", "fB.TXT", "fSECRET.SYS",   // root; HIDE never entered
      "dC:\\DOS\\",    "fX.COM", "dC:\\DOS\\UTIL\\", "fU.EXE",
      "dC:\\OLD\\KEEP\\", "fK.TXT",                          // C:\OLD\ itself rejected
      "dD:\\",         "fD.TXT", "dD:\\SUB\\", "fS1.TXT", "fS2.TXT", "dD:\\SUB\\DEEP\\", "fE.TXT",
  };
  EXPECT_EQ(records, expected);
  EXPECT_EQ(seam.output(), "");  // nothing for B:, nothing of the walk's own
  EXPECT_EQ(state.start_drive, 'C');
  EXPECT_STREQ(state.start_dir, "C:\\DOS");
  EXPECT_EQ(dos_current_drive(), 3);
  EXPECT_EQ(directory_of('C'), "C:\\DOS");
  EXPECT_EQ(directory_of('D'), "D:\\SUB");
}

// A folder that can be entered but not read gives no record at all: stored
// as an empty directory, it would make the other PC offer every one of its
// files.  It is handed on as left out, with nothing below it.
const char* unreadable_folder = nullptr;  // host folder whose reading fails
ssize_t (*real_getdents64)(int, void*, size_t) = nullptr;

ssize_t failing_getdents64(int fd, void* buf, size_t count) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n > 0 && std::string(target, static_cast<size_t>(n)) == unreadable_folder) {
    errno = EIO;
    return -1;
  }
  return real_getdents64(fd, buf, count);
}

TEST_F(SmallTree, UnreadableFolderGivesNoRecords) {
  Seam seam;
  const std::string dos_folder = fs::canonical(host('C', "DOS")).string();
  unreadable_folder = dos_folder.c_str();
  real_getdents64 = ::host.getdents64;
  ::host.getdents64 = failing_getdents64;
  walk_drives(record);
  ::host.getdents64 = real_getdents64;
  const std::vector<std::string> expected = {
      "dC:\\",         "fA.TXT", "fB.TXT", "fSECRET.SYS",
      "dC:\\OLD\\KEEP\\", "fK.TXT",                          // C:\DOS\ and below: nothing
      "dD:\\",         "fD.TXT", "dD:\\SUB\\", "fS1.TXT", "fS2.TXT", "dD:\\SUB\\DEEP\\", "fE.TXT",
  };
  EXPECT_EQ(records, expected);
}

// A folder that cannot be read (its open, its stat or its listing fails) is
// named on standard error with the host's reason, once, in both passes:
// pass 2 leaves it out of the list, pass 1 compares nothing in it; a
// drive's root stands for the whole drive.  Standard output stays as it is.
enum class Fails { listing, open, stat };
struct UnreadableCase {
  const char* label;
  char drive;
  const char* folder;  // host folder below the drive's, "" its root
  Fails fails;
  int pass_index;
  std::string notice;  // standard error's text
};
void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.label; }

std::string failing_folder;  // the host folder whose open, stat or listing fails
Fails failing_call;
HostCalls calls_below;     // the table under the faults
std::string notices;       // standard error

std::string target_of(int fd) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
}

ssize_t unreadable_getdents64(int fd, void* buf, size_t count) {
  if (failing_call == Fails::listing && target_of(fd) == failing_folder) return errno = EIO, -1;
  return calls_below.getdents64(fd, buf, count);
}
int unreadable_openat(int dirfd, const char* path, int flags, mode_t mode) {
  if (failing_call == Fails::open && target_of(dirfd) + "/" + path == failing_folder) return errno = EACCES, -1;
  return calls_below.openat(dirfd, path, flags, mode);
}
int unreadable_fstat(int fd, struct stat* st) {
  if (failing_call == Fails::stat && target_of(fd) == failing_folder) return errno = EIO, -1;
  return calls_below.fstat(fd, st);
}
ssize_t stderr_write(int fd, const void* buf, size_t count) {
  if (fd != STDERR_FILENO) return calls_below.write(fd, buf, count);
  notices.append(static_cast<const char*>(buf), count);
  return static_cast<ssize_t>(count);
}

class Unreadable : public SmallTree, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(Unreadable, FolderIsNamedOnStandardError) {
  const UnreadableCase& c = GetParam();
  Seam seam;
  failing_folder = fs::canonical(host(c.drive, c.folder)).string();
  failing_call = c.fails;
  notices.clear();
  calls_below = ::host;
  ::host.getdents64 = unreadable_getdents64;
  ::host.openat = unreadable_openat;
  ::host.fstat = unreadable_fstat;
  ::host.write = stderr_write;
  state.pass_index = static_cast<int16_t>(c.pass_index);
  walk_drives(record);
  ::host = calls_below;
  EXPECT_EQ(notices, c.notice);
  EXPECT_EQ(seam.output(), "");
  const std::string gone = std::string("d") + c.drive + ":\\" + (c.folder[0] ? std::string(c.folder) + "\\" : "");
  for (const std::string& r : records) EXPECT_NE(r.rfind(gone, 0), 0u) << r;
  EXPECT_EQ(left_out, std::vector<std::string>{std::to_string(LEFT_OUT_UNREADABLE) + gone.substr(1)});
  EXPECT_NE(std::find(records.begin(), records.end(), "dC:\\DOS\\UTIL\\") != records.end(),
            c.drive == 'C' && std::string(c.folder) == "DOS");
}

const std::string kLeftOut = "it is left out of the list\n";
INSTANTIATE_TEST_SUITE_P(
    Faults, Unreadable,
    ::testing::Values(
        UnreadableCase{"listing", 'C', "DOS", Fails::listing, 1,
                       "twinlst: cannot read C:\\DOS\\ (" + std::string(strerror(EIO)) + "): " + kLeftOut},
        UnreadableCase{"open", 'C', "DOS", Fails::open, 1,
                       "twinlst: cannot read C:\\DOS\\ (" + std::string(strerror(EACCES)) + "): " + kLeftOut},
        UnreadableCase{"stat", 'C', "DOS", Fails::stat, 1,
                       "twinlst: cannot read C:\\DOS\\ (" + std::string(strerror(EIO)) + "): " + kLeftOut},
        UnreadableCase{"root_of_a_drive", 'D', "", Fails::listing, 1,
                       "twinlst: cannot read D:\\ (" + std::string(strerror(EIO)) + "): " + kLeftOut},
        UnreadableCase{"pass_1", 'C', "DOS", Fails::listing, 0,
                       "twinlst: cannot read C:\\DOS\\ (" + std::string(strerror(EIO)) +
                           "): nothing in it is compared\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SmallTree, SkipRestOfDirectoryEndsOnlyItsFileLoop) {
  Seam seam;
  skip_after = "A.TXT";
  walk_drives(record);
  // B.TXT and SECRET.SYS are passed over; the subdirectories of C:\ are
  // still walked, and every later file loop starts with the flag cleared.
  const std::vector<std::string> expected = {
      "dC:\\",         "fA.TXT",
      "dC:\\DOS\\",    "fX.COM", "dC:\\DOS\\UTIL\\", "fU.EXE",
      "dC:\\OLD\\KEEP\\", "fK.TXT",
      "dD:\\",         "fD.TXT", "dD:\\SUB\\", "fS1.TXT", "fS2.TXT", "dD:\\SUB\\DEEP\\", "fE.TXT",
  };
  EXPECT_EQ(records, expected);
}

// Answered to a directory record, the skip passes over all its files.
TEST_F(SmallTree, SkipAnsweredToADirectoryRecordPassesOverAllItsFiles) {
  Seam seam;
  skip_after = "D:\\SUB\\";
  walk_drives(record);
  const std::vector<std::string> on_d = {"dD:\\", "fD.TXT", "dD:\\SUB\\", "dD:\\SUB\\DEEP\\", "fE.TXT"};
  ASSERT_GE(records.size(), on_d.size());
  EXPECT_EQ(std::vector<std::string>(records.end() - static_cast<long>(on_d.size()), records.end()), on_d);
}

TEST_F(SmallTree, EscDuringWalkOfDPutsBackStartOnly) {
  Seam seam;
  typing = &seam;
  escape_at = "D:\\SUB\\DEEP\\";  // below D:'s own current directory, D:\SUB
  EXPECT_EQ(exit_code_of([] { walk_drives(record); }), 1);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back(), "dD:\\SUB\\DEEP\\");
  EXPECT_EQ(seam.output(), "\nESC key pressed --> Cancelled.\n");
  EXPECT_EQ(dos_current_drive(), 3);
  EXPECT_EQ(directory_of('C'), "C:\\DOS");
  EXPECT_EQ(directory_of('D'), "D:\\SUB\\DEEP");  // where the walk had reached, not put back
}

// The way back up out of C:\DOS\UTIL\ fails once that directory's record
// has been handed on: the step to ".." and the layer's fresh open of the
// parent from the root both fail.  Opens after those two work again, so
// that cancel_run can put the start position back.
const char* blocked_after = nullptr;  // directory record after which the way up fails
int opens_to_fail = 0;
int (*real_openat)(int, const char*, int, mode_t) = nullptr;

int failing_openat(int dirfd, const char* path, int flags, mode_t mode) {
  if (opens_to_fail > 0) {
    --opens_to_fail;
    errno = EACCES;
    return -1;
  }
  return real_openat(dirfd, path, flags, mode);
}

SinkReply record_then_block(const Record& r) {
  record(r);
  if (r.type == DIRECTORY_RECORD && std::strcmp(r.text, blocked_after) == 0) opens_to_fail = 2;
  return SINK_GO_ON;
}

TEST_F(SmallTree, FailedWayBackUpCancelsTheRunWithTheStartPositionPutBack) {
  Seam seam;
  blocked_after = "C:\\DOS\\UTIL\\";
  real_openat = ::host.openat;
  ::host.openat = failing_openat;
  const int code = exit_code_of([] { walk_drives(record_then_block); });
  ::host.openat = real_openat;
  EXPECT_EQ(code, 1);
  EXPECT_EQ(opens_to_fail, 0);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back(), "fU.EXE");  // nothing after the directory it could not leave
  EXPECT_EQ(seam.output(), "\nCannot go back up from C:\\DOS\\UTIL. Cancelled.\n");
  EXPECT_EQ(dos_current_drive(), 3);
  EXPECT_EQ(directory_of('C'), "C:\\DOS");
}

}  // namespace
