// Pass 1 as a whole, through a terminal: the question before the first
// offer when the carried list lacks most of the files compared here, the
// s answer that gives up the rest of a folder at any question, and the
// line that sums the answers up at the pass's end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/clean_run.h"
#include "tests/support/pty.h"
#include "tests/support/texts.h"

namespace {

using e2e::Outcome;
using Steps = std::vector<std::pair<std::string, std::string>>;

const std::string kRestSkipped = "\n\tRest of directory skipped.\n\n";

// "F00.TXT", "F01.TXT", ...
std::string numbered(int n) {
  std::string name = n < 10 ? "F0" : "F";
  name += std::to_string(n);
  name += ".TXT";
  return name;
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// A program file that carries the other PC's list of `other` (its C:
// drive), made with files put by the test; this PC's C: is `here`.
class Pass1 : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    begin("");
  }

  // A fresh program file and a fresh pair of PCs, in the folder `base` of
  // the sandbox ("" or ending in a slash).
  void begin(const std::string& base) {
    base_ = base;
    program_ = sb_.program(base_ + "media/twinlst");
    here_ = sb_.dir(base_ + "here/c");
  }

  // Saves the other PC's list: its C: holds `files` (paths below C:).
  void other_pc(const std::vector<std::string>& files) {
    const std::string other = sb_.dir(base_ + "other/c");
    for (const std::string& file : files) sb_.file(base_ + "other/c/" + file, "other");
    Outcome o = e2e::run_pipe(e2e::drive_c(program_, other, {"C:"}), "y");
    ASSERT_EQ(o.exit_code, 0) << o.output;
  }

  // A file of this PC (a path below C:), not marked as changed and older
  // than the program file, so that every question of the dialogue comes.
  std::string put(const std::string& file) {
    const std::string path = sb_.file(base_ + "here/c/" + file, file);
    e2e::set_dosattrib(path, "0x0");
    e2e::set_mtime(path, e2e::kYear2001);
    return path;
  }

  Outcome run(const std::vector<std::string>& args, const Steps& steps) {
    Steps all = {{kPrompt, "y"}};
    all.insert(all.end(), steps.begin(), steps.end());
    Outcome o = e2e::run_pty(e2e::drive_c(program_, here_, args), all);
    EXPECT_EQ(o.exit_code, 0) << o.output;
    EXPECT_TRUE(o.terminal_restored);
    return o;
  }

  e2e::Sandbox sb_;
  std::string base_, program_, here_;
};

// The question's text for `absent` of `compared` files.
std::string survey_question(int absent, int compared) {
  return "\nThe other PC's list lacks " + std::to_string(absent) + " of the " + std::to_string(compared) +
         " files compared here:\n\tis it the list you meant to bring? Go on ? (y=yes, else no): ";
}

// The question comes when more than half of the files compared, and more
// than 20, are absent from the list; then only y goes on to the offers.
// Where the offers come, an s at the first ends the folder's questions.
// Whatever the answer, pass 2 saves this PC's list.  Beside DIR, a folder
// the other PC lacks and a link back up (a folder left out): the survey's
// walk names neither, the offers' walk names each once.
TEST_F(Pass1, TheListIsQuestionedWhenItLacksMostFilesCompared) {
  struct Case {
    int compared;        // files of this PC's C:\DIR\ .
    int absent;          // of them absent from the other PC's list
    bool asks;
    const char* answer;  // to the question
  };
  const std::vector<Case> cases = {
      {40, 40, true, "n"}, {40, 40, true, "Y"}, {40, 40, true, "y"}, {40, 21, true, "n"}, {21, 21, true, "n"},
      {40, 20, false, ""}, {42, 21, false, ""}, {15, 15, false, ""}, {20, 20, false, ""},
  };
  for (size_t i = 0; i < cases.size(); i++) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::to_string(c.absent) + " of " + std::to_string(c.compared) + " " + c.answer);
    begin("case" + std::to_string(i) + "/");
    std::vector<std::string> stored = {"DIR/OTHER.TXT"};
    for (int n = c.absent; n < c.compared; n++) stored.push_back("DIR/" + numbered(n));
    other_pc(stored);
    std::vector<std::string> paths;
    for (int n = 0; n < c.compared; n++) paths.push_back(put("DIR/" + numbered(n)));
    sb_.dir(base_ + "here/c/DIR/NEW");
    ASSERT_EQ(symlink("..", sb_.path(base_ + "here/c/DIR/NEW/UP").c_str()), 0);

    const bool offers = !c.asks || std::string(c.answer) == "y";
    Steps steps;
    if (c.asks) steps.push_back({survey_question(c.absent, c.compared), c.answer});
    if (offers) steps.push_back({kDelete, "s"});
    Outcome o = run({"C:"}, steps);

    EXPECT_EQ(count(o.output, "The other PC's list lacks"), c.asks ? 1u : 0u) << o.output;
    if (c.asks) {
      EXPECT_NE(o.output.find(survey_question(c.absent, c.compared) + c.answer +
                              (offers ? " --> Going on.\n" : " --> Nothing is offered: pass 1 ends here.\n")),
                std::string::npos)
          << o.output;
      EXPECT_LT(o.output.find("The other PC's list lacks"), o.output.find("Pass 2 out of 2"));
    }
    if (offers) {
      EXPECT_EQ(offered(o.output), std::vector<std::string>{numbered(0)}) << o.output;
      if (c.asks) {
        EXPECT_LT(o.output.find("The other PC's list lacks"), o.output.find(" <-- DOS reports"));
      }
      EXPECT_NE(o.output.find("\nPass 1: 1 file offered: 1 kept.\n"), std::string::npos) << o.output;
    } else {
      EXPECT_EQ(o.output.find(" <-- DOS reports"), std::string::npos) << o.output;
      EXPECT_EQ(o.output.find("\nPass 1: "), std::string::npos) << o.output;
    }
    EXPECT_EQ(count(o.output, "C:\\DIR\\NEW\\ <-- Not found on other PC. Skipped.\n"), offers ? 1u : 0u) << o.output;
    EXPECT_EQ(count(o.output, "is a link to a folder it lies in: nothing in it is compared"), offers ? 1u : 0u)
        << o.output;
    for (const std::string& path : paths) EXPECT_TRUE(e2e::exists(path)) << path;

    const std::vector<std::string> saved = e2e::saved_texts(e2e::read_file(program_));
    std::vector<std::string> expected = {"dC:\\", "dC:\\DIR\\"};
    for (int n = 0; n < c.compared; n++) expected.push_back(std::string(1, 'f').append(numbered(n)));
    expected.push_back("dC:\\DIR\\NEW\\");
    EXPECT_EQ(saved, expected) << "pass 2 saves this PC's list";
  }
}

// ESC typed ahead is read in the survey's walk, before any question: the
// run ends as for ESC, nothing offered, the program file's list kept.
TEST_F(Pass1, EscDuringTheSurveyEndsTheRun) {
  other_pc({"DIR/OTHER.TXT"});
  std::vector<std::string> paths;
  for (int n = 0; n < 40; n++) paths.push_back(put("DIR/" + numbered(n)));
  const std::string before = e2e::read_file(program_);
  Outcome o = e2e::run_pty(e2e::drive_c(program_, here_, {"C:"}), {{kPrompt, "y\x1b"}});
  EXPECT_EQ(o.exit_code, 1) << o.output;
  EXPECT_TRUE(o.terminal_restored);
  EXPECT_NE(o.output.find("Comparing file lists...\n\nESC key pressed --> Cancelled.\n"), std::string::npos)
      << o.output;
  EXPECT_EQ(o.output.find("The other PC's list lacks"), std::string::npos) << o.output;
  EXPECT_EQ(e2e::read_file(program_), before);
  for (const std::string& path : paths) EXPECT_TRUE(e2e::exists(path)) << path;
}

// An s at any question of the dialogue is a no there and gives up the rest
// of the folder; the next folder's files are offered again.  S is a plain no.
TEST_F(Pass1, AnSAtAnyQuestionSkipsTheRestOfTheFolder) {
  struct Case {
    const char* what;
    Steps steps;           // A.TXT's questions
    std::string dialogue;  // what follows A.TXT's Delete prompt
    std::vector<std::string> offered;
  };
  const std::vector<std::string> skipped = {"A.TXT", "C.TXT"};
  const std::vector<Case> cases = {
      {"at Delete it ?", {{kDelete, "s"}}, "s *** NOT deleted ***" + kRestSkipped, skipped},
      {"at Mark", {{kDelete, "n"}, {kMark, "s"}}, "n *** NOT deleted ***\n" + kMark + "s" + kRestSkipped, skipped},
      {"at Skip", {{kDelete, "n"}, {kMark, "n"}, {kSkip, "s"}},
       "n *** NOT deleted ***\n" + kMark + "n" + kSkip + "s" + kRestSkipped, skipped},
      {"S is a no", {{kDelete, "S"}, {kMark, "S"}, {kSkip, "S"}, {"\tB.TXT <--", ""}, {kDelete, "s"}},
       "S *** NOT deleted ***\n" + kMark + "S" + kSkip + "S\n\n", {"A.TXT", "B.TXT", "C.TXT"}},
  };
  other_pc({"ONE/KEEP.TXT", "TWO/KEEP.TXT"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> paths = {put("ONE/A.TXT"), put("ONE/B.TXT"), put("TWO/C.TXT")};
    Steps steps = {{"\tA.TXT <--", ""}};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    steps.insert(steps.end(), {{"\tC.TXT <--", ""}, {kDelete, "n"}, {kMark, "n"}, {kSkip, "n"}});
    Outcome o = run({"/n2", "C:"}, steps);
    EXPECT_NE(o.output.find(kDelete + c.dialogue), std::string::npos) << o.output;
    EXPECT_EQ(offered(o.output), c.offered) << o.output;
    for (const std::string& path : paths) {
      EXPECT_TRUE(e2e::exists(path)) << path;
      EXPECT_EQ(e2e::dosattrib(path), "0x0") << path;
    }
  }
}

// The line at pass 1's end counts what became of each file offered; a
// pass that offered nothing has none.
TEST_F(Pass1, TheSummaryCountsTheAnswers) {
  other_pc({"ONE/KEEP.TXT", "TWO/KEEP.TXT"});
  const std::string a = put("ONE/A.TXT"), b = put("ONE/B.TXT"), c = put("ONE/C.TXT"), d = put("ONE/D.TXT");
  const std::string e = put("TWO/E.TXT"), f = put("TWO/F.TXT");
  e2e::set_dosattrib(d, "0x20");
  Outcome o = run({"/n2", "C:"}, {{"\tA.TXT <--", ""}, {kDelete, "y"},
                                  {"\tB.TXT <--", ""}, {kDelete, "n"}, {kMark, "y"},
                                  {"\tC.TXT <--", ""}, {kDelete, "n"}, {kMark, "n"}, {kSkip, "n"},
                                  {"\tD.TXT <--", ""}, {kDelete, "n"},
                                  {"\tE.TXT <--", ""}, {kDelete, "s"}});
  EXPECT_EQ(offered(o.output), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"}))
      << o.output;
  EXPECT_NE(o.output.find("\nPass 1: 5 files offered: 1 moved to the trash, 1 marked as updated, 3 kept.\nPass 2 out of 2: "),
            std::string::npos)
      << o.output;
  EXPECT_FALSE(e2e::exists(a));
  EXPECT_EQ(e2e::dosattrib(b), "0x20");
  for (const std::string& kept : {c, d, e, f}) EXPECT_TRUE(e2e::exists(kept)) << kept;

  for (const std::string& gone : {b, c, d, e, f}) unlink(gone.c_str());
  put("ONE/KEEP.TXT");
  Outcome none = run({"/n2", "C:"}, {});
  EXPECT_EQ(none.output.find("\nPass 1: "), std::string::npos) << none.output;
}

}  // namespace
