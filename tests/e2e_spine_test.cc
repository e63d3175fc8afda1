// The program's frame seen from its user's terminal: banner and usage text,
// the switches, the listing of the selection and its confirmation, skipped
// passes, ESC and other keys typed ahead, and the terminal put back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/clean_run.h"
#include "tests/support/pty.h"
#include "tests/support/texts.h"

namespace {

using e2e::Launch;
using e2e::Outcome;
using e2e::Session;

const std::string kUsage = kUsageText;

const std::string kStarted = "\n\n--Press ESC at any time to abort--\n";
const std::string kEscape = "\nESC key pressed --> Cancelled.\n";

// One PC with a small drive C: and its own copy of the program file.
class Spine : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    sb_.file("pc/c/README.TXT", "read me");
    sb_.file("pc/c/WORK/PLAN.TXT", "plan");
    program_ = sb_.program();
    original_ = e2e::read_file(program_);
  }

  Launch launch(std::vector<std::string> args) const {
    return Launch{program_, std::move(args), {{'C', sb_.path("pc/c")}}, "", {}};
  }

  // The listing's line of the folder behind drive C:, which every
  // selection here reaches.
  std::string drive_c_line() const { return "\nDrive C: is " + sb_.path("pc/c"); }

  // The program file is exactly as built and no temporary copy is left.
  void expect_program_untouched() const {
    EXPECT_EQ(e2e::read_file(program_), original_) << "the program file was rewritten";
    EXPECT_FALSE(e2e::exists(program_ + ".TMP"));
  }

  e2e::Sandbox sb_;
  std::string program_;
  std::string original_;
};

// The banner is a newline, one line naming the program and a newline; the
// text after it is returned.
std::string after_banner(const std::string& out) {
  EXPECT_FALSE(out.empty());
  EXPECT_EQ(out.substr(0, 1), "\n") << out;
  size_t end = out.find('\n', 1);
  EXPECT_NE(end, std::string::npos) << out;
  EXPECT_GT(end, 1u) << "empty banner line";
  return end == std::string::npos ? "" : out.substr(end + 1);
}

// ----- usage text

TEST_F(Spine, NoArgumentsShowsBannerAndUsageAndEndsWithOne) {
  Outcome o = e2e::run_pty(launch({}));
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_EQ(after_banner(o.output), kUsage);
  EXPECT_TRUE(o.terminal_restored);
  expect_program_untouched();
}

// Each of these command lines ends at the usage text, before any prompt.
TEST_F(Spine, UsageSwitchesAndUnknownSwitchesEndWithOne) {
  const std::vector<std::vector<std::string>> rows = {
      {"/?"}, {"/help"}, {"/HELP"}, {"/Help"}, {"/bogus"}, {"/"}, {"*.bak", "/x", "A:", "/q"}, {"/n1", "/n3"},
      {"--help"}, {"-h"}, {"*.TXT", "--verbose"},
  };
  for (const auto& args : rows) {
    SCOPED_TRACE(args.back());
    Outcome o = e2e::run_pty(launch(args));
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(after_banner(o.output), kUsage);
    EXPECT_TRUE(o.terminal_restored);
  }
  expect_program_untouched();
}

TEST_F(Spine, VersionSwitchShowsBannerAndVersionLineAndEndsWithZero) {
  Outcome o = e2e::run_pty(launch({"--version"}));
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(after_banner(o.output), "TWINLST 1.1\n");
  EXPECT_TRUE(o.terminal_restored);
  expect_program_untouched();
}

// ----- listing and confirmation

struct ListingRow {
  std::vector<std::string> args;
  std::string listing;  // from "Files included:" up to the line of drive C:'s folder
};

TEST_F(Spine, ListsTheSelectionAndARefusalEndsWithOne) {
  const std::vector<ListingRow> rows = {
      {{"*.bak", "/x", "A:"}, "\nFiles included:\n\t?:*\\*.BAK\nFiles EXcluded:\n\tA:*\\*.*"},
      {{"/x", "A:"}, "\nFiles included:\n\t?:*\\*.*\nFiles EXcluded:\n\tA:*\\*.*"},
      {{"README", "/X"}, "\nFiles included:\n\t?:*\\README.*\nFiles EXcluded:\n\t(none)"},
      {{"C:/DOS/", "\\temp\\*.tmp", "/sum"},
       "\nFiles included:\n\tC:\\DOS\\*.*\t?:\\TEMP\\*.TMP\nFiles EXcluded:\n\t(none)"},
  };
  for (const ListingRow& row : rows) {
    SCOPED_TRACE(row.listing);
    Outcome o = e2e::run_pty(launch(row.args), {{kPrompt, "n"}});
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(after_banner(o.output), row.listing + drive_c_line() + kPrompt + "n\nCancelled by user.\n");
    EXPECT_TRUE(o.terminal_restored);
  }
  expect_program_untouched();
}

// Every key but y and Y refuses, ESC and Enter included.
TEST_F(Spine, EveryKeyButYRefusesTheConfirmation) {
  for (const std::string key : {"N", "\x1b", "\r", " ", "q"}) {
    SCOPED_TRACE(static_cast<int>(key[0]));
    Outcome o = e2e::run_pty(launch({"*.TXT"}), {{kPrompt, key}});
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_NE(o.output.find("\nCancelled by user.\n"), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find("Pass 1"), std::string::npos);
    EXPECT_TRUE(o.terminal_restored);
  }
  expect_program_untouched();
}

TEST_F(Spine, BothPassesSkippedLeaveTheProgramFileAlone) {
  Outcome o = e2e::run_pty(launch({"/n1", "/N2"}), {{kPrompt, "Y"}});
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(after_banner(o.output), "\nFiles included:\n\t?:*\\*.*\nFiles EXcluded:\n\t(none)" + drive_c_line() +
                                        kPrompt + "Y" +
                                        kStarted +
                                        "Pass 1 out of 2: (skipped due to user request)\n"
                                        "Pass 2 out of 2: (skipped due to user request)\n");
  EXPECT_TRUE(o.terminal_restored);
  expect_program_untouched();
}

// ----- drives named

// A drive the selection names by its letter must be there: saved without
// it, the list would make the other PC offer all of that drive's files as
// deleted here.  A drive named by a wildcard is walked when it is there;
// one excluded again, or a run that walks nothing, needs none.
TEST_F(Spine, ADriveNamedThatCannotBeReadEndsTheRunBeforePass1) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    bool d_mapped_to_missing_folder;
    int exit_code;
  };
  const Case cases[] = {
      {"unmapped_letter", {"D:"}, false, 2},
      {"named_in_a_later_entry", {"C:\\WORK\\", "d:\\*.TXT"}, false, 2},
      {"mapped_to_a_missing_folder", {"D:"}, true, 2},
      {"wildcard_drive", {"*.TXT"}, false, 0},
      {"excluded_again", {"C:", "D:", "/x", "D:"}, false, 0},
      {"no_pass_walks", {"/n1", "/n2", "D:"}, false, 0},
  };
  const std::string message = "\nDrive D: cannot be read (no disk in it?). Cancelled.\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    program_ = sb_.program(std::string("stick-") + c.label + "/twinlst");
    original_ = e2e::read_file(program_);
    Launch l = launch(c.args);
    if (c.d_mapped_to_missing_folder) l.drives.push_back({'D', sb_.path("pc/gone")});
    Outcome o = e2e::run_pipe(l, "y");
    EXPECT_EQ(o.exit_code, c.exit_code) << o.output;
    if (c.exit_code == 2) {
      ASSERT_GE(o.output.size(), message.size()) << o.output;
      EXPECT_EQ(o.output.substr(o.output.size() - message.size()), message) << o.output;
      EXPECT_EQ(o.output.find("Pass 1"), std::string::npos) << o.output;
      expect_program_untouched();
    } else {
      EXPECT_EQ(o.output.find("cannot be read"), std::string::npos) << o.output;
    }
  }
}

// ----- keys typed ahead

TEST_F(Spine, EscTypedAheadOfTheWalkCancelsBeforeTheSave) {
  Outcome o = e2e::run_pty(launch({"/n1"}), {{kPrompt, "y\x1b"}});
  EXPECT_EQ(o.exit_code, 1);
  size_t heading = o.output.find("Pass 2 out of 2: Building this PC's file list...\n");
  ASSERT_NE(heading, std::string::npos) << o.output;
  EXPECT_NE(o.output.find(kEscape, heading), std::string::npos) << o.output;
  EXPECT_EQ(o.output.find("File list being saved"), std::string::npos) << o.output;
  EXPECT_TRUE(o.terminal_restored);
  expect_program_untouched();
}

TEST_F(Spine, EscTypedBeforeTheProgramStartsCancelsAtOnce) {
  Outcome o = e2e::run_pty(launch({"*.TXT"}), {}, "\x1b");
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_NE(o.output.find(kEscape), std::string::npos) << o.output;
  EXPECT_EQ(o.output.find("Okay to begin"), std::string::npos) << o.output;
  EXPECT_TRUE(o.terminal_restored);
  expect_program_untouched();
}

TEST_F(Spine, AnotherKeyTypedAheadIsSwallowedAndTheRunGoesOn) {
  Outcome o = e2e::run_pty(launch({"*.TXT"}), {{kPrompt, "yx"}});
  EXPECT_EQ(o.exit_code, 0) << o.output;
  EXPECT_NE(o.output.find("Pass 1 out of 2: (skipped due to empty file list)\n"
                          "Pass 2 out of 2: Building this PC's file list...\n"),
            std::string::npos)
      << o.output;
  EXPECT_NE(o.output.find("File list being saved, please wait...done.\n"), std::string::npos) << o.output;
  EXPECT_TRUE(o.terminal_restored);
  EXPECT_EQ(e2e::saved_texts(e2e::read_file(program_)),
            (std::vector<std::string>{"dC:\\", "fREADME.TXT", "dC:\\WORK\\", "fPLAN.TXT"}));
}

// ----- bad command lines

// No crash and no run: each ends with 1 at a refusal (or at the prompt,
// answered no), the program file untouched.
TEST_F(Spine, BadCommandLinesEndCleanly) {
  std::vector<std::string> many_names(66, "*.A");
  const std::vector<std::vector<std::string>> rows = {
      {""},
      {std::string(64, 'A')},
      {"C:\\" + std::string(62, 'D') + "\\X.TXT"},
      {"\xe9t\xe9.txt", "\xff\xfe"},
      {"*?*?", "??", "*", "/x", "?*"},
      many_names,
  };
  for (const auto& args : rows) {
    SCOPED_TRACE(args.front().substr(0, 20) + " x" + std::to_string(args.size()));
    Session s(launch(args), Session::kPty);
    if (s.wait_for("Okay to begin ?")) s.send("n");
    Outcome o = s.finish();
    EXPECT_EQ(o.signal, 0) << o.output;
    EXPECT_EQ(o.exit_code, 1) << o.output;
    EXPECT_FALSE(o.timed_out);
    EXPECT_TRUE(o.terminal_restored);
  }
  expect_program_untouched();
}

}  // namespace
