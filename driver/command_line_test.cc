// The command line: names to patterns, the switches, the listing, the
// limits of a slot and of a list, and the confirmation.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "namelist/namelist.h"
#include "platform/services.h"
#include "platform/posix/host.h"
#include "run/state.h"
#include "tests/support/clean_run.h"
#include "tests/support/list_bytes.h"
#include "tests/support/seam.h"
#include "tests/support/texts.h"

namespace {

// ----- helpers

// Reads `args` as the command line (the program name is put in front) and
// asks for the confirmation, the run's two steps.  The exit code when they
// ended the program, else -1; *confirmed gets the confirmation's result.
int parse(const std::vector<std::string>& args, int* confirmed = nullptr) {
  std::vector<std::string> words = {"TWINLST.EXE"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return exit_code_of([&] {
    read_command_line(static_cast<int>(words.size()), argv.data());
    const int result = confirm_command_line();
    if (confirmed) *confirmed = result;
  });
}

// Slot `slot` of a list as directory pattern + file pattern.
std::string entry(const PatternList& list, int slot) { return std::string(list.dirs[slot]) + "|" + list.files[slot]; }

std::string included(int slot) { return entry(state.selection.include, slot); }
std::string excluded(int slot) { return entry(state.selection.exclude, slot); }

const char PROMPT[] = "\nOkay to begin ? (y=yes, else no): ";

class CommandLine : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    seam.piped();  // answers go to the prompt, as through a pipe
  }
  Seam seam;
};

// ----- names to patterns

struct PatternCase {
  const char* name;   // as typed
  const char* dirs;   // directory pattern
  const char* files;  // file pattern
};

const PatternCase PATTERNS[] = {
    {"*.bak", "?:*\\", "*.BAK"},
    {"A:", "A:*\\", "*.*"},
    {"*", "?:*\\", "*.*"},
    {"C:\\DOS\\", "C:\\DOS\\", "*.*"},
    {"C:\\DOS", "C:\\", "DOS.*"},
    {"\\TEMP\\*.TMP", "?:\\TEMP\\", "*.TMP"},
    {"README", "?:*\\", "README.*"},
    {"C:*.*", "C:*\\", "*.*"},
    {"FOO.", "?:*\\", "FOO."},
    // a forward slash is read as a backslash
    {"C:/DOS/", "C:\\DOS\\", "*.*"},
    {"c:/dos/util/*.exe", "C:\\DOS\\UTIL\\", "*.EXE"},
    {"/TEMP/", "?:\\TEMP\\", "*.*"},
    // the last dot after the directory splits base and extension
    {"A.B.C", "?:*\\", "A.B.C"},
    {"D.X\\NAME", "?:D.X\\", "NAME.*"},
    {".PROFILE", "?:*\\", "*.PROFILE"},
    // wildcards alone, and bytes above 127 kept as they are
    {"?", "?:*\\", "?.*"},
    {"*?*", "?:*\\", "*?*.*"},
    {"?:", "?:*\\", "*.*"},
    {"\xe9t\xc9.txt", "?:*\\", "\xe9T\xc9.TXT"},
};

TEST(BuildFullPattern, NamesGiveTheirDirectoryAndFilePatterns) {
  for (const PatternCase& c : PATTERNS) {
    char out[SLOT_SIZE];
    int length = build_full_pattern(c.name, out, sizeof out);
    std::string expected = std::string(c.dirs) + c.files;
    EXPECT_EQ(std::string(out), expected) << c.name;
    EXPECT_EQ(length, static_cast<int>(expected.size())) << c.name;
  }
}

TEST(BuildFullPattern, RefusesWhatDoesNotFitAndNeverWritesPastTheBuffer) {
  // "README" gives "?:*\README.*", 12 characters.
  char out[16];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(build_full_pattern("README", out, 13), 12);
  EXPECT_STREQ(out, "?:*\\README.*");
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(build_full_pattern("README", out, 12), -1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[12], '#');
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(build_full_pattern("README", out, 0), -1);
  EXPECT_EQ(out[0], '#');
}

TEST_F(CommandLine, NamesAreStoredSplitAtTheLastBackslash) {
  seam.type("y");
  ASSERT_EQ(parse({"c:\\dos", "x/y/z.txt"}), -1);
  EXPECT_EQ(included(0), "C:\\|DOS.*");
  EXPECT_EQ(included(1), "?:X\\Y\\|Z.TXT");
  EXPECT_EQ(state.selection.include.dirs[2][0], 0);
}

// ----- switches

struct SwitchCase {
  std::vector<std::string> args;  // the command line
  int exit_code;                  // -1: parsed and confirmed
  int skip_pass1;                 // expected flags when it returned
  int skip_pass2;
};

const SwitchCase SWITCH_CASES[] = {
    {{"/?"}, 1, 0, 0},
    {{"/help"}, 1, 0, 0},
    {{"/HELP"}, 1, 0, 0},
    {{"/hElP"}, 1, 0, 0},
    {{"/n1"}, -1, 1, 0},
    {{"/N1"}, -1, 1, 0},
    {{"/n1", "/n1"}, -1, 1, 0},
    {{"/n2"}, -1, 0, 1},
    {{"/N2", "/n1"}, -1, 1, 1},
    {{"/sum"}, -1, 0, 0},
    {{"/SUM"}, -1, 0, 0},
    {{"/x"}, -1, 0, 0},
    {{"/X"}, -1, 0, 0},
    // anything else beginning with '/' is an unknown switch
    {{"/"}, 1, 0, 0},
    {{"/q"}, 1, 0, 0},
    {{"/xx"}, 1, 0, 0},
    {{"/n3"}, 1, 0, 0},
    {{"/TEMP/*.TMP"}, 1, 0, 0},
    {{"/n1", "*.bak", "/bad"}, 1, 1, 0},
    // the help switches of other systems, and anything else beginning with "--"
    {{"--help"}, 1, 0, 0},
    {{"-h"}, 1, 0, 0},
    {{"-H"}, 1, 0, 0},
    {{"*.bak", "--HELP"}, 1, 0, 0},
    {{"--"}, 1, 0, 0},
    {{"--verbose"}, 1, 0, 0},
};

TEST_F(CommandLine, SwitchesInAnyCase) {
  for (const SwitchCase& c : SWITCH_CASES) {
    std::memset(&state, 0, sizeof state);
    seam.take_output();
    if (c.exit_code == -1) seam.type("y");
    std::string shown = c.args[0];
    EXPECT_EQ(parse(c.args), c.exit_code) << shown;
    if (c.exit_code == 1) {
      EXPECT_NE(seam.output().find("Syntax: TWINLST"), std::string::npos) << shown;
      EXPECT_EQ(seam.output().find("Files included"), std::string::npos) << shown;
      continue;
    }
    EXPECT_EQ(state.skip_pass1, c.skip_pass1) << shown;
    EXPECT_EQ(state.skip_pass2, c.skip_pass2) << shown;
    EXPECT_EQ(included(0), "?:*\\|*.*") << shown;
    EXPECT_EQ(state.selection.exclude.dirs[0][0], 0) << shown;
  }
}

TEST_F(CommandLine, UsageTextByteForByte) {
  ASSERT_EQ(parse({"/?"}), 1);
  EXPECT_EQ(seam.output(), kUsageText);
}

TEST_F(CommandLine, VersionLineEndsTheRunWithZeroBeforeTheListing) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"*.bak", "/x", "A:", "--VERSION"}}) {
    seam.take_output();
    EXPECT_EQ(parse(args), 0) << args.back();
    EXPECT_EQ(seam.output(), "TWINLST 1.1\n") << args.back();
  }
}

// ----- the listing

TEST_F(CommandLine, ListsIncludedAndExcludedEntries) {
  seam.type("y");
  int confirmed = 0;
  ASSERT_EQ(parse({"*.bak", "/x", "A:"}, &confirmed), -1);
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(seam.output(), std::string("\nFiles included:\n\t?:*\\*.BAK"
                                       "\nFiles EXcluded:\n\tA:*\\*.*") +
                               PROMPT + "y\n\n--Press ESC at any time to abort--\n");
}

// The other PC's selection, carried behind its stored list, is listed after
// this run's when it holds other entries; the order of the entries does
// not count.
TEST_F(CommandLine, OtherPcsSelectionIsListedWhenItDiffers) {
  struct Case {
    std::vector<std::string> other;  // the other PC's command line
    std::vector<std::string> here;   // this run's
    std::string listed;              // what follows this run's listing, before the prompt
  };
  const Case cases[] = {
      {{"*.bak"}, {"*.BAK"}, ""},
      {{"A.*", "B.*", "/x", "C:", "D:"}, {"B.*", "A.*", "/x", "D:", "C:"}, ""},
      {{"*.bak"}, {"C:"}, "\nOther PC's files included:\n\t?:*\\*.BAK\nOther PC's files EXcluded:\n\t(none)"},
      {{"*.bak", "/x", "A:"}, {"*.bak"},
       "\nOther PC's files included:\n\t?:*\\*.BAK\nOther PC's files EXcluded:\n\tA:*\\*.*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    // The other PC's run: its lists, stored behind an empty list.
    std::memset(&state, 0, sizeof state);
    ASSERT_EQ(parse(c.other), -1);
    state.list_length = LIST_MARKER_LENGTH;
    store_selection();
    seam.take_output();
    ASSERT_EQ(parse(c.here), -1);
    const std::string& out = seam.output();
    EXPECT_NE(out.find("\nFiles EXcluded:\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Other PC's") == std::string::npos, c.listed.empty()) << out;
    EXPECT_NE(out.find(c.listed + PROMPT), std::string::npos) << out;
  }
  fill_list(0, LIST_AREA_SIZE, 0);
  put_list_bytes(0, "*NAMES*", 7);
}

TEST_F(CommandLine, DefaultIncludeEntryWhenOnlyExclusionsAreGiven) {
  seam.type("y");
  ASSERT_EQ(parse({"/x", "A:"}), -1);
  EXPECT_EQ(included(0), "?:*\\|*.*");
  EXPECT_EQ(excluded(0), "A:*\\|*.*");
  EXPECT_EQ(seam.output().substr(0, seam.output().find(PROMPT)),
            "\nFiles included:\n\t?:*\\*.*\nFiles EXcluded:\n\tA:*\\*.*");
}

TEST_F(CommandLine, EntriesFollowOnOneLineAndAnEmptyExcludeListShowsNone) {
  seam.type("y");
  ASSERT_EQ(parse({"*.bak", "*.bak", "/x"}), -1);
  EXPECT_EQ(seam.output().substr(0, seam.output().find(PROMPT)),
            "\nFiles included:\n\t?:*\\*.BAK\t?:*\\*.BAK\nFiles EXcluded:\n\t(none)");
}

// Standard error while a test catches it, the rest going where it went.
std::string caught_errors;
ssize_t (*write_below)(int, const void*, size_t) = nullptr;
ssize_t catch_errors(int fd, const void* buf, size_t count) {
  if (fd != STDERR_FILENO) return write_below(fd, buf, count);
  caught_errors.append(static_cast<const char*>(buf), count);
  return static_cast<ssize_t>(count);
}

// Before the prompt, a line for each drive the selection can reach names
// the host folder behind it (a path from the working folder made full),
// and says when C: is the home folder; a TWINLST_ variable that is none of
// the program's, a letter in the wrong case included, is named on
// standard error at start, and C: stays the home folder.
TEST_F(CommandLine, ListsTheFolderBehindEachDriveTheSelectionReaches) {
  const std::string c = home() + "/c", d = home() + "/d";
  std::filesystem::create_directories(c);
  std::filesystem::create_directories(d);
  const std::string ignored =
      " is ignored: the variables are TWINLST_DRIVE_A to TWINLST_DRIVE_Z and TWINLST_LIST_FILE\n";
  const std::string at_home = "\nDrive C: is " + home() + " (the home folder: no TWINLST_DRIVE_C set)";
  struct Row {
    std::vector<std::pair<std::string, std::string>> variables;  // set before the start
    std::vector<std::string> args;
    std::string drives;  // what stands between the listing and the prompt
    std::string errors;  // standard error of the start and the listing
  };
  const Row rows[] = {
      {{}, {"*.bak"}, at_home, ""},
      {{{"TWINLST_DRIVE_c", c}}, {"*.bak"}, at_home, "twinlst: TWINLST_DRIVE_c" + ignored},
      {{{"twinlst_list_file", c}}, {"*.bak"}, at_home, "twinlst: twinlst_list_file" + ignored},
      {{{"TWINLST_DRIVE_CC", c}}, {"*.bak"}, at_home, "twinlst: TWINLST_DRIVE_CC" + ignored},
      {{{"TWINLST_DRIVE_C", c}, {"TWINLST_DRIVE_D", "d"}}, {"*.bak"}, "\nDrive C: is " + c + "\nDrive D: is " + d, ""},
      {{{"TWINLST_DRIVE_C", c}, {"TWINLST_DRIVE_D", d}}, {"D:\\*.TXT"}, "\nDrive D: is " + d, ""},
      {{{"TWINLST_DRIVE_C", c}, {"TWINLST_DRIVE_D", d}}, {"/x", "C:"}, "\nDrive D: is " + d, ""},
      {{{"TWINLST_DRIVE_C", c}, {"TWINLST_DRIVE_D", d}}, {"E:"}, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.drives);
    for (const auto& [name, value] : row.variables) setenv(name.c_str(), value.c_str(), 1);
    ASSERT_EQ(chdir(home().c_str()), 0);
    caught_errors.clear();
    write_below = host.write;
    host.write = catch_errors;
    dos_init();
    seam.take_output();
    seam.type("n");
    parse(row.args);
    host.write = write_below;
    const std::string& out = seam.output();
    const std::string heading = "\nFiles EXcluded:\n";
    const size_t listed = out.find(heading);
    ASSERT_NE(listed, std::string::npos) << out;
    const size_t drives = out.find('\n', listed + heading.size());  // behind the exclude entries' line
    EXPECT_EQ(out.substr(drives, out.find(PROMPT) - drives), row.drives) << out;
    EXPECT_EQ(caught_errors, row.errors);
    for (const auto& [name, value] : row.variables) unsetenv(name.c_str());
  }
}

// When the program file cannot be looked at at start, pass 1 offers no
// file at all (it could not tell the program file from the others): the
// user hears so before the confirmation, when pass 1 is to run.
std::string program_path_text;  // the program file's path, whose lookup fails
int (*real_fstatat)(int, const char*, struct stat*, int) = nullptr;
int failing_fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  if (dirfd == AT_FDCWD && program_path_text == path) return errno = EIO, -1;
  return real_fstatat(dirfd, path, st, flags);
}

TEST_F(CommandLine, ProgramFileThatCannotBeLookedAtIsToldBeforeTheConfirmation) {
  put_list_bytes(LIST_MARKER_LENGTH, "dC:\\", 4);  // a stored list: pass 1 runs
  program_path_text = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string notice = "\nThe program file " + program_path_text +
                             " cannot be looked at: pass 1 will offer no file for deletion.\n" + PROMPT;
  const struct {
    bool looked_at;
    std::vector<std::string> args;
    bool told;
  } rows[] = {{true, {"*.*"}, false}, {false, {"*.*"}, true}, {false, {"/n1", "*.*"}, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.looked_at) + " " + row.args[0]);
    real_fstatat = host.fstatat;
    if (!row.looked_at) host.fstatat = failing_fstatat;
    dos_init();
    host.fstatat = real_fstatat;
    seam.type("n");
    parse(row.args);
    EXPECT_EQ(seam.take_output().find(notice) != std::string::npos, row.told);
  }
  fill_list(0, LIST_AREA_SIZE, 0);
  put_list_bytes(0, "*NAMES*", 7);
}

TEST_F(CommandLine, StampIsZeroWhenTheProgramFileIsNotFound) {
  state.stamp_date = 0x1234;
  state.stamp_time = 0x5678;
  seam.type("y");
  ASSERT_EQ(parse({"*.bak"}), -1);
  EXPECT_EQ(state.stamp_date, 0);
  EXPECT_EQ(state.stamp_time, 0);
}

// ----- limits of a slot and of a list

// An argument is taken whole: one of 63 characters that is its own full
// pattern fits; a longer one is refused as it was typed, never cut to a
// pattern of another meaning (*.TXT cut to *.TX), its last backslash
// included.
TEST_F(CommandLine, ArgumentsAreTakenWholeAndTooLongOnesRefused) {
  // "?:\" + 56 letters + "\*.*" is 63 characters, its own full pattern.
  const std::string dirs = "?:\\" + std::string(56, 'D') + "\\";
  const std::string name63 = dirs + "*.*";
  ASSERT_EQ(name63.size(), 63u);
  struct Row {
    std::string arg;
    std::string included;  // the entry taken, "" when the name is refused
  };
  const Row rows[] = {
      {name63, dirs + "|*.*"},
      {name63 + "X", ""},
      {name63 + "LONGER\\TAIL.TXT", ""},
      {"?:\\" + std::string(55, 'D') + "\\*.TXT", ""},      // 64: cut, it would be *.TX
      {"C:\\" + std::string(60, 'D') + "\\", ""},           // 64, ending in its backslash
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arg);
    std::memset(&state, 0, sizeof state);
    seam.take_output();
    seam.type("y");
    if (!row.included.empty()) {
      ASSERT_EQ(parse({row.arg}), -1);
      EXPECT_EQ(included(0), row.included);
    } else {
      EXPECT_EQ(parse({row.arg}), 1);
      EXPECT_EQ(seam.output(), "\nName too long for a pattern of 63 characters: " + row.arg + "\n");
      EXPECT_EQ(state.selection.include.dirs[0][0], 0) << "taken all the same";
      while (seam.keys_left() > 0) dos_read_key();
    }
  }
}

TEST_F(CommandLine, NameWhosePatternExceeds63CharactersIsRefused) {
  // A base name alone gains "?:*\" and ".*": 57 letters fit, 58 do not.
  seam.type("y");
  ASSERT_EQ(parse({std::string(57, 'N')}), -1);
  EXPECT_EQ(included(0), "?:*\\|" + std::string(57, 'N') + ".*");

  std::memset(&state, 0, sizeof state);
  seam.take_output();
  std::string name58 = std::string(58, 'n');
  EXPECT_EQ(parse({"*.bak", "/x", name58}), 1);
  EXPECT_EQ(seam.output(), "\nName too long for a pattern of 63 characters: " + name58 + "\n");
}

TEST_F(CommandLine, SixtyFiveNamesFitAListAndASixtySixthIsRefused) {
  std::vector<std::string> names;
  for (int i = 0; i < LIST_SLOTS; i++) {
    names.push_back(std::string(1, 'N').append(std::to_string(i)));
  }
  seam.type("y");
  std::vector<std::string> args = names;
  args.push_back("/x");
  args.insert(args.end(), names.begin(), names.end());
  ASSERT_EQ(parse(args), -1);
  EXPECT_EQ(included(64), "?:*\\|N64.*");
  EXPECT_EQ(excluded(64), "?:*\\|N64.*");

  for (bool exclude : {false, true}) {
    std::memset(&state, 0, sizeof state);
    seam.take_output();
    args = names;
    if (exclude) args.insert(args.begin(), "/x");
    args.push_back("extra");
    EXPECT_EQ(parse(args), 1);
    EXPECT_EQ(seam.output(), "\nToo many names for one list of 65: extra\n");
  }
}

TEST_F(CommandLine, EmptyArgumentIsRefused) {
  EXPECT_EQ(parse({"*.bak", ""}), 1);
  EXPECT_EQ(seam.output(), "\nEmpty name on the command line.\n");
}

// cmd keeps the closing quote of "D:\W\My Stuff\", as the backslash before
// it asks, and the program gets D:\W\My Stuff": a name holding a quote, in
// either list, is refused with the two ways to type it, which both give
// the folder and every file in it.
TEST_F(CommandLine, NameHoldingAQuoteIsRefusedWithTheWaysToTypeIt) {
  const std::string hint =
      "A backslash right before a closing quote makes the quote part of the name:\n"
      "type \"D:\\W\\My Stuff\\\\\", or leave out the last backslash and add \\*.*,\n"
      "as in \"D:\\W\\My Stuff\\*.*\".\n";
  const std::vector<std::string> refused[] = {
      {"D:\\W\\My Stuff\""}, {"*.bak", "/x", "\"C:\\TEMP\\\""}, {"A\"B.TXT"}};
  for (const std::vector<std::string>& args : refused) {
    std::memset(&state, 0, sizeof state);
    seam.take_output();
    EXPECT_EQ(parse(args), 1) << args.back();
    EXPECT_EQ(seam.output(), "\nName holds a quote: " + args.back() + "\n" + hint);
  }
  for (const char* typed : {"D:\\W\\My Stuff\\", "D:\\W\\My Stuff\\*.*"}) {
    std::memset(&state, 0, sizeof state);
    seam.type("y");
    ASSERT_EQ(parse({typed}), -1) << typed;
    EXPECT_EQ(included(0), "D:\\W\\MY STUFF\\|*.*") << typed;
  }
}

// ----- confirmation

struct AnswerCase {
  const char* keys;   // what is typed at the prompt ("" is the end of input)
  int confirmed;      // confirm_command_line's result
  const char* shown;  // what follows the prompt
};

const AnswerCase ANSWERS[] = {
    {"y", 1, "y\n\n--Press ESC at any time to abort--\n"},
    {"Y", 1, "Y\n\n--Press ESC at any time to abort--\n"},
    {"n", 0, "n\nCancelled by user.\n"},
    {"\n", 0, "\nCancelled by user.\n"},  // a line end only separates answers sent ahead
    {"\r\ny", 1, "y\n\n--Press ESC at any time to abort--\n"},
    {"\x1b", 0, "\nCancelled by user.\n"},
    {"", 0, "\nCancelled by user.\n"},
};

TEST_F(CommandLine, OnlyYOrUpperCaseYConfirms) {
  for (const AnswerCase& c : ANSWERS) {
    std::memset(&state, 0, sizeof state);
    seam.take_output();
    seam.type(c.keys);
    int confirmed = -1;
    ASSERT_EQ(parse({"*.bak"}, &confirmed), -1) << c.keys;
    EXPECT_EQ(confirmed, c.confirmed) << c.keys;
    const std::string& out = seam.output();
    EXPECT_EQ(out.substr(out.find(PROMPT) + std::strlen(PROMPT)), c.shown) << c.keys;
  }
}

TEST_F(CommandLine, EscTypedAheadOnATerminalCancelsBeforeTheListing) {
  seam.piped(false);  // keys count as waiting
  seam.type("\x1by");
  EXPECT_EQ(parse({"*.bak"}), 1);
  EXPECT_EQ(seam.output(), "\nESC key pressed --> Cancelled.\n");
}

TEST_F(CommandLine, OtherKeyTypedAheadOnATerminalIsDropped) {
  seam.piped(false);
  seam.type("qy");
  int confirmed = 0;
  ASSERT_EQ(parse({"*.bak"}, &confirmed), -1);
  EXPECT_EQ(confirmed, 1);
}

}  // namespace
