// The keyboard under stress: input that ends at each prompt, the signals
// that end a run at a prompt and during the walk, and escape sequences
// (arrow keys) typed while the walk runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/clean_run.h"
#include "tests/support/pty.h"
#include "tests/support/texts.h"

namespace {

using e2e::Outcome;
using e2e::Session;


// The other PC holds C:\DIR\OTHER.TXT; this PC's C:\DIR\ holds F.TXT, an
// unchanged file, which pass 1 offers.
class Keyboard : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    program_ = sb_.program();
    sb_.file("other/c/DIR/OTHER.TXT", "other");
    Outcome o = e2e::run_pipe(e2e::drive_c(program_, sb_.path("other/c"), {"C:"}), "y");
    ASSERT_EQ(o.exit_code, 0) << o.output;
    carried_ = e2e::read_file(program_);
    file_ = sb_.file("here/c/DIR/F.TXT", "f");
    e2e::set_dosattrib(file_, "0x0");
  }

  e2e::Launch here(std::vector<std::string> args = {"C:"}) const {
    return e2e::drive_c(program_, sb_.path("here/c"), std::move(args));
  }

  // Nothing that the user did not confirm has changed.
  void expect_untouched() const {
    EXPECT_EQ(e2e::read_file(program_), carried_) << "the program file changed";
    EXPECT_FALSE(e2e::exists(program_ + ".TMP"));
    EXPECT_TRUE(e2e::exists(file_));
    EXPECT_EQ(e2e::dosattrib(file_), "0x0");
  }

  e2e::Sandbox sb_;
  std::string program_, carried_, file_;
};

// ----- end of input

TEST_F(Keyboard, EndOfInputAtEveryPromptIsANo) {
  Outcome o = e2e::run_pipe(here(), "");
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_NE(o.output.find(kPrompt + "\nCancelled by user.\n"), std::string::npos) << o.output;
  expect_untouched();

  // Answers that run out at the Delete, the Mark and the Skip question.
  for (const std::string answers : {"y", "yn", "ynn"}) {
    SCOPED_TRACE(answers);
    o = e2e::run_pipe(here({"/n2", "C:"}), answers);
    EXPECT_EQ(o.exit_code, 0) << o.output;
    size_t at = o.output.find(kDelete);
    ASSERT_NE(at, std::string::npos) << o.output;
    EXPECT_NE(o.output.find(" *** NOT deleted ***\n" + kMark, at), std::string::npos) << o.output;
    EXPECT_NE(o.output.find(kSkip, at), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find("Deleted."), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find("Marked."), std::string::npos) << o.output;
    expect_untouched();
  }
}

// ----- signals

struct SignalRow {
  int sig;
  std::string prompt;  // the prompt at which it arrives
  std::string keys;    // typed at the confirmation first ("" = none)
};

TEST_F(Keyboard, SignalsAtAPromptRestoreTheTerminalAndTouchNothing) {
  const std::vector<SignalRow> rows = {
      {SIGINT, kPrompt, ""},  {SIGTERM, kPrompt, ""}, {SIGHUP, kPrompt, ""},
      {SIGINT, kDelete, "y"}, {SIGTERM, kDelete, "y"}, {SIGHUP, kDelete, "y"},
  };
  for (const SignalRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.sig) + (row.keys.empty() ? " at the confirmation" : " at Delete it ?"));
    Session s(here(), Session::kPty);
    if (!row.keys.empty()) {
      ASSERT_TRUE(s.answer(kPrompt, row.keys)) << s.output();
    }
    ASSERT_TRUE(s.wait_for(row.prompt)) << s.output();
    s.signal(row.sig);
    Outcome o = s.finish();
    EXPECT_FALSE(o.timed_out) << o.output;
    EXPECT_EQ(o.signal, row.sig) << "exit " << o.exit_code << "\n" << o.output;
    EXPECT_TRUE(o.terminal_restored);
    expect_untouched();
  }
}

// A walk that cannot end while the test holds its output: the other PC
// stored only C:\, so each of this PC's 3000 folders prints its status and
// a "Not found on other PC" line, far more than a terminal buffers.  Once
// the test stops reading, the program waits inside pass 1's walk.
class BusyWalk : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    program_ = sb_.program();
    std::string other = sb_.dir("other/c");
    Outcome o = e2e::run_pipe(e2e::drive_c(program_, other, {"*.XYZ"}), "y");
    ASSERT_EQ(o.exit_code, 0) << o.output;
    stored_ = e2e::read_file(program_);
    ASSERT_EQ(e2e::saved_texts(stored_), std::vector<std::string>{"dC:\\"});

    tree_ = sb_.dir("pc/c");
    expected_.push_back({'d', "C:\\"});
    char name[32];
    for (int d = 0; d < kFolders; ++d) {
      std::snprintf(name, sizeof name, "D%04d", d);
      sb_.file("pc/c/" + std::string(name) + "/F.TXT");  // a file that *.XYZ leaves out
      expected_.push_back({'d', "C:\\" + std::string(name) + "\\"});
    }
  }

  static constexpr int kFolders = 3000;
  e2e::Sandbox sb_;
  std::string program_, tree_, stored_;
  std::vector<e2e::Record> expected_;  // this PC's list: every folder, no file
};

TEST_F(BusyWalk, SignalsDuringTheWalkRestoreTheTerminalAndKeepTheProgramFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    Session s(e2e::drive_c(program_, tree_, {"*.XYZ"}), Session::kPty);
    ASSERT_TRUE(s.answer(kPrompt, "y"));
    ASSERT_TRUE(s.wait_for("Comparing file lists...\n")) << s.output();
    s.signal(sig);
    Outcome o = s.finish();
    EXPECT_FALSE(o.timed_out);
    EXPECT_EQ(o.signal, sig) << "exit " << o.exit_code;
    EXPECT_EQ(o.output.find("Pass 2 out of 2"), std::string::npos) << "the signal came after the walk";
    EXPECT_TRUE(o.terminal_restored);
    EXPECT_EQ(e2e::read_file(program_), stored_);
    EXPECT_FALSE(e2e::exists(program_ + ".TMP"));
  }
}

// Arrow and function keys send ESC sequences; typed during the walk they are
// keys like any other, not a cancel.
TEST_F(BusyWalk, ArrowKeysDuringTheWalkDoNotCancel) {
  Session s(e2e::drive_c(program_, tree_, {"*.XYZ"}), Session::kPty);
  ASSERT_TRUE(s.answer(kPrompt, "y\x1b[A"));
  ASSERT_TRUE(s.wait_for("Comparing file lists...\n")) << s.output();
  s.send("\x1b[B\x1b[C\x1bOD\x1b[5~\x1b[1;5A");
  ASSERT_TRUE(s.wait_for("Building this PC's file list...\n")) << s.output();
  s.send("\x1b[D\x1bOP");
  Outcome o = s.finish();
  EXPECT_EQ(o.exit_code, 0) << o.output.substr(o.output.size() > 2000 ? o.output.size() - 2000 : 0);
  EXPECT_EQ(o.output.find("ESC key pressed"), std::string::npos);
  EXPECT_NE(o.output.find("please wait...done.\n"), std::string::npos);
  EXPECT_TRUE(o.terminal_restored);
  EXPECT_EQ(e2e::saved_list(e2e::read_file(program_)), expected_);
}

}  // namespace
