// compare_record, offer_delete and describe_attributes on real files: drive
// C: is a temporary folder, the stored list is set in the list area, and
// keys are fed through the seam.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "namelist/namelist.h"
#include "platform/services.h"
#include "platform/posix/host.h"
#include "run/state.h"
#include "tests/support/clean_run.h"
#include "tests/support/list_bytes.h"
#include "tests/support/seam.h"
#include "tests/support/temp_dir.h"
#include "tests/support/texts.h"
#include "walk/walk.h"

namespace {

namespace fs = std::filesystem;

const std::string kNormal = "\n\t\tNormal (neither changed, nor hidden, etc.)";

// The stored list: the marker, then `records`, then zeros.
void set_stored(const std::string& records) {
  fill_list(0, LIST_AREA_SIZE, 0);
  put_list_bytes(0, "*NAMES", LIST_MARKER_LENGTH);
  put_list_bytes(LIST_MARKER_LENGTH, records.data(), std::min(records.size(), size_t(LIST_AREA_SIZE - LIST_MARKER_LENGTH)));
}

int refuse_unlink(int, const char*, int) { return errno = EACCES, -1; }
// A file system without extended attributes, or a file the user may not change.
int refuse_setxattr(int, const char*, const void*, size_t, int) { return errno = ENOTSUP, -1; }

// ----- fixture: drive C: over an empty temporary folder, current at its root

class Compare : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    dir_ = make_temp_dir("twinlst-compare");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(setenv("TWINLST_DRIVE_C", dir_.c_str(), 1), 0);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    ASSERT_EQ(dos_init(), 0);
    ASSERT_EQ(dos_select_drive(3), 0);
    ASSERT_EQ(dos_change_directory("\\"), 0);
    state.directory_found = 0;
    state.stamp_date = 0xFFFF;  // nothing is younger unless a test says so
    state.stamp_time = 0xFFFF;
    seam_.piped();  // keys go to the prompts, never to the ESC poll
  }
  void TearDown() override {
    // No index, no stored list, and no carried lists, for whatever runs next.
    end_comparison();
    set_stored("");
    dos_list_put(LIST_MARKER_LENGTH, '*');
    state.carried_selection = 0;
    state.save_length = 0;
    forget_other_system();
    forget_other_bases();
    state.code_page = 0;
    fs::current_path(old_cwd_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    CleanRun::TearDown();
  }

  // A file of the drive's root with the DOS attributes `attrib`.
  void make_file(const std::string& name, uint8_t attrib = 0) {
    std::ofstream(dir_ + "/" + name) << "data of " << name;
    ASSERT_EQ(dos_set_attributes(name.c_str(), attrib), 0) << name;
  }
  uint8_t attributes(const std::string& name) {
    uint8_t attrib = 0xFF;
    EXPECT_EQ(dos_get_attributes(name.c_str(), &attrib), 0) << name;
    return attrib;
  }
  bool exists(const std::string& name) { return fs::exists(fs::symlink_status(dir_ + "/" + name)); }
  bool owner_writable(const std::string& name) {
    struct stat st;
    return stat((dir_ + "/" + name).c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
  }

  Seam seam_;
  std::string dir_;
  fs::path old_cwd_;
};

// ----- which files are offered

struct PrefixCase {
  const char* label;
  std::string stored;              // records of the other PC
  std::string directory;           // this PC's directory path
  std::vector<std::string> files;  // this PC's files in it
  bool found;                      // the directory counts as found
  std::vector<std::string> offer;  // the files offered, in order
};
void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.label; }

class Offered : public Compare, public ::testing::WithParamInterface<PrefixCase> {};

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; i++) out += text;
  return out;
}

// File records F0000.TXT, F0001.TXT, ...
std::string numbered_files(int count) {
  std::string out;
  char name[16];
  for (int i = 0; i < count; i++) {
    snprintf(name, sizeof name, "fF%04d.TXT", i);
    out += name;
  }
  return out;
}

TEST_P(Offered, AsTheStoredListSays) {
  const PrefixCase& c = GetParam();
  set_stored(c.stored);
  for (const std::string& name : c.files) make_file(name, DOS_ARCHIVE);
  compare_record({DIRECTORY_RECORD, c.directory.c_str()});
  EXPECT_EQ(state.directory_found, c.found ? 1 : 0);
  std::string not_found = c.directory + " <-- Not found on other PC. Skipped.\n";
  std::string out = seam_.take_output();
  bool line = out.size() >= not_found.size() && out.compare(out.size() - not_found.size(), not_found.size(), not_found) == 0;
  EXPECT_EQ(line, !c.found) << out;
  for (const std::string& name : c.files) compare_record({FILE_RECORD, name.c_str()});
  EXPECT_EQ(offered(seam_.output()), c.offer);
  if (!c.found) {
    EXPECT_EQ(seam_.output(), "") << "files of a directory not found make no output";
  }
}

// What pass 1 makes of a directory and its files: whether it is found, the
// cursor, and the files offered.
struct Outcome {
  int found;
  unsigned block_start, block_end;
  std::vector<std::string> offers;
  bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << "found " << o.found << " block [" << o.block_start << ", " << o.block_end << ") offers";
  for (const std::string& name : o.offers) os << " " << name;
  return os;
}

// The index's block refused, every other allocation left to the heap.
HostCalls index_refused_below;
void* refuse_index(size_t) { return nullptr; }

// Through the index, and with its memory refused, the same directories and
// files are found as by the scan of the area: the cursor and the offers
// are those of the scan, in the same order.
TEST_P(Offered, TheIndexFindsWhatTheScanFinds) {
  const PrefixCase& c = GetParam();
  set_stored(c.stored);
  for (const std::string& name : c.files) make_file(name, DOS_ARCHIVE);
  auto run = [&] {
    seam_.take_output();
    compare_record({DIRECTORY_RECORD, c.directory.c_str()});
    Outcome o{state.directory_found, state.block_start, state.block_end, {}};
    for (const std::string& name : c.files) compare_record({FILE_RECORD, name.c_str()});
    o.offers = offered(seam_.take_output());
    return o;
  };
  const Outcome scan = run();
  EXPECT_EQ(scan.offers, c.offer);

  begin_comparison();
  ASSERT_NE(state.list_index, nullptr);
  EXPECT_EQ(run(), scan) << "through the index";
  end_comparison();

  index_refused_below = host;
  host.malloc = refuse_index;
  begin_comparison();
  host.malloc = index_refused_below.malloc;
  EXPECT_EQ(state.list_index, nullptr);
  EXPECT_EQ(run(), scan) << "without memory for the index";
}

// Each begin_comparison takes one block for the index and gives back the
// one it held; end_comparison gives back the last: the blocks held count.
int index_blocks = 0;
HostCalls counted_below;
void* count_malloc(size_t size) {
  index_blocks++;
  return counted_below.malloc(size);
}
void count_free(void* block) {
  if (block != nullptr) index_blocks--;
  counted_below.free(block);
}

TEST_F(Compare, TheIndexIsGivenBack) {
  set_stored("dC:\\fA.TXT");
  counted_below = host;
  host.malloc = count_malloc;
  host.free = count_free;
  index_blocks = 0;
  begin_comparison();
  begin_comparison();
  EXPECT_EQ(index_blocks, 1);
  ASSERT_NE(state.list_index, nullptr);
  end_comparison();
  EXPECT_EQ(index_blocks, 0);
  EXPECT_EQ(state.list_index, nullptr);
  host.malloc = counted_below.malloc;
  host.free = counted_below.free;
}

// The stored list as a list file larger than the area brings it: the list
// memory grown to hold the marker, `records` and their zero.
void set_stored_beyond_the_area(const std::string& records) {
  const std::string list = "*NAMES" + records + '\0';
  ASSERT_EQ(dos_list_reserve(static_cast<ListPos>(list.size()), 0, 0), 0);
  for (size_t at = 0; at < list.size(); at += 60000)
    dos_list_write(static_cast<ListPos>(at), list.data() + at, static_cast<uint16_t>(std::min<size_t>(60000, list.size() - at)));
}

// Through the index of a list of 100,000 files in 5,000 folders, most of
// its records far beyond 16 bits of position, every directory and each of
// its files is found where the scan finds them, a name the list lacks is
// not, and a file of this PC that it lacks is offered.
TEST_F(Compare, TheIndexFindsEachRecordOfALargeList) {
  std::string records;
  char text[32];
  for (int d = 0; d < 5000; d++) {
    std::snprintf(text, sizeof text, "dC:\\D%04d\\", d);
    records += text;
    for (int f = 0; f < 20; f++) {
      std::snprintf(text, sizeof text, "fF%07d.TXT", d * 20 + f);
      records += text;
    }
  }
  records += "dC:\\fA.TXT";
  set_stored_beyond_the_area(records);
  begin_comparison();
  ASSERT_NE(state.list_index, nullptr);
  int missed = 0;
  for (int d = 0; d < 5000; d++) {
    std::snprintf(text, sizeof text, "C:\\D%04d\\", d);
    compare_record({DIRECTORY_RECORD, text});
    const ListPos at = static_cast<ListPos>(LIST_MARKER_LENGTH + records.find(std::string("d") + text) + 1);
    if (state.directory_found != 1 || state.block_start != at) missed++;
    for (int f = 0; f < 20; f++) {
      std::snprintf(text, sizeof text, "F%07d.TXT", d * 20 + f);
      if (!stored_on_other_pc({FILE_RECORD, text})) missed++;
    }
    if (stored_on_other_pc({FILE_RECORD, "F9999999.TXT"})) missed++;
  }
  EXPECT_EQ(missed, 0);
  EXPECT_GT(state.block_start, 65535u);
  compare_record({DIRECTORY_RECORD, "C:\\D5000\\"});
  EXPECT_EQ(state.directory_found, 0);
  make_file("A.TXT", DOS_ARCHIVE);
  make_file("NEW.TXT", DOS_ARCHIVE);
  seam_.take_output();
  compare_record({DIRECTORY_RECORD, "C:\\"});
  compare_record({FILE_RECORD, "A.TXT"});
  compare_record({FILE_RECORD, "NEW.TXT"});
  EXPECT_EQ(offered(seam_.take_output()), std::vector<std::string>{"NEW.TXT"});
}

using Names = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Rules, Offered,
    ::testing::Values(
        // only a whole stored name makes a file present
        PrefixCase{"name_beginning_a_stored_name", "dC:\\WORK\\fREADME.TXT", "C:\\WORK\\", {"READ"}, true,
                   {"READ"}},
        PrefixCase{"extension_beginning_a_stored_one", "dC:\\WORK\\fDATA.DBF", "C:\\WORK\\", {"DATA.DB"}, true,
                   {"DATA.DB"}},
        PrefixCase{"name_without_the_stored_extension", "dC:\\WORK\\fNOTES.TXT", "C:\\WORK\\", {"NOTES"}, true,
                   {"NOTES"}},
        PrefixCase{"whole_name_behind_a_longer_one", "dC:\\WORK\\fNOTES.TXTfNOTESdC:\\X\\", "C:\\WORK\\",
                   {"NOTES"}, true, {}},
        PrefixCase{"stored_name_shorter", "dC:\\WORK\\fREAD", "C:\\WORK\\", {"README.TXT"}, true, {"README.TXT"}},
        // only a whole stored path makes a directory found
        PrefixCase{"sibling_beginning_the_same", "dC:\\WORKS\\fA.TXT", "C:\\WORK\\", {"A.TXT"}, false, {}},
        PrefixCase{"other_drive", "dD:\\WORK\\fA.TXT", "C:\\WORK\\", {"A.TXT"}, false, {}},
        PrefixCase{"stored_only_as_a_deeper_path", "dC:\\fR.TXTdC:\\WORK\\X\\fKEEP.TXT", "C:\\WORK\\",
                   {"KEEP.TXT", "NEW.TXT"}, false, {}},
        PrefixCase{"own_record_before_the_deeper_one", "dC:\\WORK\\fA.TXTdC:\\WORK\\OLD\\fB.TXT", "C:\\WORK\\",
                   {"A.TXT", "B.TXT"}, true, {"B.TXT"}},
        PrefixCase{"own_record_behind_a_deeper_one", "dC:\\WORK\\OLD\\fB.TXTdC:\\WORK\\fA.TXT", "C:\\WORK\\",
                   {"A.TXT", "B.TXT"}, true, {"B.TXT"}},
        PrefixCase{"root_not_stored", "dD:\\fX.TXTdC:\\DOCS\\fLETTER.DOC", "C:\\", {"LETTER.DOC", "X.TXT"}, false,
                   {}},
        PrefixCase{"directory_at_the_stream_end", "dC:\\fA.TXTdC:\\WORK\\", "C:\\WORK\\", {"A.TXT"}, true,
                   {"A.TXT"}},
        PrefixCase{"last_directory_runs_to_the_end", "dC:\\fA.TXTfB.TXT", "C:\\", {"B.TXT", "C.TXT"}, true,
                   {"C.TXT"}},
        PrefixCase{"block_ends_at_next_directory", "dC:\\fA.TXTdC:\\SUB\\fB.TXT", "C:\\", {"A.TXT", "B.TXT"},
                   true, {"B.TXT"}},
        // areas crafted by hand
        PrefixCase{"all_f_bytes", std::string(LIST_AREA_SIZE, FILE_RECORD), "C:\\", {"A.TXT"}, false, {}},
        PrefixCase{"directory_without_colon", "dWORK\\fA.TXTdC\\WORK\\fA.TXT", "C:\\WORK\\", {"A.TXT"}, false, {}},
        PrefixCase{"path_without_its_type_byte", "C:\\WORK\\fA.TXT", "C:\\WORK\\", {"A.TXT"}, false, {}},
        PrefixCase{"no_zero_byte", "dC:\\" + std::string(LIST_AREA_SIZE, FILE_RECORD), "C:\\", {"A.TXT"}, true,
                   {"A.TXT"}},
        PrefixCase{"path_up_to_the_area_end", std::string(LIST_AREA_SIZE - LIST_MARKER_LENGTH - 4, 'X') + "dC:\\", "C:\\", {"A.TXT"},
                   true, {"A.TXT"}},
        PrefixCase{"lower_case_bytes", "dC:\\fa.txtfA.TXT", "C:\\", {"A.TXT", "B"}, true, {"B"}},
        // the first whole match of the stream counts, wherever the last block ended
        PrefixCase{"directory_stored_twice", "dC:\\fA.TXTdC:\\WORK\\dC:\\fB.TXT", "C:\\", {"A.TXT", "B.TXT"},
                   true, {"B.TXT"}},
        PrefixCase{"path_holding_a_type_byte", "dC:\\dOC\\fA.TXT", "C:\\dOC\\", {"A.TXT"}, true, {"A.TXT"}},
        PrefixCase{"more_directories_than_their_table", repeated("dC:\\Q\\", 6000) + "dC:\\fA.TXT", "C:\\",
                   {"A.TXT", "B.TXT"}, true, {"B.TXT"}},
        PrefixCase{"more_files_than_their_table", "dC:\\" + repeated("fA", 12000) + "fB.TXT", "C:\\",
                   {"A", "B.TXT", "C.TXT"}, true, {"C.TXT"}},
        PrefixCase{"one_folder_of_3000_files", "dC:\\" + numbered_files(3000) + "dC:\\X\\fNEW.TXT", "C:\\",
                   {"F0000.TXT", "F1500.TXT", "F2999.TXT", "F3000.TXT", "NEW.TXT"}, true,
                   {"F3000.TXT", "NEW.TXT"}}),
    [](const auto& info) { return std::string(info.param.label); });

// Only what the other PC's lists select is compared: a directory they
// exclude counts as not found although its record is stored, and a file
// they do not take in is never offered.
TEST_F(Compare, OnlyWhatTheOtherPcSelectedIsCompared) {
  const std::string records = "dC:\\fA.BAKdC:\\OLD\\fB.BAK";
  set_stored(records);
  state.list_length = static_cast<uint16_t>(LIST_MARKER_LENGTH + records.size());
  memset(&state.selection, 0, sizeof state.selection);
  strcpy(state.selection.include.dirs[0], "?:*\\");
  strcpy(state.selection.include.files[0], "*.BAK");
  strcpy(state.selection.exclude.dirs[0], "C:\\OLD\\");
  strcpy(state.selection.exclude.files[0], "*.*");
  store_selection();  // the other PC's save
  memset(&state.selection, 0, sizeof state.selection);
  read_carried_selection();  // this PC's start
  ASSERT_EQ(state.carried_selection, 1);

  for (const char* name : {"A.BAK", "X.BAK", "PLAN.TXT"}) make_file(name, DOS_ARCHIVE);
  compare_record({DIRECTORY_RECORD, "C:\\"});
  ASSERT_EQ(state.directory_found, 1);
  for (const char* name : {"A.BAK", "X.BAK", "PLAN.TXT"}) compare_record({FILE_RECORD, name});
  EXPECT_EQ(offered(seam_.take_output()), Names{"X.BAK"});
  // A folder the other PC left out says so; one it selected but lacks is
  // not found there.
  compare_record({DIRECTORY_RECORD, "C:\\OLD\\"});
  EXPECT_EQ(state.directory_found, 0);
  EXPECT_TRUE(seam_.take_output().ends_with("\bC:\\OLD\\ <-- Not selected on other PC. Skipped.\n"));
  compare_record({DIRECTORY_RECORD, "C:\\NEW\\"});
  EXPECT_EQ(state.directory_found, 0);
  EXPECT_TRUE(seam_.take_output().ends_with("\bC:\\NEW\\ <-- Not found on other PC. Skipped.\n"));
}

// The last bytes of an area without a zero, continued by the bytes behind
// the area (its check value), would make a match: the searches stop at the
// area's end and find none.
TEST_F(Compare, SearchesStopAtTheAreaEnd) {
  std::string tail_file = "dC:\\f" + std::string(LIST_AREA_SIZE - LIST_MARKER_LENGTH - 4 - 1 - 5, 'X') + "fA.TX";
  set_stored(tail_file);
  const char behind[2] = {'T', 0};
  memcpy(&list_area.check, behind, 2);
  make_file("A.TXT", DOS_ARCHIVE);
  compare_record({DIRECTORY_RECORD, "C:\\"});
  ASSERT_EQ(state.directory_found, 1);
  EXPECT_EQ(state.block_end, LIST_AREA_SIZE);
  compare_record({FILE_RECORD, "A.TXT"});
  EXPECT_EQ(offered(seam_.output()), Names{"A.TXT"});

  set_stored(std::string(LIST_AREA_SIZE - LIST_MARKER_LENGTH - 7, 'X') + "dC:\\WOR");
  const char path_end[2] = {'K', '\\'};
  memcpy(&list_area.check, path_end, 2);
  compare_record({DIRECTORY_RECORD, "C:\\WORK\\"});
  EXPECT_EQ(state.directory_found, 0);
}

// The cursor: the matched path and the 'd' or zero that ends its block.
std::string block() {
  return list_text(state.block_start, state.block_end - state.block_start);
}

TEST_F(Compare, CursorSpansTheDirectoryBlock) {
  set_stored("dC:\\fA.TXTdC:\\SUB\\fB.TXT");
  compare_record({DIRECTORY_RECORD, "C:\\SUB\\"});
  ASSERT_EQ(state.directory_found, 1);
  EXPECT_EQ(state.block_start, 17);
  EXPECT_EQ(block(), "C:\\SUB\\fB.TXT");
  EXPECT_EQ(dos_list_get(state.block_end), 0);
  compare_record({DIRECTORY_RECORD, "C:\\"});
  EXPECT_EQ(block(), "C:\\fA.TXT");
}

TEST_F(Compare, FileOfAMissingDirectoryIsPassedOver) {
  set_stored("dC:\\fA.TXT");
  make_file("B.TXT");
  compare_record({DIRECTORY_RECORD, "C:\\OTHER\\"});
  seam_.take_output();
  compare_record({FILE_RECORD, "B.TXT"});
  EXPECT_EQ(seam_.output(), "");
  EXPECT_TRUE(exists("B.TXT"));
}

// A file that vanished between the walk and the dialogue is passed over.
TEST_F(Compare, VanishedFileIsPassedOver) {
  set_stored("dC:\\fA.TXT");
  compare_record({DIRECTORY_RECORD, "C:\\"});
  seam_.type("y");
  compare_record({FILE_RECORD, "GONE.TXT"});
  EXPECT_EQ(seam_.output().find("GONE.TXT"), std::string::npos);
  EXPECT_EQ(seam_.keys_left(), 1u);
}

// ----- names across systems

// A SYS block of `texts`, ended by the empty text.
std::string system_block(const std::vector<std::string>& texts) {
  std::string bytes("SYS\x01", 4);
  for (const std::string& t : texts) bytes += t + '\0';
  return bytes + '\0';
}

const std::string kFromLinux = system_block({"LINUX", "3"});
const std::string kFromWindows = system_block({"WINDOWS", "3"});
// A DOS PC's list in code page 437: its table makes the accented small
// letters without a capital of their own capitals without the accent, as
// DOS's tables do (è, 8Ah, is E).
std::string dos_437_table(int from) {
  std::string text;
  const char* hex = "0123456789ABCDEF";
  for (int i = from; i < from + 64; i++) {
    const int upper = i == 0x02 ? 0x90 : i == 0x0A ? 'E' : 0x80 + i;
    text += hex[upper >> 4];
    text += hex[upper & 15];
  }
  return text;
}
const std::string kFromDos = system_block({"DOS", "3", "437", dos_437_table(0), dos_437_table(64)});

// An LNB block: the code page of its bases, then `texts`.
std::string bases_block(const std::string& page, const std::vector<std::string>& texts) {
  std::string bytes("LNB\x01", 4);
  bytes += page + '\0';
  for (const std::string& t : texts) bytes += t + '\0';
  return bytes + '\0';
}

// The header of the bases of the directory `record` of the stored records.
std::string header(const std::string& records, const std::string& record) {
  std::string text = std::to_string(LIST_MARKER_LENGTH + records.find(record));
  text.insert(text.begin(), 'd');
  return text;
}

const std::string kLetter = "dC:\\fMU4JUKN0.DOCfREADME.TXT";
const std::string kFolder = "dC:\\fA.TXTdC:\\METH430I\\fB.TXTdC:\\METH430I\\SUB\\fC.TXT";

// One file of this PC: its DOS name, its host name (nullptr: the DOS name
// is its only name, as on DOS) and whether it counts as there.
struct AcrossFile {
  const char* text;
  const char* host;
  bool there;
};

// The other PC's list, this PC's directory and what pass 1 makes of its
// files.
struct AcrossCase {
  const char* label;
  std::string stored;               // the other PC's records
  std::string behind;               // the blocks behind their zero
  const char* directory;            // this PC's directory record
  const char* host_path;            // its host path; nullptr: the DOS text
  bool found;                       // the directory counts as found
  std::vector<AcrossFile> files;
  std::string says;                 // what pass 1 says before its walk, "" nothing
  std::string told = "";            // what it says while it compares the files
  uint16_t code_page = 0;           // this PC's code page (a DOS PC's), 0 none
};
void PrintTo(const AcrossCase& c, std::ostream* os) { *os << c.label; }

class Across : public Compare, public ::testing::WithParamInterface<AcrossCase> {};

TEST_P(Across, FilesCountAsThereAsTheOtherSystemNamesThem) {
  const AcrossCase& c = GetParam();
  set_stored(c.stored + '\0' + c.behind);
  read_carried_selection();
  state.code_page = c.code_page;
  seam_.take_output();
  begin_comparison();
  EXPECT_EQ(seam_.take_output(), c.says);
  compare_record({DIRECTORY_RECORD, c.directory, c.host_path != nullptr ? c.host_path : c.directory});
  EXPECT_EQ(state.directory_found, c.found ? 1 : 0) << seam_.output();
  if (!c.found) return;
  seam_.take_output();
  for (const AcrossFile& f : c.files) {
    const Record file = {FILE_RECORD, f.text, c.host_path, f.host};
    EXPECT_EQ(stored_on_other_pc(file), f.there) << f.text << (f.host != nullptr ? std::string(" ") + f.host : "");
  }
  EXPECT_EQ(seam_.take_output(), c.told);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Across,
    ::testing::Values(
        // a list of another name rule: its aliases cannot be compared, 8.3 names can
        AcrossCase{"long_name_against_a_list_without_its_rule",
                   "dC:\\fREADME.TXTfMS7SVJLT.DOC",
                   "",
                   "C:\\",
                   nullptr,
                   true,
                   {{"MU4JUKN0.DOC", "My Letter.docx", true}, {"README.TXT", "readme.txt", true},
                    {"NEW.TXT", "new.txt", false}},
                   "The other PC's list names long names by another rule: no long name is offered.\n"},
        AcrossCase{"long_name_against_a_later_rule", "dC:\\fREADME.TXT", system_block({"LINUX", "4"}), "C:\\",
                   nullptr, true, {{"MU4JUKN0.DOC", "My Letter.docx", true}, {"NEW.TXT", nullptr, false}},
                   "The other PC's list names long names by another rule: no long name is offered.\n"},
        AcrossCase{"long_name_against_its_own_rule", "dC:\\fREADME.TXTfMU4JUKN0.DOC", kFromWindows, "C:\\",
                   nullptr, true,
                   {{"MU4JUKN0.DOC", "My Letter.docx", true}, {"R11A1MF0.TXT", "Report Final.txt", false},
                    {"MYLETT~1.DOC", "mylett~1.doc", false}},
                   ""},
        // this PC's long names against a DOS PC's short ones
        AcrossCase{"long_names_as_the_short_forms_fat_gives",
                   "dC:\\fMYLETT~1.DOCfREPORT~3.TXTfREADME.TXTfMY3F2A~1.DOC", kFromDos, "C:\\", nullptr, true,
                   {{"MU4JUKN0.DOC", "My Letter.docx", true}, {"R11A1MF0.TXT", "Report Final.txt", true},
                    {"README.TXT", "readme.txt", true}, {"NCENK2QT.TXT", "notes long name.txt", false},
                    {"MYLETT~1.DOC", "MYLETT~1.DOC", true}, {"MYLETT~2.DOC", nullptr, false}},
                   ""},
        AcrossCase{"long_names_with_letters_of_the_code_page",
                   "dC:\\fCAF\x90.TXTfCREME.TXT", kFromDos, "C:\\", nullptr, true,
                   {{"CR96DD45.TXT", "caf\xC3\xA9.txt", true}, {"CR96DD45.TXT", "CAF\xC3\x89.TXT", true},
                    {"COFJCG3G.TXT", "cr\xC3\xA8me.txt", true}, {"_B8O1JKV.TXT", "\xC3\xA0 faire.txt", false}},
                   ""},
        AcrossCase{"long_names_in_a_code_page_not_known_here", "dC:\\fREADME.TXT",
                   system_block({"DOS", "3", "737"}), "C:\\", nullptr, true,
                   {{"CR96DD45.TXT", "caf\xC3\xA9.txt", true}, {"MU4JUKN0.DOC", "My Letter.docx", false}},
                   "The other PC's code page 737 is not known here: no long name with letters beyond ASCII is "
                   "offered.\n"},
        AcrossCase{"long_folder_as_its_short_form", "dC:\\fA.TXTdC:\\MYFOLD~1\\fNOTESL~1.TXTfB.TXT", kFromDos,
                   "C:\\METH430I\\", "C:\\My Folder\\", true,
                   {{"NCENK2QT.TXT", "notes long name.txt", true}, {"B.TXT", "b.txt", true},
                    {"A.TXT", "a.txt", false}},
                   ""},
        AcrossCase{"long_folder_with_two_twins", "dC:\\MYFOLD~1\\fA.TXTdC:\\MYFOLD~2\\fB.TXTdC:\\OTHER\\fC.TXT",
                   kFromDos, "C:\\METH430I\\", "C:\\My Folder\\", true,
                   {{"A.TXT", "a.txt", true}, {"B.TXT", "b.txt", true}, {"C.TXT", "c.txt", false}}, ""},
        AcrossCase{"long_folder_without_a_twin", "dC:\\MYFOLD~1\\fA.TXT", kFromDos, "C:\\OJC8DHPE\\",
                   "C:\\Other Folder\\", false, {}, ""},
        AcrossCase{"long_folder_against_another_rule", "dC:\\MYFOLD~1\\fA.TXT", system_block({"DOS", "2", "437"}),
                   "C:\\METH430I\\", "C:\\My Folder\\", false, {},
                   "The other PC's list names long names by another rule: no long name is offered.\n"},
        // this PC's short names against the long names of a system that has them
        AcrossCase{"short_forms_against_the_bases", kLetter,
                   kFromLinux + bases_block("437", {header(kLetter, "dC:\\"), "MYLETTER.DOC"}), "C:\\", nullptr,
                   true,
                   {{"MYLETT~1.DOC", nullptr, true}, {"MYLETT~2.DOC", nullptr, true}, {"MY3F2A~1.DOC", nullptr, true},
                    {"MYLETT~1.TXT", nullptr, false}, {"REPORT~1.DOC", nullptr, false},
                    {"README.TXT", nullptr, true}, {"NEW.TXT", nullptr, false}},
                   ""},
        AcrossCase{"short_forms_against_a_list_without_long_names", "dC:\\fREADME.TXT", kFromWindows, "C:\\",
                   nullptr, true, {{"MYLETT~1.DOC", nullptr, false}}, ""},
        AcrossCase{"short_forms_against_a_list_that_cannot_tell", kLetter, "", "C:\\", nullptr, true,
                   {{"MYLETT~1.DOC", nullptr, true}, {"REPORT~1.DOC", nullptr, true}, {"NEW.TXT", nullptr, false}},
                   "The other PC's list names long names by another rule: no long name is offered.\n",
                   "\n\tMYLETT~1.DOC and the like here: not offered, as the other PC's list tells no long names.\n"},
        AcrossCase{"own_names_in_the_code_page", "dC:\\fCR96DD45.TXT",
                   kFromLinux + bases_block("437", {"d6", "=CAF\x90.TXT"}), "C:\\", nullptr, true,
                   {{"CAF\x90.TXT", nullptr, true}, {"CR\x8A" "ME.TXT", nullptr, false}}, "", "", 437},
        AcrossCase{"own_names_in_another_code_page", "dC:\\fCR96DD45.TXT",
                   kFromLinux + bases_block("850", {"d6", "=CAF\x90.TXT", "MYLETTER.DOC"}), "C:\\", nullptr, true,
                   {{"CAF\x90.TXT", nullptr, true}, {"CR\x8A" "ME.TXT", nullptr, true},
                    {"MYLETT~1.DOC", nullptr, true}, {"REPORT~1.DOC", nullptr, false}},
                   "The other PC's names are in code page 850, this PC's in 437: no name with letters beyond ASCII "
                   "is offered.\n",
                   "", 437},
        AcrossCase{"short_folder_against_the_bases", kFolder,
                   kFromLinux + bases_block("437", {header(kFolder, "dC:\\METH430I\\f"), "/MYFOLDER"}),
                   "C:\\MYFOLD~1\\", nullptr, true, {{"B.TXT", nullptr, true}, {"C.TXT", nullptr, false}}, ""},
        AcrossCase{"short_folder_deeper", kFolder,
                   kFromLinux + bases_block("437", {header(kFolder, "dC:\\METH430I\\f"), "/MYFOLDER"}),
                   "C:\\MYFOLD~2\\SUB\\", nullptr, true, {{"C.TXT", nullptr, true}, {"B.TXT", nullptr, false}},
                   ""},
        AcrossCase{"short_folder_of_another_basis", kFolder,
                   kFromLinux + bases_block("437", {header(kFolder, "dC:\\METH430I\\f"), "/MYFOLDER"}),
                   "C:\\MYFILE~1\\", nullptr, false, {}, ""},
        // two DOS PCs in two code pages
        AcrossCase{"letters_beyond_ascii_between_code_pages", "dC:\\fREADME.TXT",
                   system_block({"DOS", "3", "850"}), "C:\\", nullptr, true,
                   {{"CAF\x90.TXT", nullptr, true}, {"NEW.TXT", nullptr, false}},
                   "The other PC's names are in code page 850, this PC's in 437: no name with letters beyond ASCII "
                   "is offered.\n",
                   "", 437}),
    [](const auto& info) { return std::string(info.param.label); });

// The entry a name finds is offered only when it is the entry of that very
// name: one that a name in another letter case or a path into a folder
// reaches is passed over, left as it is, and no key is read for it.
TEST_F(Compare, NameThatFindsAnotherEntryIsPassedOver) {
  make_file("PLAN.TXT");
  fs::create_directory(dir_ + "/SUB");
  std::ofstream(dir_ + "/SUB/NOTES.DOC") << "data";
  seam_.type("y");
  for (const char* name : {"plan.txt", "Plan.Txt", "SUB\\NOTES.DOC", "\\PLAN.TXT", "C:PLAN.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(offer_delete({FILE_RECORD, name}), SINK_GO_ON);
    EXPECT_EQ(seam_.take_output(), "");
    EXPECT_EQ(seam_.keys_left(), 1u);
  }
  EXPECT_TRUE(exists("PLAN.TXT"));
  EXPECT_TRUE(exists("SUB/NOTES.DOC"));
}

// ----- the dialogue, row by row

struct DialogueCase {
  const char* label;
  uint8_t attrib;           // the file's attributes before
  bool delete_refused;      // the host refuses the delete
  std::string keys;         // the answers typed
  std::string output;       // what the dialogue shows after the description
  bool deleted;             // the file is gone afterwards
  uint8_t attrib_after;     // its attributes afterwards, when it stays
  int16_t skip;             // the dialogue's answer: SINK_SKIP_REST_OF_DIRECTORY (1) or SINK_GO_ON (0)
  bool mark_refused = false;  // the host refuses to store the archive attribute
};
void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.label; }

class Dialogue : public Compare, public ::testing::WithParamInterface<DialogueCase> {};

TEST_P(Dialogue, EndsAsAnswered) {
  const DialogueCase& c = GetParam();
  make_file("PLAN.TXT", c.attrib);
  if (c.delete_refused) host.unlinkat = refuse_unlink;
  if (c.mark_refused) host.fsetxattr = refuse_setxattr;
  seam_.piped(false);  // typed at a terminal, where Enter is an answer too
  seam_.type(c.keys);
  const SinkReply reply = offer_delete({FILE_RECORD, "PLAN.TXT"});
  EXPECT_EQ(seam_.keys_left(), 0u) << "a prompt too few";
  std::string out = seam_.output();
  const std::string head = "\n\tPLAN.TXT <-- DOS reports that this file is...";
  ASSERT_EQ(out.compare(0, head.size(), head), 0) << out;
  size_t prompt = out.find(kDelete);
  ASSERT_NE(prompt, std::string::npos) << out;
  EXPECT_EQ(out.substr(prompt), kDelete + c.output);
  EXPECT_EQ(exists("PLAN.TXT"), !c.deleted);
  if (!c.deleted) {
    EXPECT_EQ(attributes("PLAN.TXT"), c.attrib_after);
  }
  EXPECT_EQ(reply, c.skip);
}

const uint8_t kHiddenSystemReadOnly = DOS_HIDDEN | DOS_SYSTEM | DOS_READ_ONLY;

INSTANTIATE_TEST_SUITE_P(
    Rows, Dialogue,
    ::testing::Values(
        DialogueCase{"yes_deleted", 0, false, "y", "y --> Deleted.\n", true, 0, 0},
        DialogueCase{"yes_read_only_deleted", DOS_READ_ONLY, false, "y", "y --> Deleted.\n", true, 0, 0},
        DialogueCase{"yes_refused_then_skip", DOS_READ_ONLY, true, "yy",
                     "y\n\t *** NOT deleted (no access rights) ***\n" + kSkip + "y\n\n", false, DOS_READ_ONLY, 1},
        DialogueCase{"yes_refused_no_skip", 0, true, "yn",
                     "y\n\t *** NOT deleted (no access rights) ***\n" + kSkip + "n\n\n", false, 0, 0},
        DialogueCase{"no_archive_already_set", DOS_ARCHIVE, false, "n", "n *** NOT deleted ***\n", false,
                     DOS_ARCHIVE, 0},
        DialogueCase{"no_then_mark", kHiddenSystemReadOnly, false, "Yy",
                     "Y *** NOT deleted ***\n" + kMark + "y --> Marked.\n", false,
                     kHiddenSystemReadOnly | DOS_ARCHIVE, 0},
        DialogueCase{"no_then_mark_refused_then_skip", DOS_HIDDEN, false, "nyy",
                     "n *** NOT deleted ***\n" + kMark + "y\n\t *** NOT marked (no access rights) ***\n" + kSkip +
                         "y\n\n",
                     false, DOS_HIDDEN, 1, true},
        DialogueCase{"no_no_then_skip", DOS_HIDDEN, false, "\rYy",
                     "\r *** NOT deleted ***\n" + kMark + "Y" + kSkip + "y\n\n", false, DOS_HIDDEN, 1},
        DialogueCase{"end_of_input_is_no", 0, false, "",
                     " *** NOT deleted ***\n" + kMark + kSkip + "\n\n", false, 0, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// A console that fails at a question ends the run there, as ESC does: no
// key typed for a later question reaches another file, so nothing is
// deleted or marked that was not answered for (the read of the first answer
// fails with EIO, or the offer of the first file cannot be written).
ssize_t (*seam_read)(int, void*, size_t);
ssize_t (*seam_write)(int, const void*, size_t);
int reads_before_failure = -1;  // stdin reads that work before one fails with EIO; -1: none fails
bool offers_fail = false;       // writes to standard output fail with ENOSPC

ssize_t read_failing_once(int fd, void* buf, size_t count) {
  if (fd == STDIN_FILENO && reads_before_failure >= 0 && reads_before_failure-- == 0) return errno = EIO, -1;
  return seam_read(fd, buf, count);
}

ssize_t write_failing(int fd, const void* buf, size_t count) {
  if (fd == STDOUT_FILENO && offers_fail) return errno = ENOSPC, -1;
  return seam_write(fd, buf, count);
}

TEST_F(Compare, AConsoleThatFailsAtAQuestionEndsTheRunThere) {
  for (const bool read_fails : {true, false}) {
    SCOPED_TRACE(read_fails ? "the answer's read fails" : "the offer's write fails");
    make_file("A.TXT");
    make_file("B.TXT");
    set_stored(std::string("dC:\\") + FILE_RECORD + "OTHER.TXT");
    seam_.type("yy");
    seam_read = host.read;
    seam_write = host.write;
    host.read = read_failing_once;
    host.write = write_failing;
    reads_before_failure = read_fails ? 0 : -1;
    compare_record({DIRECTORY_RECORD, "C:\\"});
    offers_fail = !read_fails;
    const int code = exit_code_of([] {
      compare_record({FILE_RECORD, "A.TXT"});
      compare_record({FILE_RECORD, "B.TXT"});
    });
    offers_fail = false;
    reads_before_failure = -1;
    host.read = seam_read;
    host.write = seam_write;
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(exists("A.TXT") && exists("B.TXT")) << "a file was deleted";
    EXPECT_EQ(attributes("A.TXT"), 0) << "marked";
    EXPECT_EQ(seam_.keys_left(), 2u);
    const std::string shown = seam_.take_output();
    if (read_fails) {
      EXPECT_NE(shown.find(kDelete + "\nThe console failed ("), std::string::npos) << shown;
    }
    fs::remove(dir_ + "/A.TXT");
    fs::remove(dir_ + "/B.TXT");
    while (seam_.keys_left() > 0) dos_read_key();
  }
}

// ----- entries that share a DOS name

// Case twins, the NFC and the NFD form of one name, an alias equal to
// another entry's name: nothing can be changed through the name they share,
// so each is named once with the way out, never asked about, and left as
// it is.
TEST_F(Compare, AnEntryWhoseDosNameIsSharedIsNeverOffered) {
  const std::vector<std::vector<std::string>> groups = {
      {"A.TXT", "a.txt"},
      {"caf\xC3\xA9.txt", "cafe\xCC\x81.txt"},
      {"My Letter.docx", ""},  // and a file named as its alias
  };
  seam_.type("y");  // a yes for any question that should not come
  for (std::vector<std::string> hosts : groups) {
    std::ofstream(dir_ + "/" + hosts[0]) << hosts[0];
    DosFind f;
    ASSERT_EQ(dos_find_first("*.*", DOS_EVERY_ENTRY, &f, FIND_NAMES), 0);
    const std::string dos = f.name;  // the name the group shares
    dos_find_close(&f);
    if (hosts[1].empty()) hosts[1] = dos;
    SCOPED_TRACE(hosts[0] + " beside " + hosts[1] + " as " + dos);
    std::ofstream(dir_ + "/" + hosts[1]) << hosts[1];
    DosFind walk;  // the walk's search of the folder, live while its files are offered
    ASSERT_EQ(dos_find_first("*.*", DOS_EVERY_ENTRY, &walk, FIND_NAMES), 0);
    for (const std::string& host : hosts) {
      EXPECT_EQ(offer_delete({FILE_RECORD, dos.c_str(), nullptr, host.c_str()}), SINK_GO_ON);
      EXPECT_EQ(seam_.take_output(), "\n\t" + dos +
                                         " <-- Shares its DOS name with another entry here, so it is never deleted"
                                         " or marked: rename one of them on the host.\n\t\tHost name: " + host + "\n");
      EXPECT_EQ(seam_.keys_left(), 1u) << "no question was asked";
    }
    dos_find_close(&walk);
    for (const std::string& host : hosts) {
      std::ifstream in(dir_ + "/" + host);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), host);
      fs::remove(dir_ + "/" + host);
    }
  }
}

// ----- the entry shown, and nothing else

// The race a user's yes may meet: the entry shown is exchanged for a link
// to a file outside the drive (rename with RENAME_EXCHANGE) at one moment
// of the delete, made certain through the host table.
enum SwapMoment {
  kBeforeTheLook,      // before the entry is opened to be looked at
  kBeforeTheChange,    // after that look, before its read-only bit is cleared
  kAfterTheChange,     // after the bit is cleared, before the delete looks again
  kBeforeTheUnlink,    // after the delete's look, before the unlink itself
};
struct Swap {
  SwapMoment moment;
  bool done;
  std::string shown, link;  // host paths exchanged
  HostCalls real;
};
Swap swap;

void exchange() {
  if (swap.done) return;
  swap.done = true;
  ASSERT_EQ(renameat2(AT_FDCWD, swap.shown.c_str(), AT_FDCWD, swap.link.c_str(), RENAME_EXCHANGE), 0);
}
int swapping_openat(int dirfd, const char* path, int flags, mode_t mode) {
  if (swap.moment == kBeforeTheLook && (flags & O_PATH)) exchange();
  return swap.real.openat(dirfd, path, flags, mode);
}
int swapping_fchmod(int fd, mode_t mode) {
  if (swap.moment == kBeforeTheChange) exchange();
  const int result = swap.real.fchmod(fd, mode);
  if (swap.moment == kAfterTheChange) exchange();
  return result;
}
int swapping_unlinkat(int dirfd, const char* path, int flags) {
  if (swap.moment == kBeforeTheUnlink) exchange();
  return swap.real.unlinkat(dirfd, path, flags);
}

// Whatever the moment, the file outside keeps its mode and its bytes, the
// file shown keeps its read-only bit, the link stays but where the unlink
// itself came second (a name acted on is the one step no descriptor
// covers), and the dialogue says that the file was not deleted.
TEST_F(Compare, AnEntrySwappedForALinkDuringTheDeleteIsNotTouched) {
  const std::string outside = make_temp_dir("twinlst-outside");
  ASSERT_FALSE(outside.empty());
  const std::string target = outside + "/target";
  std::ofstream(target) << "outside";
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  fs::create_directory(dir_ + "/aside");
  const struct {
    SwapMoment moment;
    bool link_removed;
  } cases[] = {{kBeforeTheLook, false}, {kBeforeTheChange, false}, {kAfterTheChange, false}, {kBeforeTheUnlink, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moment);
    make_file("SHOWN.TXT", DOS_READ_ONLY);
    ASSERT_EQ(symlink(target.c_str(), (dir_ + "/aside/link").c_str()), 0);
    swap = Swap{c.moment, false, dir_ + "/SHOWN.TXT", dir_ + "/aside/link", host};
    host.openat = swapping_openat;
    host.fchmod = swapping_fchmod;
    host.unlinkat = swapping_unlinkat;
    seam_.type("yn");
    DosFind walk;  // the walk's search of the folder, live while its files are offered
    ASSERT_EQ(dos_find_first("*.*", DOS_EVERY_ENTRY, &walk, FIND_NAMES), 0);
    offer_delete({FILE_RECORD, "SHOWN.TXT"});
    dos_find_close(&walk);
    host = swap.real;
    EXPECT_TRUE(swap.done);
    const std::string out = seam_.take_output();
    EXPECT_NE(out.find(kDelete + "y\n\t *** NOT deleted (changed since it was shown) ***\n" + kSkip + "n\n\n"),
              std::string::npos)
        << out;
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "outside");
    EXPECT_EQ(fs::is_symlink(dir_ + "/SHOWN.TXT"), !c.link_removed);
    ASSERT_TRUE(exists("aside/link")) << "the file shown is gone";
    EXPECT_FALSE(owner_writable("aside/link")) << "the file shown stays read-only";
    fs::remove(dir_ + "/SHOWN.TXT");
    ASSERT_EQ(chmod((dir_ + "/aside/link").c_str(), 0644), 0);
    fs::remove(dir_ + "/aside/link");
  }
  fs::remove_all(outside);
}

// The description lines for what DOS reports about the file.
struct DescribeCase {
  uint16_t flags;
  std::string lines;
};
void PrintTo(const DescribeCase& c, std::ostream* os) { *os << c.flags; }

class Describe : public CleanRun, public ::testing::WithParamInterface<DescribeCase> {};

TEST_P(Describe, PrintsOneLinePerProperty) {
  Seam seam;
  describe_attributes(GetParam().flags);
  EXPECT_EQ(seam.output(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, Describe,
    ::testing::Values(DescribeCase{1, kNormal}, DescribeCase{1 | 2, "\n\t\tUpdated or new"},
                      DescribeCase{1 | 4, "\n\t\tHidden"}, DescribeCase{1 | 8, "\n\t\tRead-only"},
                      DescribeCase{1 | 16, "\n\t\tSystem"}, DescribeCase{1 | 32, "\n\t\tYounger than TWINLST.EXE"},
                      DescribeCase{1 | 2 | 32, "\n\t\tUpdated or new\n\t\tYounger than TWINLST.EXE"},
                      DescribeCase{63,
                                   "\n\t\tUpdated or new\n\t\tHidden\n\t\tRead-only\n\t\tSystem"
                                   "\n\t\tYounger than TWINLST.EXE"}));

// What the dialogue describes comes from the file itself.
TEST_F(Compare, DescriptionOfARealFile) {
  make_file("NOTES.DOC", DOS_ARCHIVE | DOS_SYSTEM);
  offer_delete({FILE_RECORD, "NOTES.DOC"});
  EXPECT_EQ(seam_.output(), "\n\tNOTES.DOC <-- DOS reports that this file is...\n\t\tUpdated or new\n\t\tSystem" +
                                kDelete + " *** NOT deleted ***\n");
}

// Younger than the program file by the packed date and time words.
struct YoungerCase {
  const char* label;
  int date_step;  // the stamp's date word minus the file's
  int time_step;  // the stamp's time word minus the file's
  bool younger;
};
void PrintTo(const YoungerCase& c, std::ostream* os) { *os << c.label; }

class Younger : public Compare, public ::testing::WithParamInterface<YoungerCase> {};

TEST_P(Younger, ByDateThenTime) {
  make_file("LETTER.DOC");
  // 2020-06-15 10:30:20 UTC: in any time zone neither word is at an end.
  const struct timespec when[2] = {{1592217020, 0}, {1592217020, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir_ + "/LETTER.DOC").c_str(), when, 0), 0);
  DosFind found;
  ASSERT_EQ(dos_find_first("LETTER.DOC", 0xFFFF, &found), 0);
  dos_find_close(&found);
  ASSERT_GT(found.time, 0);
  ASSERT_LT(found.time, 0xBF7D);
  state.stamp_date = static_cast<uint16_t>(found.date + GetParam().date_step);
  state.stamp_time = static_cast<uint16_t>(found.time + GetParam().time_step);
  offer_delete({FILE_RECORD, "LETTER.DOC"});
  bool younger = seam_.output().find("\n\t\tYounger than TWINLST.EXE") != std::string::npos;
  EXPECT_EQ(younger, GetParam().younger);
  EXPECT_EQ(seam_.output().find(kNormal) != std::string::npos, !GetParam().younger);
}

INSTANTIATE_TEST_SUITE_P(Stamps, Younger,
                         ::testing::Values(YoungerCase{"same_date_and_time", 0, 0, false},
                                           YoungerCase{"same_date_later_time", 0, -1, true},
                                           YoungerCase{"same_date_earlier_time", 0, 1, false},
                                           YoungerCase{"later_date_earlier_time", -1, 1, true},
                                           YoungerCase{"earlier_date_later_time", 1, -1, false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
