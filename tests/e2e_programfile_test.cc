// Program files that are not what a save writes: a changed byte in front of
// the list area, and list areas crafted by hand.  A clear message or a clean
// run, never a crash, and never a change the user did not confirm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/clean_run.h"
#include "tests/support/pty.h"

namespace {

using e2e::Outcome;

constexpr size_t kArea = 55000;

class ProgramFile : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    program_ = sb_.program();
    image_ = e2e::read_file(program_);
    marker_ = image_.find("*NAMES");
    ASSERT_NE(marker_, std::string::npos);
    ASSERT_GE(image_.size(), marker_ + kArea);
    tree_ = sb_.dir("pc/c");
    sb_.file("pc/c/README.TXT", "r");
    sb_.file("pc/c/WORK/PLAN.TXT", "p");
  }

  // The program file with the area's bytes after the marker replaced.
  void craft_area(const std::string& stream) {
    std::string image = image_;
    std::string bytes = stream.substr(0, kArea - 6);
    bytes.resize(kArea - 6, '\0');
    image.replace(marker_ + 6, kArea - 6, bytes);
    e2e::write_file(program_, image);
  }

  e2e::Sandbox sb_;
  std::string program_, image_, tree_;
  size_t marker_ = 0;
};

// A byte of the ELF header's padding, which the loader ignores, is covered by
// the check value: the save refuses the copy and leaves it as it is.
TEST_F(ProgramFile, AChangedByteBeforeTheMarkerIsACheckError) {
  std::string changed = image_;
  changed[9] = static_cast<char>(changed[9] ^ 0x5a);
  e2e::write_file(program_, changed);
  Outcome o = e2e::run_pipe(e2e::drive_c(program_, tree_, {"C:"}), "y");
  EXPECT_EQ(o.exit_code, 2) << o.output;
  EXPECT_NE(o.output.find("File list being saved, please wait...\n\n\tCHECKSUM ERROR ("), std::string::npos)
      << o.output;
  EXPECT_NE(o.output.find(")\n\tSorry, your program copy is corrupt.\n"
                          "\tPlease re-download (or re-order, respectively).\n"),
            std::string::npos)
      << o.output;
  EXPECT_EQ(e2e::read_file(program_), changed);
}

// Areas no save writes: pass 1 reads them, stays inside them, offers what
// it finds absent (answered no by the end of input), and pass 2 writes a
// proper list over them.
TEST_F(ProgramFile, CraftedAreasRunCleanly) {
  std::string random;
  uint32_t seed = 12345;
  for (size_t i = 0; i < kArea; ++i) {
    seed = seed * 1103515245u + 12345u;
    random += static_cast<char>(1 + (seed >> 16) % 255);  // never a zero
  }
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"'f' to the end, no zero", std::string(kArea, 'f')},
      {"'d' to the end, no zero", std::string(kArea, 'd')},
      {"a root record, then 'f' to the end", "dC:\\" + std::string(kArea, 'f')},
      {"records with no colon", "dC\\WORK\\fPLAN.TXTdXYZ\\fREADME.TXT"},
      {"lower-case names", "dc:\\fREADME.TXTdC:\\work\\fplan.txt"},
      {"random bytes, no zero", random},
      {"the root stored, then no zero", "dC:\\fREADME.TXT" + std::string(kArea, 'X')},
  };
  const std::vector<std::string> before = e2e::snapshot(tree_);
  for (const auto& [what, stream] : rows) {
    SCOPED_TRACE(what);
    craft_area(stream);
    Outcome o = e2e::run_pipe(e2e::drive_c(program_, tree_, {"C:"}), "y");
    EXPECT_EQ(o.signal, 0) << o.output.substr(0, 2000);
    EXPECT_EQ(o.exit_code, 0) << o.output.substr(0, 2000);
    EXPECT_FALSE(o.timed_out);
    EXPECT_EQ(o.output.find("Deleted."), std::string::npos);
    EXPECT_EQ(e2e::snapshot(tree_), before);
    EXPECT_EQ(e2e::saved_texts(e2e::read_file(program_)),
              (std::vector<std::string>{"dC:\\", "fREADME.TXT", "dC:\\WORK\\", "fPLAN.TXT"}));
  }
}

}  // namespace
