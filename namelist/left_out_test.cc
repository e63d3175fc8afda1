// The folders a PC left out: pass 2 takes back what it stored of each and
// keeps it, the save stores them behind the stream, and pass 1 on the
// other PC says of each that it was left out there, whatever the bytes
// behind the stream hold.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "namelist/namelist.h"
#include "platform/posix/host.h"
#include "run/state.h"
#include "tests/support/clean_run.h"
#include "tests/support/list_bytes.h"
#include "tests/support/seam.h"
#include "tests/support/temp_dir.h"
#include "walk/walk.h"

namespace {

// One record handed to the pass 2 sink: "dC:\\", "fNAME", or a folder
// left out as its reason's word, '=' and its path ("unreadable=C:\\WORK\\").
using Steps = std::vector<std::string>;

const std::pair<LeftOut, const char*> kWords[] = {
    {LEFT_OUT_UNREADABLE, "unreadable"}, {LEFT_OUT_CASE_TWINS, "case-twins"}, {LEFT_OUT_NAME_CLASH, "name-clash"},
    {LEFT_OUT_TOO_DEEP, "too-deep"},     {LEFT_OUT_LOOP, "loop"},             {LEFT_OUT_SECOND_WAY, "second-way"},
};

void hand_on(const std::string& step) {
  const size_t equals = step.find('=');
  if (equals == std::string::npos) {
    store_record({step[0], step.c_str() + 1});
    return;
  }
  for (const auto& [why, word] : kWords)
    if (step.compare(0, equals, word) == 0) store_record({LEFT_OUT_DIRECTORY, step.c_str() + equals + 1, nullptr, nullptr, why});
}

// The SYS block every save of this system stores in front of the folders
// left out: the system and the name rule's version.
const std::string kSystem("SYS\x01LINUX\0" "3\0\0", 13);

// The bytes of a block of folders left out: the tag, then each pair.
std::string block(const std::vector<std::pair<std::string, std::string>>& folders) {
  std::string bytes("OUT\x01", 4);
  for (const auto& [path, word] : folders) bytes += path + '\0' + word + '\0';
  return bytes + '\0';
}

class LeftOutFolders : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    seam_.piped();
    begin_list();
    std::strcpy(state.selection.include.dirs[0], "?:*\\");  // everything, which stores no lists
    std::strcpy(state.selection.include.files[0], "*.*");
  }
  void TearDown() override {
    fill_list(0, LIST_AREA_SIZE, 0);
    put_list_bytes(0, "*NAMES*", 7);
    CleanRun::TearDown();
  }
  // The stream pass 2 collected, and what the save stores behind its zero.
  std::string stream() const {
    return list_text(LIST_MARKER_LENGTH, state.list_length - LIST_MARKER_LENGTH);
  }
  std::string behind() const {
    if (state.save_length <= state.list_length) return "";
    return list_text(state.list_length + 1, state.save_length - state.list_length - 1);
  }
  // The stored list: `records`, their zero, then `bytes`; zeros after them.
  void set_area(const std::string& records, const std::string& bytes) {
    fill_list(LIST_MARKER_LENGTH, LIST_AREA_SIZE - LIST_MARKER_LENGTH, 0);
    const std::string all = records + '\0' + bytes;
    put_list_bytes(LIST_MARKER_LENGTH, all.data(), std::min(all.size(), size_t(LIST_AREA_SIZE - LIST_MARKER_LENGTH)));
  }
  // What pass 1 says of this PC's directory `path`, the status line aside.
  std::string said_of(const char* path) {
    seam_.take_output();
    compare_record({DIRECTORY_RECORD, path});
    const std::string out = seam_.take_output();
    const size_t status_end = out.rfind('\b');  // the status line ends in backspaces
    return status_end == std::string::npos ? out : out.substr(status_end + 1);
  }

  Seam seam_;
};

// What pass 2 stored of a folder it then left out goes, whatever lay below
// it; the records of the folders beside it stay.
struct TakeBackCase {
  const char* label;
  Steps steps;         // handed to the sink in walk order
  std::string stream;  // the stream afterwards
  std::string kept;    // the block the save stores behind it
};
void PrintTo(const TakeBackCase& c, std::ostream* os) { *os << c.label; }

class TakeBack : public LeftOutFolders, public ::testing::WithParamInterface<TakeBackCase> {};

TEST_P(TakeBack, WhatWasStoredOfItGoes) {
  const TakeBackCase& c = GetParam();
  for (const std::string& step : c.steps) hand_on(step);
  EXPECT_EQ(stream(), c.stream);
  store_selection();
  EXPECT_EQ(behind(), kSystem + c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, TakeBack,
    ::testing::Values(
        TakeBackCase{"read_part_way",
                     {"dC:\\", "fA.TXT", "dC:\\WORK\\", "fX.TXT", "unreadable=C:\\WORK\\"},
                     "dC:\\fA.TXT",
                     block({{"C:\\WORK\\", "unreadable"}})},
        TakeBackCase{"with_what_lies_below",
                     {"dC:\\", "fA.TXT", "dC:\\WORK\\", "fX.TXT", "dC:\\WORK\\SUB\\", "fY.TXT", "dC:\\WORK\\SUB\\IN\\",
                      "unreadable=C:\\WORK\\"},
                     "dC:\\fA.TXT",
                     block({{"C:\\WORK\\", "unreadable"}})},
        TakeBackCase{"not_selected_itself",
                     {"dC:\\", "fA.TXT", "dC:\\WORK\\SUB\\", "fY.TXT", "unreadable=C:\\WORK\\"},
                     "dC:\\fA.TXT",
                     block({{"C:\\WORK\\", "unreadable"}})},
        TakeBackCase{"a_sibling_of_a_longer_name_stays",
                     {"dC:\\", "dC:\\WORKS\\", "fZ.TXT", "dC:\\WORK\\", "fX.TXT", "unreadable=C:\\WORK\\"},
                     "dC:\\dC:\\WORKS\\fZ.TXT",
                     block({{"C:\\WORK\\", "unreadable"}})},
        TakeBackCase{"never_entered",
                     {"dC:\\", "fA.TXT", "case-twins=C:\\PHOTOS\\", "dC:\\Z\\", "loop=C:\\Z\\UP\\",
                      "second-way=C:\\Z\\B\\", "name-clash=D:\\DATA\\"},
                     "dC:\\fA.TXTdC:\\Z\\",
                     block({{"C:\\PHOTOS\\", "case-twins"},
                            {"C:\\Z\\UP\\", "loop"},
                            {"C:\\Z\\B\\", "second-way"},
                            {"D:\\DATA\\", "name-clash"}})},
        TakeBackCase{"a_path_longer_than_a_text_is_not_kept",
                     {"dC:\\", "too-deep=C:\\" + std::string(253, 'D') + "\\"},
                     "dC:\\",
                     ""}),
    [](const auto& info) { return std::string(info.param.label); });

// The block stored reads back on the other PC: each folder, and each one
// below it, is said to be left out there, with its reason in words, and
// nothing in it is compared; the rest reads as before.
TEST_F(LeftOutFolders, TheOtherPcSaysEachIsLeftOut) {
  for (const char* step : {"dC:\\", "fA.TXT", "dC:\\WORK\\", "fX.TXT", "unreadable=C:\\WORK\\", "case-twins=C:\\PHOTOS\\",
                           "too-deep=C:\\DEEP\\"})
    hand_on(step);
  store_selection();
  read_carried_selection();
  seam_.take_output();
  EXPECT_EQ(said_of("C:\\WORK\\"), "C:\\WORK\\ <-- Left out on other PC (could not be read). Skipped.\n");
  EXPECT_EQ(state.directory_found, 0) << "nothing in it is compared";
  EXPECT_EQ(said_of("C:\\WORK\\SUB\\"), "C:\\WORK\\SUB\\ <-- Left out on other PC (could not be read). Skipped.\n");
  EXPECT_EQ(said_of("C:\\PHOTOS\\"), "C:\\PHOTOS\\ <-- Left out on other PC (case twins). Skipped.\n");
  EXPECT_EQ(said_of("C:\\DEEP\\"), "C:\\DEEP\\ <-- Left out on other PC (too deep for DOS). Skipped.\n");
  EXPECT_EQ(said_of("C:\\WORKS\\"), "C:\\WORKS\\ <-- Not found on other PC. Skipped.\n");
  EXPECT_EQ(said_of("C:\\"), "");
  EXPECT_EQ(state.directory_found, 1);
}

// What a program file may hold behind its stream: the block is taken only
// when it has its shape, behind blocks of other kinds passed over; a reason
// of no known word is said without words.
struct ReadCase {
  const char* label;
  std::string records;  // the stream
  std::string behind;   // the bytes behind its zero
  std::string said;     // what pass 1 says of C:\A\ then
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

class ReadBack : public LeftOutFolders, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadBack, OnlyAWholeBlockSpeaks) {
  const ReadCase& c = GetParam();
  set_area(c.records, c.behind);
  read_carried_selection();
  EXPECT_EQ(said_of("C:\\A\\"), "C:\\A\\" + c.said);
}

const std::string kLoop = " <-- Left out on other PC (link loop). Skipped.\n";
const std::string kNotFound = " <-- Not found on other PC. Skipped.\n";
const std::string kRoot = "dC:\\";
const std::string kOther("XYZ\x01some text\0\0", 15);
const std::string kSelection = std::string("SEL\x01?:*\\\0*.BAK\0\0\0", 17);
const std::string kIdentity = "PCI\x01\x81\x82\x83\x84\x85\x86\x87\x88";

// A stream that the block behind it passes the area's end by `cut` bytes.
std::string stream_before_the_end(size_t cut) {
  return kRoot + std::string(LIST_AREA_SIZE - LIST_MARKER_LENGTH - kRoot.size() - 1 -
                                 block({{"C:\\A\\", "loop"}}).size() + cut,
                             'X');
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ReadBack,
    ::testing::Values(
        ReadCase{"alone", kRoot, block({{"C:\\A\\", "loop"}}), kLoop},
        ReadCase{"behind_the_selection_and_the_identity", kRoot, kSelection + kIdentity + block({{"C:\\A\\", "loop"}}),
                 kLoop},
        ReadCase{"behind_a_block_of_another_kind", kRoot, kOther + block({{"C:\\A\\", "loop"}}), kLoop},
        ReadCase{"of_a_reason_without_words", kRoot, block({{"C:\\A\\", "mystery"}}),
                 " <-- Left out on other PC. Skipped.\n"},
        ReadCase{"ending_at_the_area_end", stream_before_the_end(0), block({{"C:\\A\\", "loop"}}), kLoop},
        ReadCase{"a_folder_without_its_reason", kRoot, std::string("OUT\x01" "C:\\A\\\0\0", 11), kNotFound},
        ReadCase{"a_control_byte", kRoot, block({{"C:\\A\\", "lo\x1bp"}}), kNotFound},
        ReadCase{"a_tag_of_another_version", kRoot, "OUT\x02" + block({{"C:\\A\\", "loop"}}).substr(4), kNotFound},
        ReadCase{"behind_a_malformed_block", kRoot, std::string("XYZ\x01\x07\0\0", 7) + block({{"C:\\A\\", "loop"}}),
                 kNotFound},
        ReadCase{"cut_by_the_area_end", stream_before_the_end(1), block({{"C:\\A\\", "loop"}}), kNotFound}),
    [](const auto& info) { return std::string(info.param.label); });

// A folder the host layer cannot list, in a real walk of pass 2: stored
// as left out, nothing of it as a record, the folders beside it as before.
std::string unlisted_folder;  // the host folder whose listing fails
ssize_t (*real_getdents64)(int, void*, size_t) = nullptr;

ssize_t unlisted_getdents64(int fd, void* buf, size_t count) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n > 0 && std::string(target, static_cast<size_t>(n)) == unlisted_folder) return errno = EIO, -1;
  return real_getdents64(fd, buf, count);
}

TEST_F(LeftOutFolders, AFolderTheHostCannotListIsStoredAsLeftOut) {
  namespace fs = std::filesystem;
  const std::string root = make_temp_dir("twinlst-left-out");
  ASSERT_FALSE(root.empty());
  for (const char* f : {"README.TXT", "WORK/X.TXT", "WORK/SUB/Y.TXT", "ZZ/Z.TXT"}) {
    fs::create_directories(fs::path(root + "/" + f).parent_path());
    std::ofstream(root + "/" + f).put('x');
  }
  unlisted_folder = fs::canonical(root + "/WORK").string();
  ASSERT_EQ(setenv("TWINLST_DRIVE_C", root.c_str(), 1), 0);
  const fs::path cwd = fs::current_path();
  fs::current_path(root);
  ASSERT_EQ(dos_init(), 0);
  real_getdents64 = ::host.getdents64;
  ::host.getdents64 = unlisted_getdents64;
  state.pass_index = 1;
  walk_drives(store_record);
  ::host.getdents64 = real_getdents64;
  store_selection();
  EXPECT_EQ(stream(), "dC:\\fREADME.TXTdC:\\ZZ\\fZ.TXT");
  EXPECT_EQ(behind(), kSystem + block({{"C:\\WORK\\", "unreadable"}}));
  fs::current_path(cwd);
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

// Folders left out need room beside the stream as records do: a folder
// that finds none, a record that would reach them, and a block that does
// not fit behind the selection end the run with the overflow, nothing saved.
TEST_F(LeftOutFolders, FoldersThatDoNotFitOverflow) {
  const std::string overflow = "\nBuffer Overflow. Please specify fewer files to include.\n";
  seam_.refuse_memory();  // the area alone
  state.list_length = LIST_AREA_SIZE - 21;
  EXPECT_EQ(exit_code_of([] { hand_on("loop=C:\\A\\"); }), -1) << "its eleven bytes and the stream's zero fit";
  EXPECT_EQ(exit_code_of([] { hand_on("fABCDEFGHI"); }), 1) << "a record reaching them";
  EXPECT_EQ(seam_.take_output(), overflow);
  EXPECT_EQ(exit_code_of([] { hand_on("loop=C:\\B\\"); }), 1);
  EXPECT_EQ(seam_.take_output(), overflow);
  std::strcpy(state.selection.include.files[0], "*.BAK");  // lists now stored in front of the block
  EXPECT_EQ(exit_code_of([] { store_selection(); }), 1);
  EXPECT_EQ(seam_.take_output(), overflow);
}

}  // namespace
