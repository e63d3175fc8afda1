// The selection and the identity carried behind the stored stream:
// store_selection's bytes, the length it gives the save and its overflow,
// and read_carried_selection on what a program file may hold there, whole,
// missing, cut or crafted.
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "namelist/namelist.h"
#include "run/state.h"
#include "tests/support/clean_run.h"
#include "tests/support/seam.h"
#include "walk/walk.h"

namespace {

struct Entry {
  std::string dir;   // directory pattern
  std::string file;  // file pattern
};
using Entries = std::vector<Entry>;

void put_list(PatternList& list, const Entries& entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    std::strcpy(list.dirs[i], entries[i].dir.c_str());
    std::strcpy(list.files[i], entries[i].file.c_str());
  }
}

Entries get_list(const PatternList& list) {
  Entries entries;
  for (int i = 0; i < LIST_SLOTS && list.dirs[i][0] != 0; ++i) entries.push_back({list.dirs[i], list.files[i]});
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
    put_list(state.selection.include, include);
    put_list(state.selection.exclude, exclude);
  }
  Entries carried_include() const { return get_list(state.carried.include); }
  Entries carried_exclude() const { return get_list(state.carried.exclude); }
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

// Lists that would pass the area's end are not dropped: the run ends with
// the overflow, as for a stream that does not fit.
TEST_F(Carried, ListsThatDoNotFitOverflow) {
  const size_t need = 1 + stored_lists(kInclude, kExclude).size();
  for (size_t room : {need, need - 1, size_t(1)}) {
    SCOPED_TRACE(room);
    Seam seam;
    collected("", kInclude, kExclude);
    state.list_length = static_cast<uint16_t>(LIST_AREA_SIZE - room);
    const int code = exit_code_of([] { store_selection(); });
    EXPECT_EQ(code, room == need ? -1 : 1);
    if (room == need) {
      EXPECT_EQ(state.save_length, LIST_AREA_SIZE);
    } else {
      EXPECT_EQ(seam.output(), "\nBuffer Overflow. Please specify fewer files to include.\n");
    }
  }
}

// A selection of everything that excludes nothing reads the same stored or
// not: it is left out, at any room; with an exclude entry it is stored.
TEST_F(Carried, SelectionOfEverythingIsLeftOut) {
  const Entries everything = {{"?:*\\", "*.*"}};
  collected(kRecords, everything, {});
  state.list_length = LIST_AREA_SIZE - 1;
  store_selection();
  EXPECT_EQ(state.save_length, state.list_length);

  collected(kRecords, everything, kExclude);
  store_selection();
  EXPECT_EQ(state.save_length, LIST_MARKER_LENGTH + kRecords.size() + 1 + stored_lists(everything, kExclude).size());
}

// Lists the command line could not have built could not be read back: the
// run ends rather than drop them.
TEST_F(Carried, UnreadableListsEndTheRun) {
  Seam seam;
  collected(kRecords, {{"?:*\\", "*.\x1b"}}, {});
  EXPECT_EQ(exit_code_of([] { store_selection(); }), 1);
  EXPECT_NE(seam.output().find("cannot be stored with the list. Cancelled.\n"), std::string::npos);
}

// The identity that dos_pc_identity gives this PC, as the save stores it.
std::string this_pc() {
  uint64_t digest = 0;
  EXPECT_EQ(dos_pc_identity(&digest), 0);
  std::string bytes("PCI\x01", 4);
  for (int i = 0; i < 8; i++) bytes += static_cast<char>(0x80 | ((digest >> (7 * i)) & 0x7F));
  return bytes;
}

// The machine block, as the save ends the stored bytes with it on a PC
// that selects no drive.
std::string this_machine() {
  uint64_t digest = 0;
  EXPECT_EQ(dos_machine_identity(&digest), 0);
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(digest));
  return std::string("PCM\x01", 4) + text + '\0' + '\0';
}

// This PC's identity goes behind the lists, or right behind the zero when
// no lists are stored, and the machine block after it; read back on this
// PC, the list was saved here.  The selection block stays where a build
// without identities reads it.
TEST_F(Carried, IdentityFollowsTheListsAndTellsThisPc) {
  const Entries everything = {{"?:*\\", "*.*"}};
  for (const Entries& include : {kInclude, everything}) {
    SCOPED_TRACE(include.size());
    read_carried_selection();  // takes this PC's identity
    collected(kRecords, include, {});
    store_selection();
    const std::string lists = include.size() == 1 ? "" : stored_lists(include, {});
    const std::string saved(list_area.bytes + LIST_MARKER_LENGTH, state.save_length - LIST_MARKER_LENGTH);
    const std::string front = kRecords + '\0' + lists + this_pc();
    EXPECT_EQ(saved.substr(0, front.size()), front);
    EXPECT_EQ(saved.substr(saved.size() - this_machine().size()), this_machine());
    read_carried_selection();
    EXPECT_EQ(state.list_saved_here, 1);
    EXPECT_EQ(state.carried_selection, include.size() == 1 ? 0 : 1);
  }
}

// Another identity, a cut one, or one behind unreadable lists is not this
// PC's.
TEST_F(Carried, OtherIdentitiesAreNotThisPcs) {
  std::string other = this_pc();
  other[5] ^= 1;
  const std::string cut = this_pc().substr(0, 11);
  for (const std::string& behind :
       {other, stored_lists(kInclude, {}) + other, stored_lists({{"?:*\\", "*.bak"}}, {}) + this_pc()}) {
    set_area(kRecords, behind);
    read_carried_selection();
    EXPECT_EQ(state.list_saved_here, 0);
  }
  set_area(std::string(LIST_AREA_SIZE - LIST_MARKER_LENGTH - 1 - cut.size(), 'X'), cut);
  read_carried_selection();
  EXPECT_EQ(state.list_saved_here, 0);
}

// The identity byte for byte: the tag 'P' 'C' 'I' 1, then the digest's 56
// low bits, seven a byte from the lowest on, each byte's top bit set; its
// top eight bits are not stored.  The digest's groups of seven bits all
// differ, one of them all zeros and one all ones.
TEST_F(Carried, IdentityIsStoredByteForByte) {
  collected(kRecords, {{"?:*\\", "*.*"}}, {});
  state.identity_known = 1;
  state.identity = 0xA5D84E000AAABF81ull;
  store_selection();
  const unsigned char expected[] = {0, 'P', 'C', 'I', 0x01, 0x81, 0xFF, 0xAA, 0xD5, 0x80, 0xC0, 0x93, 0xEC};
  const size_t stream_end = LIST_MARKER_LENGTH + kRecords.size();
  EXPECT_EQ(std::string(list_area.bytes + stream_end, state.save_length - stream_end),
            std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

// Read back, the identity is this PC's only while every one of its bytes,
// the tag's too, holds every bit as stored.
TEST_F(Carried, EveryBitOfTheStoredIdentityIsRead) {
  const std::string stored = this_pc();
  set_area(kRecords, stored);
  read_carried_selection();
  ASSERT_EQ(state.list_saved_here, 1);
  for (size_t at = 0; at < stored.size(); at++) {
    for (int bit = 0; bit < 8; bit++) {
      SCOPED_TRACE(testing::Message() << "byte " << at << ", bit " << bit);
      std::string changed = stored;
      changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
      set_area(kRecords, changed);
      read_carried_selection();
      EXPECT_EQ(state.list_saved_here, 0);
    }
  }
}

// The identity needs room too: without it, the same list saved again here
// would compare with itself.
TEST_F(Carried, IdentityThatDoesNotFitOverflows) {
  Seam seam;
  read_carried_selection();
  collected("", {{"?:*\\", "*.*"}}, {});
  state.list_length = static_cast<uint16_t>(LIST_AREA_SIZE - this_pc().size());
  EXPECT_EQ(exit_code_of([] { store_selection(); }), 1);
  EXPECT_NE(seam.output().find("Buffer Overflow"), std::string::npos);
}

// A pattern holding the marker's six bytes is stored without them and
// reads back whole.
TEST_F(Carried, PatternHoldingTheMarkerReadsBackWithoutASecondMarker) {
  const Entries include = {{"C:\\*NAMES\\", "**NAMES*NAMES"}};
  collected(kRecords, include, {});
  store_selection();
  const std::string area(list_area.bytes, LIST_AREA_SIZE);
  EXPECT_EQ(area.find("*NAMES", 1), std::string::npos);
  read_carried_selection();
  EXPECT_EQ(carried_include(), include);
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
  std::memcpy(state.carried.include.dirs[0], "X:\\", 4);  // whatever an earlier reading left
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
        BehindCase{"escape_not_after_a_star", kRecords, stored_lists({{"?:*\\", "XnAMES"}}, {}), false},
        BehindCase{"escape_of_no_marker", kRecords, stored_lists({{"?:*\\", "*nAME"}}, {}), false},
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
