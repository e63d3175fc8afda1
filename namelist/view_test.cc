// What /l shows of a list that pass 2 stored and the next run read back,
// the names of the folders a pattern takes in, and the save's word on how
// full the room is: its threshold, its numbers and their text.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "namelist/left_out.h"
#include "namelist/namelist.h"
#include "namelist/view.h"
#include "platform/posix/host.h"
#include "run/state.h"
#include "tests/support/clean_run.h"
#include "tests/support/seam.h"
#include "walk/walk.h"

namespace {

// Standard error as the run writes it; the other descriptors go on to the
// slot that was there before (the Seam's).
std::string errors;
ssize_t (*write_below)(int, const void*, size_t) = nullptr;
ssize_t capture_errors(int fd, const void* buf, size_t count) {
  if (fd != STDERR_FILENO) return write_below(fd, buf, count);
  errors.append(static_cast<const char*>(buf), count);
  return static_cast<ssize_t>(count);
}

// `value` as the view writes numbers.
std::string grouped(ListPos value) {
  char text[GROUPED_SIZE];
  grouped_text(value, text);
  return text;
}

// 2027-01-03 10:25:14 as DOS packs it.
constexpr uint16_t kDate = (47 << 9) | (1 << 5) | 3;
constexpr uint16_t kTime = (10 << 11) | (25 << 5) | 7;

class ListView : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    seam_.piped();
    write_below = host.write;
    host.write = capture_errors;
    errors.clear();
  }
  void TearDown() override {
    std::memset(list_area.bytes, 0, LIST_AREA_SIZE);
    std::memcpy(list_area.bytes, "*NAMES*", 7);
    CleanRun::TearDown();
  }

  // The worked example with a folder left out between its two directories,
  // stored as pass 2 stores it under the selection C:*\*.* /x *.BAK, and
  // read back as the next run reads it.
  void stored_example() {
    std::strcpy(state.selection.include.dirs[0], "C:*\\");
    std::strcpy(state.selection.include.files[0], "*.*");
    std::strcpy(state.selection.exclude.dirs[0], "?:*\\");
    std::strcpy(state.selection.exclude.files[0], "*.BAK");
    begin_list();
    const Record records[] = {{DIRECTORY_RECORD, "C:\\"},   {FILE_RECORD, "README.TXT"},
                              {FILE_RECORD, "NOTES.DOC"},   {LEFT_OUT_DIRECTORY, "C:\\PHOTOS\\"},
                              {DIRECTORY_RECORD, "C:\\WORK\\"}, {FILE_RECORD, "PLAN.TXT"}};
    for (const Record& r : records) store_record(r);
    store_selection();
    saved_ = state.save_length;
    read_carried_selection();
    seam_.take_output();  // the status line of the walk's directories
  }

  Seam seam_;
  unsigned saved_ = 0;  // the bytes the save took
};

// The summary of a known list: its stamp as DOS packs it, its counts, and
// its bytes as many as the save took (marker, stream, zero, selection, SYS
// and OUT blocks: 49 + 1 + 26 + 13 + 27).
TEST_F(ListView, SummaryOfAStoredList) {
  stored_example();
  EXPECT_EQ(state.carried_length, saved_);
  state.stamp_date = kDate;
  state.stamp_time = kTime;
  state.identity_unreadable = 0;  // the This PC line has its own test
  state.list_saved_here = 0;
  show_list_summary("/media/stick/twinlst");
  EXPECT_EQ(seam_.take_output(),
            "\nThe list in /media/stick/twinlst:\n"
            "  Saved on:   Linux\n"
            "  Saved at:   2027-01-03 10:25:14 (the file's last write)\n"
            "  This PC:    did not save it\n"
            "  Holds:      2 folders, 3 files\n"
            "  Room:       116 of " + grouped(room_fill(0, 0).room) + " bytes used (0%)\n");
}

// A program file as built holds no name and names no system; a stamp
// that could not be taken is said to be unknown.
TEST_F(ListView, SummaryOfAListAsBuilt) {
  read_carried_selection();
  state.identity_unreadable = 0;
  show_list_summary("twinlst");
  EXPECT_EQ(seam_.take_output(),
            "\nThe list in twinlst:\n"
            "  Saved on:   unknown (a list of an older build, or none saved yet)\n"
            "  Saved at:   unknown (the file's date cannot be read)\n"
            "  This PC:    did not save it\n"
            "  Holds:      no folder and no file (the list is empty)\n"
            "  Room:       8 of " + grouped(room_fill(0, 0).room) + " bytes used (0%)\n");
}

// Whether this PC saved the list, as the run found it.
TEST_F(ListView, ThisPcLine) {
  struct Case {
    int16_t unreadable, saved_here;
    const char* line;
  };
  const Case cases[] = {
      {0, 0, "  This PC:    did not save it\n"},
      {0, 1, "  This PC:    saved it (pass 1 compares nothing with it)\n"},
      {1, 0, "  This PC:    cannot tell (its identity cannot be read)\n"},
  };
  for (const Case& c : cases) {
    state.identity_unreadable = c.unreadable;
    state.list_saved_here = c.saved_here;
    show_list_summary("twinlst");
    EXPECT_NE(seam_.take_output().find(c.line), std::string::npos) << c.line;
  }
}

// The folders left out, as the carried list names them.
TEST_F(ListView, FoldersLeftOut) {
  stored_example();
  EXPECT_EQ(show_left_out_folders(), 1);
  EXPECT_EQ(seam_.take_output(), "\tC:\\PHOTOS\\ (could not be read)\n");
}

// The names of the folders a pattern takes in: each folder's path, its
// files the file pattern takes in, and their count.
TEST_F(ListView, NamesOfTheFoldersAPatternTakesIn) {
  struct Case {
    const char* dir;
    const char* file;
    const char* shown;
  };
  const Case cases[] = {
      {"C:\\WORK\\", "*.*", "C:\\WORK\\\n\tPLAN.TXT\n1 file in 1 folder.\n"},
      {"C:\\", "*.*", "C:\\\n\tREADME.TXT\n\tNOTES.DOC\n2 files in 1 folder.\n"},
      {"C:*\\", "*.DOC", "C:\\\n\tNOTES.DOC\nC:\\WORK\\\n1 file in 2 folders.\n"},
      {"C:\\*\\", "*.*", "C:\\WORK\\\n\tPLAN.TXT\n1 file in 1 folder.\n"},
      {"C:\\PHOTOS\\", "*.*", "No folder of the list matches C:\\PHOTOS\\.\n"},
      {"D:\\", "*.*", "No folder of the list matches D:\\.\n"},
  };
  stored_example();
  for (const Case& c : cases) {
    show_list_names(c.dir, c.file);
    EXPECT_EQ(seam_.take_output(), std::string("\nThe names of the list in ") + c.dir + c.file + ":\n" + c.shown);
  }
}

TEST_F(ListView, GroupedNumbers) {
  struct Case {
    ListPos value;
    const char* text;
  };
  const Case cases[] = {{0, "0"},           {999, "999"},           {1000, "1,000"},
                        {45650, "45,650"},  {999999, "999,999"},    {33554432, "33,554,432"},
                        {0xFFFFFFFF, "4,294,967,295"}};
  for (const Case& c : cases) {
    char text[GROUPED_SIZE];
    grouped_text(c.value, text);
    EXPECT_STREQ(text, c.text);
  }
}

// Whole percent rounded down; the files still to come at the list's own
// bytes per file (rounded up), or at a file record's most without a file.
TEST_F(ListView, RoomFill) {
  const ListPos room = room_fill(0, 0).room;
  ASSERT_GE(room, ListPos(LIST_AREA_SIZE));
  ASSERT_EQ(room % 4, 0u);
  struct Case {
    ListPos used, files;
    unsigned percent;
    ListPos more_files;
  };
  const Case cases[] = {
      {0, 0, 0, room / 13},                                   // no file yet: 13 bytes a file
      {120, 10, 0, (room - 120) / 12},                         // 12 bytes a file
      {room / 4 * 3, 1, 75, 0},
      {100, 3, 0, (room - 100) / 34},                         // 33.3 bytes a file, taken as 34
      {room / 100 * 81 - 1, 1, 80, (room - room / 100 * 81 + 1) / (room / 100 * 81 - 1)},  // 80.99%
      {room, 1, 100, 0},
  };
  for (const Case& c : cases) {
    const RoomFill fill = room_fill(c.used, c.files);
    EXPECT_EQ(fill.used, c.used);
    EXPECT_EQ(fill.room, room);
    EXPECT_EQ(fill.percent, c.percent) << c.used;
    EXPECT_EQ(fill.more_files, c.more_files) << c.used;
  }
}

// After the save: a word on standard error above 80% of the room, none at
// 80% and below; the files still to come at the list's bytes per file.
TEST_F(ListView, FillWarningAbove80Percent) {
  const ListPos room = room_fill(0, 0).room;
  // 3,000 file records of 13 bytes behind one directory record.
  begin_list();
  store_record({DIRECTORY_RECORD, "C:\\"});
  for (int i = 0; i < 3000; i++) store_record({FILE_RECORD, "ABCDEFGH.TXT"});
  seam_.take_output();
  const ListPos at81 = static_cast<ListPos>((uint64_t{room} * 81 + 99) / 100);  // the least of 81%
  const auto told = [&](ListPos used, const char* percent) {
    return std::string("twinlst: the list fills ") + percent + "% of its room (" + grouped(used) + " of " +
           grouped(room) + " bytes): about " + grouped((room - used) / ((used + 2999) / 3000)) +
           " more files fit\n";
  };
  struct Case {
    ListPos used;
    std::string told;
  };
  const Case cases[] = {
      {room * 4 / 5, ""},
      {at81 - 1, ""},
      {at81, told(at81, "81")},
      {room - 1, told(room - 1, "99")},
  };
  for (const Case& c : cases) {
    errors.clear();
    state.save_length = c.used;
    tell_list_fill();
    EXPECT_EQ(errors, c.told) << c.used;
  }
  EXPECT_EQ(seam_.output(), "");
}

}  // namespace
