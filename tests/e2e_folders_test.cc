// Folders that one PC cannot speak for, end to end: case twins, a link to a
// folder, a link loop and a second way to a folder, a link that leads
// nowhere.  The run that leaves a folder out names it on standard error and
// stores it as left out; the other PC then says so and compares nothing in
// it.  A link to a folder is walked as the folder it names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "namelist/namelist.h"
#include "tests/support/clean_run.h"
#include "tests/support/pty.h"
#include "tests/support/texts.h"

namespace {

using e2e::Outcome;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The folders the list saved in `image` says were left out: (path, reason word).
Pairs left_out(const std::string& image) {
  Pairs folders;
  const size_t marker = image.find("*NAMES");
  if (marker == std::string::npos) return folders;
  const std::string area = image.substr(marker, LIST_AREA_SIZE);
  const size_t block = area.find(std::string("OUT\x01", 4), area.find('\0', LIST_MARKER_LENGTH));
  if (block == std::string::npos) return folders;
  for (size_t at = block + 4; at < area.size() && area[at] != '\0';) {
    const size_t path_end = area.find('\0', at);
    const size_t word_end = area.find('\0', path_end + 1);
    folders.push_back({area.substr(at, path_end - at), area.substr(path_end + 1, word_end - path_end - 1)});
    at = word_end + 1;
  }
  return folders;
}

class Folders : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    here_ = sb_.program("here/twinlst");
    there_ = sb_.program("there/twinlst");
  }

  // A run on the PC whose drive C: is the sandbox's folder `pc`, with the
  // confirmation answered and then `answers`.
  Outcome run(const std::string& program, const std::string& pc, const std::string& answers = "") {
    Outcome o = e2e::run_pipe(e2e::drive_c(program, sb_.path(pc), {"C:"}), "y" + answers);
    EXPECT_FALSE(o.timed_out) << o.output.substr(0, 2000);
    EXPECT_EQ(o.exit_code, 0) << o.output;
    return o;
  }

  // The list saved here, carried there.
  void carry() { e2e::write_file(there_, e2e::read_file(here_)); }

  void link(const std::string& target, const std::string& rel) {
    ASSERT_EQ(symlink(target.c_str(), sb_.path(rel).c_str()), 0) << rel;
  }

  e2e::Sandbox sb_;
  std::string here_, there_;  // the program files of this PC and of the other one
};

// Photos and photos are both C:\PHOTOS\ here: neither is entered, and the
// list says it left the folder out, so that the other PC's C:\PHOTOS\ is
// not reported as missing here.
TEST_F(Folders, CaseTwinsAreLeftOutAndSaidToBe) {
  sb_.file("pc/README.TXT");
  sb_.file("pc/Photos/A.JPG");
  sb_.file("pc/photos/B.JPG");
  Outcome o = run(here_, "pc");
  EXPECT_NE(o.output.find("twinlst: C:\\PHOTOS\\ stands for folders whose names differ in letter case alone: "
                          "it is left out of the list\n"),
            std::string::npos)
      << o.output;
  const std::string image = e2e::read_file(here_);
  EXPECT_EQ(e2e::saved_texts(image), (std::vector<std::string>{"dC:\\", "fREADME.TXT"}));
  EXPECT_EQ(left_out(image), (Pairs{{"C:\\PHOTOS\\", "case-twins"}}));

  sb_.file("other/README.TXT");
  sb_.file("other/PHOTOS/A.JPG");
  sb_.file("other/PHOTOS/C.JPG");
  carry();
  o = run(there_, "other", "yyyy");
  EXPECT_NE(o.output.find("C:\\PHOTOS\\ <-- Left out on other PC (case twins). Skipped.\n"), std::string::npos)
      << o.output;
  EXPECT_EQ(offered(o.output), std::vector<std::string>{});
  EXPECT_TRUE(e2e::exists(sb_.path("other/PHOTOS/C.JPG")));
}

// A link to a folder is walked as the folder it names, wherever that lies:
// the other PC's real folder of that name compares with it, file by file,
// both ways, and a file deleted through it is deleted in the folder it
// names, the link kept.
TEST_F(Folders, ALinkToAFolderIsWalkedAsThatFolder) {
  sb_.file("pc/README.TXT");
  sb_.file("store/docs/PLAN.TXT");
  sb_.file("store/docs/OLD.TXT");
  link("../store/docs", "pc/DOCS");
  Outcome o = run(here_, "pc");
  EXPECT_EQ(e2e::saved_texts(e2e::read_file(here_)),
            (std::vector<std::string>{"dC:\\", "fREADME.TXT", "dC:\\DOCS\\", "fOLD.TXT", "fPLAN.TXT"}));

  sb_.file("other/README.TXT");
  sb_.file("other/DOCS/PLAN.TXT");
  sb_.file("other/DOCS/NEW.TXT");
  carry();
  o = run(there_, "other", "nnn");
  EXPECT_EQ(o.output.find("Not found on other PC"), std::string::npos) << o.output;
  EXPECT_EQ(offered(o.output), std::vector<std::string>{"NEW.TXT"});

  e2e::write_file(here_, e2e::read_file(there_));
  o = run(here_, "pc", "y");
  EXPECT_EQ(offered(o.output), std::vector<std::string>{"OLD.TXT"});
  EXPECT_FALSE(e2e::exists(sb_.path("store/docs/OLD.TXT")));
  EXPECT_TRUE(e2e::exists(sb_.path("store/docs/PLAN.TXT")));
  EXPECT_TRUE(e2e::exists(sb_.path("pc/DOCS"))) << "the link stays";
}

// Links that lead back up (to the folder itself, to the drive's root), a
// second way to a folder walked already, and a link that leads nowhere:
// the walk ends, each is named on standard error, none is stored as a file,
// the folders are stored as left out, and the other PC says so of its real
// folder of that name and offers nothing in it.
TEST_F(Folders, LinkLoopsSecondWaysAndDanglingLinksAreNamedAndNotStored) {
  sb_.file("pc/SUB/F.TXT");
  link(".", "pc/SUB/LOOP");
  link("..", "pc/SUB/UP");
  link("SUB", "pc/TWIN");
  link("nowhere", "pc/DANGLING");
  Outcome o = run(here_, "pc");
  for (const char* line : {"twinlst: C:\\DANGLING is a link that leads nowhere: it is passed over\n",
                           "twinlst: C:\\SUB\\LOOP\\ is a link to a folder it lies in: it is left out of the list\n",
                           "twinlst: C:\\SUB\\UP\\ is a link to a folder it lies in: it is left out of the list\n",
                           "twinlst: C:\\TWIN\\ leads to a folder the walk reaches by another way: "
                           "it is left out of the list\n"})
    EXPECT_NE(o.output.find(line), std::string::npos) << line << o.output;
  const std::string image = e2e::read_file(here_);
  EXPECT_EQ(e2e::saved_texts(image), (std::vector<std::string>{"dC:\\", "dC:\\SUB\\", "fF.TXT"}));
  EXPECT_EQ(left_out(image),
            (Pairs{{"C:\\SUB\\LOOP\\", "loop"}, {"C:\\SUB\\UP\\", "loop"}, {"C:\\TWIN\\", "second-way"}}));

  sb_.file("other/SUB/F.TXT");
  sb_.file("other/TWIN/T.TXT");
  sb_.file("other/DANGLING");
  carry();
  o = run(there_, "other", "nnn");
  EXPECT_NE(o.output.find("C:\\TWIN\\ <-- Left out on other PC (second way to a folder). Skipped.\n"),
            std::string::npos)
      << o.output;
  EXPECT_EQ(offered(o.output), std::vector<std::string>{"DANGLING"}) << "a file there, never stored here";
}

}  // namespace
