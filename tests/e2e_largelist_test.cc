// A list as large as the work: 100,000 files saved into the program file
// (the list continues behind its program part), carried to a twin PC that
// is offered exactly what it holds more; and a program file whose list's
// continuation was torn off, refused before pass 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/clean_run.h"
#include "tests/support/pty.h"
#include "tests/support/texts.h"

namespace {

using e2e::Outcome;

// A DOS name for file `n` of a folder.
std::string file_name(int n) {
  char name[16];
  snprintf(name, sizeof name, "F%05d.TXT", n);
  return name;
}

std::string folder_name(int n) {
  char name[16];
  snprintf(name, sizeof name, "D%05d", n);
  return name;
}

class LargeList : public CleanRun {
 protected:
  // `folders` folders of `files` files each below `pc`.
  void tree(const std::string& pc, int folders, int files) {
    for (int d = 0; d < folders; d++) {
      const std::string folder = sb_.dir(pc + "/" + folder_name(d));
      for (int f = 0; f < files; f++) e2e::write_file(folder + "/" + file_name(f), "");
    }
  }

  // Saves the list of `pc` into the program file (pass 1 has nothing to
  // compare yet): the run's outcome.
  Outcome collect(const std::string& pc) {
    return e2e::run_pipe(e2e::drive_c(program_, sb_.path(pc), {"C:"}), "y");
  }

  e2e::Sandbox sb_;
  std::string program_ = sb_.program("stick/twinlst");
};

// 100,000 files in 5,000 folders: the list continues behind the program
// part, the program file still runs and holds its marker once, and a twin
// PC with 100 files more is offered exactly those 100 (the pipe's end
// answers no to each).
TEST_F(LargeList, HundredThousandFilesRoundTrip) {
  tree("pc1/c", 5000, 20);
  tree("pc2/c", 5000, 20);
  std::vector<std::string> more, paths;
  for (int i = 0; i < 100; i++) {
    char name[16];
    snprintf(name, sizeof name, "N%d.TXT", i);
    more.push_back(name);
    paths.push_back(sb_.path("pc2/c/" + folder_name(i * 37) + "/" + more.back()));
    e2e::write_file(paths.back(), "");
  }

  Outcome o = collect("pc1/c");
  ASSERT_EQ(o.exit_code, 0) << o.output.substr(0, 2000);
  EXPECT_NE(o.output.find("File list being saved, please wait...done.\n"), std::string::npos);
  const std::string image = e2e::read_file(program_);
  EXPECT_GT(image.size(), e2e::read_file(e2e::built_program()).size() + 1000000) << "the list is not all there";
  EXPECT_EQ(e2e::count_marker(image), 1);
  EXPECT_TRUE(e2e::saved_texts(image).empty()) << "a build without the continuation would read a shorter list";

  o = e2e::run_pipe(e2e::drive_c(program_, sb_.path("pc2/c"), {"C:"}), "y");
  ASSERT_EQ(o.exit_code, 0) << o.output.substr(0, 2000);
  EXPECT_NE(o.output.find("Pass 1 out of 2: Comparing file lists...\n"), std::string::npos);
  EXPECT_EQ(o.output.find("Not found on other PC"), std::string::npos);
  std::vector<std::string> names = offered(o.output);
  std::sort(names.begin(), names.end());
  std::sort(more.begin(), more.end());
  EXPECT_EQ(names, more);
  for (const std::string& path : paths) EXPECT_TRUE(e2e::exists(path)) << path;
}

// A program file whose list's continuation was cut short (a copy torn off
// a stick): the run ends at its start with the CHECKSUM ERROR messages, the
// program file untouched, nothing compared or deleted.
TEST_F(LargeList, TornContinuationIsFoundBeforePass1) {
  tree("pc1/c", 300, 20);
  Outcome o = collect("pc1/c");
  ASSERT_EQ(o.exit_code, 0) << o.output.substr(0, 2000);
  const std::string built = e2e::read_file(e2e::built_program());
  std::string image = e2e::read_file(program_);
  ASSERT_GT(image.size(), built.size()) << "the list did not go on behind the program part";
  image.resize(image.size() - 10);
  e2e::write_file(program_, image);
  tree("pc2/c", 1, 1);
  e2e::write_file(sb_.path("pc2/c/D00000/GONE.TXT"), "");

  o = e2e::run_pipe(e2e::drive_c(program_, sb_.path("pc2/c"), {"C:"}), "y");
  EXPECT_EQ(o.exit_code, 2) << o.output;
  EXPECT_NE(o.output.find("\tCHECKSUM ERROR ("), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("\tSorry, your program copy is corrupt.\n"), std::string::npos) << o.output;
  EXPECT_EQ(o.output.find("Okay to begin"), std::string::npos) << o.output;
  EXPECT_EQ(o.output.find("Pass 1"), std::string::npos) << o.output;
  EXPECT_TRUE(e2e::read_file(program_) == image) << "the program file changed";
  EXPECT_TRUE(e2e::exists(sb_.path("pc2/c/D00000/GONE.TXT")));
  EXPECT_EQ(e2e::list_dir(sb_.path("stick")), (std::vector<std::string>{"twinlst"}));
}

}  // namespace
