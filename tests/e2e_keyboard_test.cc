// The keyboard and the terminal under stress: input that ends at each
// prompt, the signals that end a run at a prompt and during the walk, escape
// sequences (arrow keys) typed while the walk runs, Ctrl-Z and the way back,
// and the status line at the terminal's width.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/clean_run.h"
#include "tests/support/pty.h"
#include "tests/support/texts.h"
#include "walk/walk.h"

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

  // The run of `here` started by the shell's `command`, "$0" the program
  // file: for what the harness does not set up itself.
  e2e::Launch through_shell(const std::string& command) const {
    e2e::Launch launch = here({"-c", command, program_});
    launch.program = "/bin/sh";
    return launch;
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

// ----- a console that fails

// The terminal hangs up while a question waits (SIGHUP ignored, as under
// nohup, so that only the console tells): no answer is taken, and the run
// ends as for ESC, with nothing deleted and the program file's list kept.
TEST_F(Keyboard, ATerminalThatHangsUpAtAQuestionEndsTheRun) {
  Session s(through_shell("trap '' HUP; exec \"$0\" C:"), Session::kPty);
  ASSERT_TRUE(s.answer(kPrompt, "y")) << s.output();
  ASSERT_TRUE(s.wait_for(kDelete)) << s.output();
  s.hang_up();
  Outcome o = s.finish();
  EXPECT_FALSE(o.timed_out);
  EXPECT_EQ(o.exit_code, 1);
  expect_untouched();
}

// Standard output on a full disk: no question can be shown, so no answer
// sent ahead is taken for one, and standard error says why.
TEST_F(Keyboard, AnswersToQuestionsThatCannotBeShownAreNotTaken) {
  if (!e2e::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  Outcome o = e2e::run_pipe(through_shell("exec \"$0\" C: >/dev/full"), "yy");
  EXPECT_EQ(o.exit_code, 1) << o.output;
  EXPECT_EQ(o.output, "twinlst: cannot write to standard output (No space left on device)\n");
  expect_untouched();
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

// ----- the terminal seen from outside the run

// The program's terminal, opened through its standard input; -1 when it
// cannot be.
int open_terminal_of(pid_t pid) {
  return open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

// Waits until the terminal is in line mode (ICANON and ECHO on, as the
// shell left it) or, for false, in the run's mode (both off).  False when
// that never happens within the harness's limit.
bool wait_for_line_mode(int terminal, bool line_mode) {
  for (int waited = 0; waited < e2e::kWaitMs; waited += 10) {
    termios mode;
    if (tcgetattr(terminal, &mode) != 0) return false;
    const tcflag_t on = mode.c_lflag & (ICANON | ECHO);
    if (line_mode ? on == (ICANON | ECHO) : on == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Ctrl-Z at a prompt gives the terminal back in line mode; once continued,
// the run reads single keys again without their being echoed twice.  The
// harness's program leads a session of its own, which the system never
// stops: the test sees the terminal put back and the mode come back on
// SIGCONT, as a shell's fg would send it.
TEST_F(Keyboard, CtrlZGivesTheTerminalBackAndSigcontTakesItAgain) {
  for (bool by_key : {true, false}) {
    SCOPED_TRACE(by_key ? "Ctrl-Z typed" : "SIGTSTP sent");
    Session s(here(), Session::kPty);
    ASSERT_TRUE(s.wait_for(kPrompt)) << s.output();
    const int terminal = open_terminal_of(s.pid());
    ASSERT_GE(terminal, 0);
    ASSERT_TRUE(wait_for_line_mode(terminal, false));
    if (by_key) {
      s.send("\x1a");
    } else {
      s.signal(SIGTSTP);
    }
    EXPECT_TRUE(wait_for_line_mode(terminal, true)) << "the terminal was not given back";
    s.signal(SIGCONT);
    EXPECT_TRUE(wait_for_line_mode(terminal, false)) << "the run's mode did not come back";
    EXPECT_TRUE(s.wait_for(kPrompt)) << "the question was not shown again\n" << s.output();
    close(terminal);
    s.send("n");
    Outcome o = s.finish();
    EXPECT_EQ(o.exit_code, 1) << o.output;
    EXPECT_NE(o.output.find(kPrompt + "n\nCancelled by user.\n"), std::string::npos) << o.output;
    EXPECT_TRUE(o.terminal_restored);
    expect_untouched();
  }
}

// Stopped and continued at a question of the dialogue, the run shows the
// question again under the name of its file, as the shell has written over
// both meanwhile; the answer then goes to that question.
TEST_F(Keyboard, AfterAStopTheQuestionIsShownAgainWithItsFile) {
  Session s(here({"/n2", "C:"}), Session::kPty);
  ASSERT_TRUE(s.answer(kPrompt, "y"));
  const int terminal = open_terminal_of(s.pid());
  ASSERT_GE(terminal, 0);
  for (const std::string& question : {kDelete, kMark}) {
    SCOPED_TRACE(question);
    ASSERT_TRUE(s.wait_for(question)) << s.output();
    s.signal(SIGTSTP);
    EXPECT_TRUE(wait_for_line_mode(terminal, true)) << "the terminal was not given back";
    s.signal(SIGCONT);
    EXPECT_TRUE(s.wait_for("\n\tF.TXT\n" + question.substr(question.rfind('\n') + 1)))
        << "the question was not shown again with its file\n" << s.output();
    EXPECT_TRUE(wait_for_line_mode(terminal, false));
    s.send("n");
  }
  close(terminal);
  ASSERT_TRUE(s.answer(kSkip, "n")) << s.output();
  Outcome o = s.finish();
  EXPECT_EQ(o.exit_code, 0) << o.output;
  EXPECT_TRUE(o.terminal_restored);
  expect_untouched();
}

// ----- the status line at the terminal's width

// Drive C: of `sb` with the folders `names`, each inside the one before,
// and a file in the deepest; the deepest folder's path text.
std::string deep_tree(const e2e::Sandbox& sb, const std::vector<std::string>& names) {
  std::string rel = "c", path = "C:\\";
  for (const std::string& name : names) {
    rel += '/' + name;
    path += name + '\\';
  }
  sb.file(rel + "/F.TXT", "f");
  return path;
}

// C:\ and twelve folders of eight letters: the deepest path is 111
// characters, wider than the terminal.
TEST(StatusWidth, LongPathIsClippedToTheTerminalKeepingItsEnd) {
  e2e::Sandbox sb;
  const std::string program = sb.program();
  std::vector<std::string> names;
  for (char c = 'A'; c < 'A' + 12; ++c) names.push_back(std::string(8, c));
  const std::string path = deep_tree(sb, names);
  ASSERT_EQ(path.size(), 111u);
  for (int columns : {80, 60}) {
    SCOPED_TRACE(columns);
    Session s(e2e::drive_c(program, sb.path("c"), {"/n1", "C:"}), Session::kPty);
    ASSERT_TRUE(s.wait_for(kPrompt)) << s.output();
    if (columns != 80) {  // the harness's terminal is 80 wide; resized while the run waits
      const int terminal = open_terminal_of(s.pid());
      ASSERT_GE(terminal, 0);
      winsize size{};
      size.ws_row = 25;
      size.ws_col = static_cast<unsigned short>(columns);
      ASSERT_EQ(ioctl(terminal, TIOCSWINSZ, &size), 0);
      close(terminal);
    }
    s.send("y");
    Outcome o = s.finish();
    ASSERT_EQ(o.exit_code, 0) << o.output;
    const size_t room = static_cast<size_t>(columns - 1);
    std::string shown(3, '.');  // the mark, then the path's end
    shown += path.substr(path.size() - (room - 3));
    EXPECT_NE(o.output.find(shown + std::string(room, '\b')), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find(path), std::string::npos) << "shown whole";
  }
}

// The lines a terminal `columns` wide shows for `output`: text wraps at the
// last column, a backspace moves one column left, a tab to the next
// multiple of eight; trailing blanks are dropped.
std::vector<std::string> screen(const std::string& output, size_t columns) {
  std::vector<std::string> lines(1);
  size_t col = 0;
  for (char c : output) {
    if (c == '\n') {
      lines.emplace_back();
      col = 0;
    } else if (c == '\b') {
      if (col > 0) --col;
    } else if (c == '\t') {
      col = (col / 8 + 1) * 8;
    } else {
      if (col >= columns) {
        lines.emplace_back();
        col = 0;
      }
      std::string& line = lines.back();
      if (line.size() <= col) line.resize(col + 1, ' ');
      line[col++] = c;
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

// A pipe gets the whole path of the status line; on a terminal, the pass
// heading and the save's message printed over the last one leave nothing
// of it standing.
TEST(StatusWidth, APipeGetsTheWholePathAndATerminalKeepsNothingOfTheLastLine) {
  e2e::Sandbox sb;
  const std::string program = sb.program();
  const std::string path = deep_tree(sb, {"ARCHIVE", "SCANNED", "OLD", "LETTERS", "TO", "FRIENDS", "AND", "FAMILY",
                                         "IN", "2001", "BY", "POST", "FROM", "ABROAD"});
  ASSERT_GT(path.size(), 79u);
  const e2e::Launch launch = e2e::drive_c(program, sb.path("c"), {"C:"});
  Outcome piped = e2e::run_pipe(launch, "y");
  ASSERT_EQ(piped.exit_code, 0) << piped.output;
  EXPECT_NE(piped.output.find(path + std::string(path.size(), '\b')), std::string::npos) << piped.output;

  Outcome o = e2e::run_pty(launch, {{kPrompt, "y"}});  // both passes now: the list holds the tree
  ASSERT_EQ(o.exit_code, 0) << o.output;
  const std::vector<std::string> lines = screen(o.output, 80);
  for (const std::string& line : {std::string("Pass 2 out of 2: Building this PC's file list..."),
                                  std::string("File list being saved, please wait...done.")}) {
    bool shown = false;
    for (const std::string& l : lines) shown = shown || l == line;
    EXPECT_TRUE(shown) << line << "\n" << testing::PrintToString(lines);
  }
}

// Pass 1's last status line stands when its folder was found on the other
// PC (no line of its own follows it); on a terminal, pass 2's heading
// printed over it leaves nothing of it standing.
TEST(StatusWidth, ATerminalKeepsNothingOfPass1sLastStatusLine) {
  e2e::Sandbox sb;
  const std::string program = sb.program();
  std::string rel;
  for (const char* name : {"ARCHIVE", "SCANNED", "OLD", "LETTERS", "TO", "FRIENDS", "AND", "FAMILY"})
    rel += std::string("/") + name;
  sb.file("other/c" + rel + "/F.TXT", "f");
  sb.file("pc/c" + rel + "/F.TXT", "f");
  Outcome other = e2e::run_pipe(e2e::drive_c(program, sb.path("other/c"), {"C:"}), "y");
  ASSERT_EQ(other.exit_code, 0) << other.output;

  Outcome o = e2e::run_pty(e2e::drive_c(program, sb.path("pc/c"), {"C:"}), {{kPrompt, "y"}});
  ASSERT_EQ(o.exit_code, 0) << o.output;
  ASSERT_NE(o.output.find("Comparing file lists...\n"), std::string::npos) << o.output;
  EXPECT_EQ(o.output.find("Not found"), std::string::npos) << o.output;
  const std::vector<std::string> lines = screen(o.output, 80);
  const std::string heading = "Pass 2 out of 2: Building this PC's file list...";
  EXPECT_NE(std::find(lines.begin(), lines.end(), heading), lines.end()) << testing::PrintToString(lines);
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
    expected_.push_back({DIRECTORY_RECORD, "C:\\"});
    char name[32];
    for (int d = 0; d < kFolders; ++d) {
      std::snprintf(name, sizeof name, "D%04d", d);
      sb_.file("pc/c/" + std::string(name) + "/F.TXT");  // a file that *.XYZ leaves out
      expected_.push_back({DIRECTORY_RECORD, "C:\\" + std::string(name) + "\\"});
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
