// The desktop's trash on real temporary folders: the home trash, the trash
// of a file system's top directory, the names and the .trashinfo written,
// and every failure, through the host table.  A test's folders above the
// fixture's own look, through the host table, as if they lay on another
// file system, so that the fixture's folder is a top directory of its own
// and no trash is ever made outside it.
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "tests/posix/layer_fixture.h"

namespace layer_test {
namespace {

// What the host table shows in place of the real calls.
struct Seen {
  std::set<std::pair<dev_t, ino_t>> elsewhere;  // folders shown on another device
  std::set<ino_t> foreign;                      // folders shown as another user's
  int rename_error = 0;                         // renameat2 fails with this errno
  std::string swap_a, swap_b;                   // host paths exchanged right before the rename
};
Seen seen;

void shown_elsewhere(struct stat* st) {
  if (seen.elsewhere.count({st->st_dev, st->st_ino}) != 0) st->st_dev += 1;
}

int seen_fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  const int result = ::fstatat(dirfd, path, st, flags);
  if (result == 0) shown_elsewhere(st);
  return result;
}

int seen_fstat(int fd, struct stat* st) {
  const int result = ::fstat(fd, st);
  if (result == 0 && seen.foreign.count(st->st_ino) != 0) st->st_uid += 1;
  return result;
}

int seen_renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  if (seen.rename_error != 0) return errno = seen.rename_error, -1;
  if (!seen.swap_a.empty()) {
    renameat2(AT_FDCWD, seen.swap_a.c_str(), AT_FDCWD, seen.swap_b.c_str(), RENAME_EXCHANGE);
    seen.swap_a.clear();
  }
  return ::renameat2(from_dir, from, to_dir, to, flags);
}

// The moment of every move: 2001-01-01 00:00:00, told in UTC.
time_t fixed_time(time_t* when) {
  if (when != nullptr) *when = 978307200;
  return 978307200;
}
struct tm* utc_time(const time_t* when, struct tm* out) { return gmtime_r(when, out); }

class Trash : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    seen = Seen{};
    // Every folder above the fixture's lies elsewhere.
    for (fs::path up = fs::path(root_).parent_path();; up = up.parent_path()) {
      struct stat st;
      ASSERT_EQ(::stat(up.c_str(), &st), 0) << up;
      seen.elsewhere.insert({st.st_dev, st.st_ino});
      if (up == up.root_path()) break;
    }
    uid_ = std::to_string(geteuid());
  }

  // Starts the layer on C:, the fixture's folder, with the home trash in
  // `data` (below the fixture's folder) and the host calls above.
  void start(const std::string& data = "data") {
    ASSERT_EQ(setenv("XDG_DATA_HOME", at(data).c_str(), 1), 0);
    start_on_c();
    host.fstatat = seen_fstatat;
    host.fstat = seen_fstat;
    host.renameat2 = seen_renameat2;
    host.time = fixed_time;
    host.localtime = utc_time;
  }

  // Shows the folder `rel` (made here) on another device.
  void elsewhere(const std::string& rel) {
    make_dir(rel);
    struct stat st;
    ASSERT_EQ(::stat(at(rel).c_str(), &st), 0);
    seen.elsewhere.insert({st.st_dev, st.st_ino});
  }

  // The .trashinfo a move at the fixed moment writes for `path`.
  static std::string info(const std::string& path) {
    return "[Trash Info]\nPath=" + path + "\nDeletionDate=2001-01-01T00:00:00\n";
  }

  // Names in the folder `rel`, sorted; empty when it is missing.
  std::vector<std::string> listed(const std::string& rel) const {
    std::vector<std::string> out;
    std::error_code missing;
    for (auto& e : fs::directory_iterator(at(rel), missing)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // `rel` with a last "U" of a name as this user's id.
  std::string user(const std::string& rel) const {
    return !rel.empty() && rel.back() == 'U' ? rel.substr(0, rel.size() - 1) + uid_ : rel;
  }

  ino_t inode(const std::string& rel) const {
    struct stat st;
    return ::lstat(at(rel).c_str(), &st) == 0 ? st.st_ino : 0;
  }

  std::string uid_;
};

// ---------------------------------------------------------------- the home trash

TEST_F(Trash, TheHomeTrashIsMadeAndTakesTheFileAsItIs) {
  make_file("plan.txt", "plan");
  set_stored("plan.txt", "0x6");
  chmod(at("plan.txt").c_str(), 0444);
  start("data/share");
  ASSERT_EQ(dos_trash("PLAN.TXT"), 0);
  EXPECT_FALSE(fs::exists(at("plan.txt")));
  for (const char* made : {"data", "data/share", "data/share/Trash", "data/share/Trash/files",
                           "data/share/Trash/info"})
    EXPECT_EQ(mode_of(made), 0700u) << made;
  EXPECT_EQ(read_file("data/share/Trash/files/plan.txt"), "plan");
  EXPECT_EQ(mode_of("data/share/Trash/files/plan.txt"), 0444u) << "the read-only bit goes with it";
  EXPECT_EQ(stored("data/share/Trash/files/plan.txt"), "0x6");
  EXPECT_EQ(read_file("data/share/Trash/info/plan.txt.trashinfo"), info(at("plan.txt")));
  // The listing knows it is gone, and never shows the trash.
  EXPECT_TRUE(names("*.*", 0xFFFF).size() == 1) << "only DATA stays";
  EXPECT_EQ(names("DATA\\SHARE\\*.*", 0xFFFF), (std::vector<std::string>{".", ".."}));
}

TEST_F(Trash, TheHomeTrashTakesOnlyFilesOfItsOwnFileSystem) {
  elsewhere("data");
  make_dir("sub");
  make_file("sub/a.txt", "a");
  start("data/share");
  ASSERT_EQ(dos_trash("SUB\\A.TXT"), 0);
  EXPECT_FALSE(fs::exists(at("data/share")));
  EXPECT_EQ(read_file(".Trash-" + uid_ + "/files/a.txt"), "a");
  EXPECT_EQ(read_file(".Trash-" + uid_ + "/info/a.txt.trashinfo"), info("sub/a.txt"));
}

TEST_F(Trash, AHomeTrashThatCannotBeMadeTakesNothing) {
  make_file("plain", "a file, no folder");
  make_file("a.txt", "a");
  start("plain/share");
  EXPECT_EQ(dos_trash("A.TXT"), DOS_NO_TRASH);
  EXPECT_EQ(read_file("a.txt"), "a");
  EXPECT_EQ(listed(""), (std::vector<std::string>{"a.txt", "plain"}));
}

// ---------------------------------------------------------------- the top directory's trash

// What stands at the top directory before the move ("U" for this user's id).
enum Put { kFolder, kSticky, kFile, kForeign, kLinkToShared };
struct TopCase {
  const char* what;
  std::vector<std::pair<Put, std::string>> before;
  std::string trash;  // the trash the file goes to, "" for none
  size_t hidden;      // the trash folders the search never shows
};

TEST_F(Trash, ATopDirectoryGivesItsSharedTrashOnlyWithTheStickyBit) {
  const TopCase cases[] = {
      {"nothing there", {}, ".Trash-U", 1},
      {"a sticky .Trash", {{kSticky, ".Trash"}}, ".Trash/U", 1},
      {".Trash without the sticky bit", {{kFolder, ".Trash"}}, ".Trash-U", 2},
      {".Trash a link to a sticky folder", {{kSticky, "shared"}, {kLinkToShared, ".Trash"}}, ".Trash-U", 1},
      {"a sticky .Trash whose user folder is another's", {{kSticky, ".Trash"}, {kForeign, ".Trash/U"}}, ".Trash-U",
       2},
      {".Trash-U a file", {{kFile, ".Trash-U"}}, "", 0},
      {".Trash-U a link to a folder", {{kSticky, "shared"}, {kLinkToShared, ".Trash-U"}}, "", 0},
      {".Trash-U another's", {{kForeign, ".Trash-U"}}, "", 1},
  };
  elsewhere("data");
  start();
  for (const TopCase& c : cases) {
    SCOPED_TRACE(c.what);
    make_file("a.txt", "a");
    for (const auto& [put, rel] : c.before) {
      const std::string path = user(rel);
      if (put == kFile) make_file(path);
      if (put != kFile && put != kLinkToShared) make_dir(path);
      if (put == kSticky) chmod(at(path).c_str(), 01777);
      if (put == kForeign) seen.foreign.insert(inode(path));
      if (put == kLinkToShared) {
        ASSERT_EQ(symlink("shared", at(path).c_str()), 0);
      }
    }
    const int status = dos_trash("A.TXT");
    if (c.trash.empty()) {
      EXPECT_EQ(status, DOS_NO_TRASH);
      EXPECT_EQ(read_file("a.txt"), "a");
    } else {
      ASSERT_EQ(status, 0);
      EXPECT_EQ(read_file(user(c.trash) + "/files/a.txt"), "a");
      EXPECT_EQ(read_file(user(c.trash) + "/info/a.txt.trashinfo"), info("a.txt"));
      EXPECT_EQ(mode_of(user(c.trash)), 0700u);
    }
    // The folders a run walks never show the trash.
    EXPECT_EQ(names("*.*", 0xFFFF).size() + c.hidden, listed("").size());
    for (const std::string& name : listed("")) {
      if (name != "data") fs::remove_all(at(name));
    }
    seen.foreign.clear();
  }
}

// ---------------------------------------------------------------- names and the .trashinfo

TEST_F(Trash, EachFileGetsTheFirstNameFreeInBothFolders) {
  start();
  make_dir("data/Trash/files/plan.txt.3");  // a name of files/ without its .trashinfo
  make_dir("data/Trash/info");
  make_file("data/Trash/info/plan.txt.4.trashinfo");
  for (const char* expected : {"plan.txt", "plan.txt.2", "plan.txt.5"}) {
    make_file("plan.txt", expected);
    ASSERT_EQ(dos_trash("PLAN.TXT"), 0);
    EXPECT_EQ(read_file(std::string("data/Trash/files/") + expected), expected);
    EXPECT_EQ(read_file(std::string("data/Trash/info/") + expected + ".trashinfo"), info(at("plan.txt")));
  }
  EXPECT_EQ(read_file("data/Trash/info/plan.txt.4.trashinfo"), "");
}

TEST_F(Trash, ThePathIsPercentEncoded) {
  make_dir("my folder");
  make_file("my folder/Ärger 100%.txt", "x");
  start();
  ASSERT_EQ(dos_trash(at("my folder/Ärger 100%.txt").c_str()), 0);
  EXPECT_EQ(read_file("data/Trash/info/Ärger 100%.txt.trashinfo"),
            info(at("") + "my%20folder/%C3%84rger%20100%25.txt"));
}

// ---------------------------------------------------------------- failures

TEST_F(Trash, AFailedMoveLeavesNoTrashInfo) {
  const struct {
    int error;
    int status;
  } cases[] = {{EXDEV, DOS_NO_TRASH}, {EACCES, DOS_ERR_ACCESS_DENIED}, {EPERM, DOS_ERR_ACCESS_DENIED}};
  make_file("a.txt", "a");
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    seen.rename_error = c.error;
    EXPECT_EQ(dos_trash("A.TXT"), c.status);
    EXPECT_EQ(read_file("a.txt"), "a");
    EXPECT_EQ(listed("data/Trash/info"), std::vector<std::string>{});
    EXPECT_EQ(listed("data/Trash/files"), std::vector<std::string>{});
  }
}

TEST_F(Trash, OnlyTheEntryShownIsMoved) {
  make_file("shown.txt", "shown");
  make_file("other.txt", "other");
  make_dir("sub");
  start();
  EXPECT_EQ(dos_trash("SUB"), DOS_ERR_ACCESS_DENIED) << "a folder is never moved";
  // Replaced after the search showed it (the walk's search of the folder
  // stays live meanwhile, as when the dialogue asks).
  DosFind walk, f;
  ASSERT_EQ(dos_find_first("*.*", 0xFFFF, &walk, FIND_NAMES), 0);
  ASSERT_EQ(dos_find_first("SHOWN.TXT", 0xFFFF, &f), 0);
  make_file("new.txt", "new");
  fs::rename(at("new.txt"), at("shown.txt"));
  EXPECT_EQ(dos_trash("SHOWN.TXT"), DOS_ENTRY_CHANGED);
  // Exchanged for another file in the moment before the rename: it goes back.
  ASSERT_EQ(dos_find_first("SHOWN.TXT", 0xFFFF, &f), 0);
  seen.swap_a = at("shown.txt");
  seen.swap_b = at("other.txt");
  EXPECT_EQ(dos_trash("SHOWN.TXT"), DOS_ENTRY_CHANGED);
  EXPECT_EQ(read_file("shown.txt"), "other");
  EXPECT_EQ(read_file("other.txt"), "new");
  dos_find_close(&walk);
  EXPECT_EQ(listed("data/Trash/files"), std::vector<std::string>{});
  EXPECT_EQ(listed("data/Trash/info"), std::vector<std::string>{});
}

}  // namespace
}  // namespace layer_test
