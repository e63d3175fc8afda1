// The selection carried behind the stored stream: store_selection's bytes
// and the length it gives the save, and read_carried_selection on what a
// program file may hold there, whole, missing, cut or crafted.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/state.h"
#include "namelist/namelist.h"
#include "tests/support/clean_run.h"
#include "walk/walk.h"

namespace {

struct Entry {
  std::string dir;   // directory pattern
  std::string file;  // file pattern
};
using Entries = std::vector<Entry>;

void put_list(char (*dirs)[SLOT_SIZE], char (*files)[SLOT_SIZE], const Entries& entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    std::strcpy(dirs[i], entries[i].dir.c_str());
    std::strcpy(files[i], entries[i].file.c_str());
  }
}

Entries get_list(const char (*dirs)[SLOT_SIZE], const char (*files)[SLOT_SIZE]) {
  Entries entries;
  for (int i = 0; i < LIST_SLOTS && dirs[i][0] != 0; ++i) entries.push_back({dirs[i], files[i]});
  return entries;
}

bool operator==(const Entry& a, const Entry& b) { return a.dir == b.dir && a.file == b.file; }
void PrintTo(const Entry& e, std::ostream* os) { *os << e.dir << e.file; }

// The lists as they stand behind the stream's ending zero.
std::string stored_lists(const Entries& include, const Entries& exclude) {
  std::string bytes("SEL\x01", 4);
  for (const Entries* list : {&include, &exclude}) {
    for (const Entry& e : *list) bytes += e.dir + '\0' + e.file + '\0';
    bytes += '\0';
  }
  return bytes;
}

const Entries kInclude = {{"?:*\\", "*.BAK"}, {"C:\\DOS\\", "*.*"}};
const Entries kExclude = {{"A:*\\", "*.*"}};
const std::string kRecords = "dC:\\fX.BAK";

class Carried : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    std::memset(&state, 0, sizeof state);
    // Behind the stream, memory still holds the rest of the other PC's list.
    std::memset(list_area.bytes, FILE_RECORD, LIST_AREA_SIZE);
    std::memcpy(list_area.bytes, "*NAMES", LIST_MARKER_LENGTH);
  }
  // Back to the area as built and no carried lists, for whatever runs next.
  void TearDown() override {
    std::memset(&state, 0, sizeof state);
    std::memset(list_area.bytes, 0, LIST_AREA_SIZE);
    std::memcpy(list_area.bytes, "*NAMES*", 7);
    CleanRun::TearDown();
  }
  // The stored list: `records`, the zero that ends them, then `behind`, up
  // to the area's end at most; zeros after it.
  void set_area(const std::string& records, const std::string& behind) {
    std::memset(list_area.bytes + LIST_MARKER_LENGTH, 0, LIST_AREA_SIZE - LIST_MARKER_LENGTH);
    std::string bytes = records + '\0' + behind;
    std::memcpy(list_area.bytes + LIST_MARKER_LENGTH, bytes.data(), std::min(bytes.size(), size_t(LIST_AREA_SIZE - LIST_MARKER_LENGTH)));
  }
  // Pass 2 collected `records`; this run's lists are `include` and `exclude`.
  void collected(const std::string& records, const Entries& include, const Entries& exclude) {
    std::memcpy(list_area.bytes + LIST_MARKER_LENGTH, records.data(), records.size());
    state.list_length = static_cast<uint16_t>(LIST_MARKER_LENGTH + records.size());
    put_list(state.include_dirs, state.include_files, include);
    put_list(state.exclude_dirs, state.exclude_files, exclude);
  }
  Entries carried_include() const { return get_list(state.carried_include_dirs, state.carried_include_files); }
  Entries carried_exclude() const { return get_list(state.carried_exclude_dirs, state.carried_exclude_files); }
};

// The lists follow the stream's zero, and the save takes them too; read at
// the next start, they are the other PC's lists.
TEST_F(Carried, StoredListsReadBackAsTheOtherPcs) {
  collected(kRecords, kInclude, kExclude);
  store_selection();
  const std::string behind = stored_lists(kInclude, kExclude);
  EXPECT_EQ(state.save_length, LIST_MARKER_LENGTH + kRecords.size() + 1 + behind.size());
  EXPECT_EQ(std::string(list_area.bytes + LIST_MARKER_LENGTH, state.save_length - LIST_MARKER_LENGTH), kRecords + '\0' + behind);

  read_carried_selection();
  EXPECT_EQ(state.carried_selection, 1);
  EXPECT_EQ(carried_include(), kInclude);
  EXPECT_EQ(carried_exclude(), kExclude);
}

// An empty list carries its lists too, right behind index 6.
TEST_F(Carried, EmptyListCarriesItsLists) {
  collected("", kInclude, {});
  store_selection();
  EXPECT_EQ(list_area.bytes[LIST_MARKER_LENGTH], 0);
  read_carried_selection();
  EXPECT_EQ(state.carried_selection, 1);
  EXPECT_EQ(carried_include(), kInclude);
  EXPECT_EQ(carried_exclude(), Entries{});
}

// Lists that would pass the area's end are left out: the save takes the
// stream alone, and zeros behind it.
TEST_F(Carried, ListsThatDoNotFitAreLeftOut) {
  const size_t need = 1 + stored_lists(kInclude, kExclude).size();
  for (size_t room : {need, need - 1}) {
    SCOPED_TRACE(room);
    collected("", kInclude, kExclude);
    state.list_length = static_cast<uint16_t>(LIST_AREA_SIZE - room);
    store_selection();
    EXPECT_EQ(state.save_length, room == need ? LIST_AREA_SIZE : state.list_length);
  }
  state.list_length = LIST_AREA_SIZE - 1;  // a full stream
  store_selection();
  EXPECT_EQ(state.save_length, state.list_length);
}

// Lists the command line could not have built are not stored: the next run
// could not read them back.
TEST_F(Carried, UnreadableListsAreNotStored) {
  collected(kRecords, {{"?:*\\", "*.\x1b"}}, {});
  store_selection();
  EXPECT_EQ(state.save_length, state.list_length);
}

// What a program file may hold behind its stream.
struct BehindCase {
  const char* label;
  std::string records;  // the stream
  std::string behind;   // the bytes behind its zero
  bool read;            // they read as the other PC's lists
};
void PrintTo(const BehindCase& c, std::ostream* os) { *os << c.label; }

class Behind : public Carried, public ::testing::WithParamInterface<BehindCase> {};

TEST_P(Behind, CountAsListsOnlyWhenWhole) {
  const BehindCase& c = GetParam();
  set_area(c.records, c.behind);
  std::memcpy(state.carried_include_dirs[0], "X:\\", 4);  // whatever an earlier reading left
  read_carried_selection();
  EXPECT_EQ(state.carried_selection, c.read ? 1 : 0);
  if (!c.read) {
    EXPECT_EQ(carried_include(), Entries{});
    EXPECT_EQ(carried_exclude(), Entries{});
  }
}

std::string pattern(size_t length, char c) { return std::string(length, c); }

Entries many(int count) {
  Entries entries;
  for (int i = 0; i < count; ++i) entries.push_back({"C:\\" + pattern(59, 'D') + "\\", pattern(63, 'F')});
  return entries;
}

// A stream long enough that the lists behind it end `cut` bytes past the
// area's end.
std::string stream_before_the_end(size_t cut) {
  return std::string(LIST_AREA_SIZE - LIST_MARKER_LENGTH - 1 - stored_lists(kInclude, {}).size() + cut, 'X');
}

const std::string kTag("SEL\x01", 4);

INSTANTIATE_TEST_SUITE_P(
    Bytes, Behind,
    ::testing::Values(
        BehindCase{"whole", kRecords, stored_lists(kInclude, kExclude), true},
        BehindCase{"full_lists", kRecords, stored_lists(many(LIST_SLOTS), many(LIST_SLOTS)), true},
        BehindCase{"as_built", "*", "", false},
        BehindCase{"saved_without_lists", kRecords, "", false},
        BehindCase{"no_zero_in_the_area", std::string(LIST_AREA_SIZE, FILE_RECORD), "", false},
        BehindCase{"other_tag", kRecords, "SEL\x02" + stored_lists(kInclude, {}).substr(4), false},
        BehindCase{"no_include_entry", kRecords, stored_lists({}, kExclude), false},
        BehindCase{"lower_case", kRecords, stored_lists({{"?:*\\", "*.bak"}}, {}), false},
        BehindCase{"control_byte", kRecords, stored_lists({{"?:*\\", "*.\x1b[2J"}}, {}), false},
        BehindCase{"directory_without_backslash", kRecords, stored_lists({{"C:\\DOS", "*.*"}}, {}), false},
        BehindCase{"directory_without_colon", kRecords, stored_lists({{"C\\DOS\\", "*.*"}}, {}), false},
        BehindCase{"backslash_in_file_pattern", kRecords, stored_lists({{"C:\\", "DOS\\*.*"}}, {}), false},
        BehindCase{"empty_file_pattern", kRecords, stored_lists({{"C:\\", ""}}, {}), false},
        BehindCase{"directory_of_64", kRecords, stored_lists({{"C:\\" + pattern(60, 'D') + "\\", "*.*"}}, {}),
                   false},
        BehindCase{"file_of_64", kRecords, stored_lists({{"C:\\", pattern(64, 'F')}}, {}), false},
        BehindCase{"include_of_66", kRecords, stored_lists(many(LIST_SLOTS + 1), {}), false},
        BehindCase{"exclude_of_66", kRecords, stored_lists(kInclude, many(LIST_SLOTS + 1)), false},
        BehindCase{"tag_alone", kRecords, kTag, false},
        BehindCase{"ending_at_the_area_end", stream_before_the_end(0), stored_lists(kInclude, {}), true},
        BehindCase{"cut_by_the_area_end", stream_before_the_end(1), stored_lists(kInclude, {}), false},
        BehindCase{"tag_cut_by_the_area_end", std::string(LIST_AREA_SIZE - LIST_MARKER_LENGTH - 3, 'X'), "SE", false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
