// Host trees that no DOS disk holds: names DOS cannot spell, links that
// loop or lead nowhere, pipes and sockets, a folder of 20 000 entries, a tree
// deeper than a DOS path.  Whatever they hold, a run ends, saves only
// upper-case 8.3 texts and deletes nothing the user did not confirm.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/support/clean_run.h"
#include "tests/support/pty.h"
#include "walk/walk.h"

namespace {

using e2e::Outcome;
using e2e::Record;

// Characters of a DOS name besides A-Z and 0-9.
bool dos_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// NAME or NAME.EXT: 1-8 name characters, optionally a dot and 1-3 more.
bool dos_8_3(const std::string& name) {
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (char c : base + ext) {
    if (!dos_name_char(c)) return false;
  }
  return true;
}

// A directory path text: X:\ then 8.3 names each followed by a backslash.
bool dos_path(const std::string& path) {
  if (path.size() < 3 || path.size() > 260 || path[0] < 'A' || path[0] > 'Z' || path.substr(1, 2) != ":\\") {
    return false;
  }
  for (size_t start = 3; start < path.size();) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos || !dos_8_3(path.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

// Every record of the saved list is a valid DOS text, and the list is whole.
void expect_dos_records(const std::string& image) {
  bool whole = false;
  std::vector<Record> records = e2e::saved_list(image, &whole);
  EXPECT_TRUE(whole);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front().type, DIRECTORY_RECORD);
  for (const Record& r : records) {
    if (r.type == DIRECTORY_RECORD) {
      EXPECT_TRUE(dos_path(r.text)) << "directory record: " << r.text;
    } else {
      EXPECT_TRUE(dos_8_3(r.text)) << "file record: " << r.text;
    }
  }
}

bool make_socket(const std::string& path) {
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

class HostTree : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    program_ = sb_.program();
    tree_ = sb_.dir("pc/c");
  }

  // A run with the confirmation answered and every later prompt at the end
  // of its input (a no).
  Outcome run(std::vector<std::string> args = {"C:"}) {
    Outcome o = e2e::run_pipe(e2e::drive_c(program_, tree_, std::move(args)), "y");
    EXPECT_FALSE(o.timed_out) << o.output.substr(0, 2000);
    EXPECT_EQ(o.signal, 0);
    return o;
  }

  e2e::Sandbox sb_;
  std::string program_, tree_;
};

TEST_F(HostTree, StrangeNamesLinksPipesAndSockets) {
  const std::vector<std::string> names = {
      "ctrl\x01\x1f" "char", "back\\slash.txt", "co:lon", "st*r.txt", "que?y", "bad\xff\xfeutf8", "\xc3\xa9t\xc3\xa9.doc",
      std::string(255, 'L'), "UPPER.TXT", "upper.txt", "Mixed.Case", "two.dots.here", " lead space", ".hidden",
      "README",
  };
  for (const std::string& n : names) sb_.file("pc/c/" + n, n);
  for (const std::string& n : names) sb_.file("pc/c/SUB/" + n, n);
  ASSERT_EQ(symlink(".", sb_.path("pc/c/SUB/loop").c_str()), 0);
  ASSERT_EQ(symlink("b", sb_.path("pc/c/SUB/a").c_str()), 0);
  ASSERT_EQ(symlink("a", sb_.path("pc/c/SUB/b").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", sb_.path("pc/c/dangling").c_str()), 0);
  ASSERT_EQ(symlink("..", sb_.path("pc/c/SUB/up").c_str()), 0);
  ASSERT_EQ(mkfifo(sb_.path("pc/c/fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(sb_.path("pc/c/SUB/PIPE.TXT").c_str(), 0644), 0);
  ASSERT_TRUE(make_socket(sb_.path("pc/c/sock")));
  // Folders with names DOS cannot spell, each holding a file.
  for (const std::string& n : {std::string("dir\\with:odd*name"), std::string(200, 'd'), std::string("\x7f\x80")}) {
    sb_.file("pc/c/" + n + "/INNER.TXT", "inner");
  }
  const std::vector<std::string> before = e2e::snapshot(tree_);

  // The first run saves this PC's list; it has nothing to compare with.
  Outcome o = run();
  ASSERT_EQ(o.exit_code, 0) << o.output;
  std::string image = e2e::read_file(program_);
  expect_dos_records(image);
  std::set<std::string> root_names;
  for (const Record& r : e2e::saved_list(image)) {
    if (r.type == FILE_RECORD) root_names.insert(r.text);
  }
  EXPECT_TRUE(root_names.count("README")) << "a valid 8.3 name keeps its spelling";
  EXPECT_TRUE(root_names.count("UPPER.TXT")) << "case twins keep their 8.3 name";

  // A second run against a list from another PC offers every file of C:\;
  // the answers run out (a no), so nothing may change.
  std::string other = sb_.program("other/twinlst");
  sb_.file("other/c/ONLY.TXT", "x");
  ASSERT_EQ(e2e::run_pipe(e2e::drive_c(other, sb_.path("other/c"), {"C:"}), "y").exit_code, 0);
  e2e::write_file(program_, e2e::read_file(other));
  o = run();
  EXPECT_EQ(o.exit_code, 0) << o.output.substr(0, 4000);
  EXPECT_NE(o.output.find("<-- DOS reports that this file is..."), std::string::npos);
  EXPECT_EQ(o.output.find("Deleted."), std::string::npos);
  EXPECT_EQ(e2e::snapshot(tree_), before);
  expect_dos_records(e2e::read_file(program_));
}

// 20 000 entries in one folder: 3 000 long names that need aliases, all
// selected, and 17 000 8.3 names that the selection leaves out.
TEST_F(HostTree, AFolderOfTwentyThousandEntries) {
  std::string big = sb_.dir("pc/c/BIG");
  char name[64];
  for (int i = 0; i < 3000; ++i) {
    std::snprintf(name, sizeof name, "/long file name %04d.xyz", i);
    e2e::write_file(big + name, "");
  }
  for (int i = 0; i < 17000; ++i) {
    std::snprintf(name, sizeof name, "/F%05d.DAT", i);
    e2e::write_file(big + name, "");
  }
  Outcome o = run({"*.XYZ"});
  ASSERT_EQ(o.exit_code, 0) << o.output.substr(0, 2000);
  std::string image = e2e::read_file(program_);
  expect_dos_records(image);
  std::set<std::string> files;
  for (const Record& r : e2e::saved_list(image)) {
    if (r.type == FILE_RECORD) files.insert(r.text);
  }
  EXPECT_EQ(files.size(), 3000u) << "every long name gets an alias of its own";
}

// Folders nested past the 260-byte DOS path: the walk stores what fits and
// passes over the rest.
TEST_F(HostTree, ATreeDeeperThanADosPath) {
  std::string rel = "pc/c";
  for (int level = 0; level < 40; ++level) {
    char name[16];
    std::snprintf(name, sizeof name, "/LEVEL%03d", level);
    rel += name;
    sb_.file(rel + "/F.TXT", "f");
  }
  Outcome o = run();
  ASSERT_EQ(o.exit_code, 0) << o.output.substr(0, 2000);
  std::string image = e2e::read_file(program_);
  expect_dos_records(image);
  size_t deepest = 0;
  for (const Record& r : e2e::saved_list(image)) {
    if (r.type == DIRECTORY_RECORD) deepest = std::max(deepest, r.text.size());
  }
  EXPECT_GT(deepest, 200u) << "the folders that fit are stored";
  EXPECT_LE(deepest, 260u);
}

}  // namespace
