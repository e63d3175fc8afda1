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

#include "namelist/left_out.h"
#include "namelist/namelist.h"
#include "run/state.h"
#include "tests/support/clean_run.h"
#include "tests/support/list_bytes.h"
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

// The SYS block this PC's save puts behind the selection and the identity:
// the system and the name rule's version.
const std::string kSystem("SYS\x01LINUX\0" "3\0\0", 13);

const Entries kInclude = {{"?:*\\", "*.BAK"}, {"C:\\DOS\\", "*.*"}};
const Entries kExclude = {{"A:*\\", "*.*"}};
const std::string kRecords = "dC:\\fX.BAK";

class Carried : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    std::memset(&state, 0, sizeof state);
    // Behind the stream, memory still holds the rest of the other PC's list.
    fill_list(0, LIST_AREA_SIZE, FILE_RECORD);
    put_list_bytes(0, "*NAMES", LIST_MARKER_LENGTH);
  }
  // Back to the area as built and no carried lists, for whatever runs next.
  void TearDown() override {
    std::memset(&state, 0, sizeof state);
    fill_list(0, LIST_AREA_SIZE, 0);
    put_list_bytes(0, "*NAMES*", 7);
    CleanRun::TearDown();
  }
  // The stored list: `records`, the zero that ends them, then `behind`, up
  // to the area's end at most; zeros after it.
  void set_area(const std::string& records, const std::string& behind) {
    fill_list(LIST_MARKER_LENGTH, LIST_AREA_SIZE - LIST_MARKER_LENGTH, 0);
    std::string bytes = records + '\0' + behind;
    put_list_bytes(LIST_MARKER_LENGTH, bytes.data(), std::min(bytes.size(), size_t(LIST_AREA_SIZE - LIST_MARKER_LENGTH)));
  }
  // Pass 2 collected `records`; this run's lists are `include` and `exclude`.
  void collected(const std::string& records, const Entries& include, const Entries& exclude) {
    put_list_bytes(LIST_MARKER_LENGTH, records.data(), records.size());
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
  const std::string behind = stored_lists(kInclude, kExclude) + kSystem;
  EXPECT_EQ(state.save_length, LIST_MARKER_LENGTH + kRecords.size() + 1 + behind.size());
  EXPECT_EQ(list_text(LIST_MARKER_LENGTH, state.save_length - LIST_MARKER_LENGTH), kRecords + '\0' + behind);

  read_carried_selection();
  EXPECT_EQ(state.carried_selection, 1);
  EXPECT_EQ(carried_include(), kInclude);
  EXPECT_EQ(carried_exclude(), kExclude);
}

// An empty list carries its lists too, right behind index 6.
TEST_F(Carried, EmptyListCarriesItsLists) {
  collected("", kInclude, {});
  store_selection();
  EXPECT_EQ(dos_list_get(LIST_MARKER_LENGTH), 0);
  read_carried_selection();
  EXPECT_EQ(state.carried_selection, 1);
  EXPECT_EQ(carried_include(), kInclude);
  EXPECT_EQ(carried_exclude(), Entries{});
}

// Lists that would pass the area's end are not dropped: the run ends with
// the overflow, as for a stream that does not fit.
TEST_F(Carried, ListsThatDoNotFitOverflow) {
  const size_t need = 1 + stored_lists(kInclude, kExclude).size() + kSystem.size();
  for (size_t room : {need, need - 1, size_t(1)}) {
    SCOPED_TRACE(room);
    Seam seam;
    seam.refuse_memory();  // the area alone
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
  state.list_length = static_cast<uint16_t>(LIST_AREA_SIZE - 1 - kSystem.size());
  store_selection();
  EXPECT_EQ(state.save_length, state.list_length + 1 + kSystem.size());

  collected(kRecords, everything, kExclude);
  store_selection();
  EXPECT_EQ(state.save_length,
            LIST_MARKER_LENGTH + kRecords.size() + 1 + stored_lists(everything, kExclude).size() + kSystem.size());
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
    const std::string saved = list_text(LIST_MARKER_LENGTH, state.save_length - LIST_MARKER_LENGTH);
    const std::string front = kRecords + '\0' + lists + this_pc() + kSystem;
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
  EXPECT_EQ(list_text(stream_end, state.save_length - stream_end),
            std::string(reinterpret_cast<const char*>(expected), sizeof expected) + kSystem);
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
  seam.refuse_memory();  // the area alone
  read_carried_selection();
  collected("", {{"?:*\\", "*.*"}}, {});
  state.list_length = static_cast<uint16_t>(LIST_AREA_SIZE - this_pc().size() - kSystem.size());
  EXPECT_EQ(exit_code_of([] { store_selection(); }), 1);
  EXPECT_NE(seam.output().find("Buffer Overflow"), std::string::npos);
}

// A pattern holding the marker's six bytes is stored without them and
// reads back whole.
TEST_F(Carried, PatternHoldingTheMarkerReadsBackWithoutASecondMarker) {
  const Entries include = {{"C:\\*NAMES\\", "**NAMES*NAMES"}};
  collected(kRecords, include, {});
  store_selection();
  const std::string area = list_text(0, LIST_AREA_SIZE);
  EXPECT_EQ(area.find("*NAMES", 1), std::string::npos);
  read_carried_selection();
  EXPECT_EQ(carried_include(), include);
}

// ----- the system that saved the list

// Half an upper-case table's text: bytes 80h + from ... as upper(i), 128
// hex digits.
std::string table_text(unsigned char (*upper)(int), int from) {
  std::string text;
  const char* hex = "0123456789ABCDEF";
  for (int i = from; i < from + DOS_UPPER_TABLE_SIZE / 2; i++) {
    text += hex[upper(i) >> 4];
    text += hex[upper(i) & 15];
  }
  return text;
}
unsigned char table_437(int i) { return static_cast<unsigned char>(i == 2 ? 0x90 : 0x80 + i); }  // é is É
const std::string kLow437 = table_text(table_437, 0), kHigh437 = table_text(table_437, 64);

// A SYS block of `texts`, ended by the empty text.
std::string system_block(const std::vector<std::string>& texts) {
  std::string bytes("SYS\x01", 4);
  for (const std::string& t : texts) bytes += t + '\0';
  return bytes + '\0';
}

// A DOS PC's save stores its code page and table, which the other PC reads
// back with the system and the rule's version.
TEST_F(Carried, TheSystemThatSavedTheListReadsBack) {
  collected(kRecords, {{"?:*\\", "*.*"}}, {});
  state.code_page = 437;
  state.upper_known = 1;
  for (int i = 0; i < DOS_UPPER_TABLE_SIZE; i++) state.upper[i] = table_437(i);
  store_selection();
  EXPECT_EQ(list_text(LIST_MARKER_LENGTH, state.save_length - LIST_MARKER_LENGTH),
            kRecords + '\0' + system_block({"LINUX", "3", "437", kLow437, kHigh437}));
  read_carried_selection();
  EXPECT_EQ(state.other_system, SYSTEM_LINUX);
  EXPECT_EQ(state.other_rule, 3);
  EXPECT_EQ(state.other_code_page, 437);
  ASSERT_EQ(state.other_upper_known, 1);
  EXPECT_EQ(state.other_upper[2], 0x90);
  EXPECT_EQ(state.other_upper[3], 0x83);
  EXPECT_EQ(state.code_page, 0) << "this PC's own, taken again at start: Linux keeps no code page";
}

// What a list may hold behind its stream, and what it says of the system
// that saved it.
struct SystemCase {
  const char* label;
  std::string behind;  // the bytes behind the stream's zero
  uint8_t system;      // SystemKind read
  uint8_t rule;
  uint16_t page;
  bool table;
};
void PrintTo(const SystemCase& c, std::ostream* os) { *os << c.label; }

class SystemRead : public Carried, public ::testing::WithParamInterface<SystemCase> {};

TEST_P(SystemRead, SaysWhatTheBlockSays) {
  const SystemCase& c = GetParam();
  state.other_system = SYSTEM_WINDOWS;  // whatever an earlier reading left
  state.other_rule = 9;
  set_area(kRecords, c.behind);
  read_carried_selection();
  EXPECT_EQ(state.other_system, c.system);
  EXPECT_EQ(state.other_rule, c.rule);
  EXPECT_EQ(state.other_code_page, c.page);
  EXPECT_EQ(state.other_upper_known, c.table ? 1 : 0);
}

const std::string kUnknownBlock = std::string("XYZ\x01", 4) + "whatever" + '\0' + "more" + '\0' + '\0';

INSTANTIATE_TEST_SUITE_P(
    Bytes, SystemRead,
    ::testing::Values(
        SystemCase{"none", "", SYSTEM_UNKNOWN, 2, 0, false},
        SystemCase{"behind_the_lists", stored_lists(kInclude, {}) + system_block({"WINDOWS", "3"}), SYSTEM_WINDOWS,
                   3, 0, false},
        SystemCase{"alone", system_block({"LINUX", "3"}), SYSTEM_LINUX, 3, 0, false},
        SystemCase{"dos_with_its_table", system_block({"DOS", "3", "850", kLow437, kHigh437}), SYSTEM_DOS, 3, 850, true},
        SystemCase{"dos_without_a_table", system_block({"DOS", "3", "437"}), SYSTEM_DOS, 3, 437, false},
        SystemCase{"system_not_known", system_block({"OS2", "3"}), SYSTEM_UNKNOWN, 3, 0, false},
        SystemCase{"texts_of_a_later_build", system_block({"DOS", "3", "437", kLow437, kHigh437, "MORE"}), SYSTEM_DOS, 3,
                   437, true},
        SystemCase{"behind_an_unknown_block", kUnknownBlock + system_block({"LINUX", "4"}), SYSTEM_LINUX, 4, 0,
                   false},
        SystemCase{"behind_another_identity", std::string("PCI\x01", 4) + std::string(8, '\x81') +
                                                  system_block({"LINUX", "3"}),
                   SYSTEM_LINUX, 3, 0, false},
        // malformed: the block counts as absent
        SystemCase{"rule_not_a_number", system_block({"LINUX", "3a"}), SYSTEM_UNKNOWN, 2, 0, false},
        SystemCase{"rule_missing", system_block({"LINUX"}), SYSTEM_UNKNOWN, 2, 0, false},
        SystemCase{"page_zero", system_block({"DOS", "3", "0"}), SYSTEM_UNKNOWN, 2, 0, false},
        SystemCase{"table_one_digit_short", system_block({"DOS", "3", "437", kLow437, kHigh437.substr(1)}),
                   SYSTEM_UNKNOWN, 2, 0, false},
        SystemCase{"table_half_missing", system_block({"DOS", "3", "437", kLow437}), SYSTEM_UNKNOWN, 2, 0, false},
        SystemCase{"table_in_lower_case", system_block({"DOS", "3", "437", kLow437, std::string(128, 'a')}),
                   SYSTEM_UNKNOWN, 2, 0, false},
        SystemCase{"control_byte", system_block({"LINUX\x1b", "3"}), SYSTEM_UNKNOWN, 2, 0, false},
        SystemCase{"text_of_256", system_block({"LINUX", "3", std::string(256, '7')}), SYSTEM_UNKNOWN, 2, 0, false},
        SystemCase{"behind_a_malformed_block", std::string("XYZ\x01", 4) + "bad\x07" + '\0' + '\0' +
                                                   system_block({"LINUX", "3"}),
                   SYSTEM_UNKNOWN, 2, 0, false},
        SystemCase{"tag_of_another_version", std::string("SYS\x02", 4) + "LINUX" + '\0' + "3" + '\0' + '\0',
                   SYSTEM_UNKNOWN, 2, 0, false},
        SystemCase{"behind_unreadable_lists", stored_lists({{"?:*\\", "*.bak"}}, {}) + system_block({"LINUX", "3"}),
                   SYSTEM_UNKNOWN, 2, 0, false}),
    [](const auto& info) { return std::string(info.param.label); });

// The blocks stay inside the area: one cut by its end counts as absent.
TEST_F(Carried, SystemBlockCutByTheAreaEndIsAbsent) {
  const std::string block = system_block({"LINUX", "3"});
  for (size_t cut : {size_t(0), size_t(1), size_t(5)}) {
    SCOPED_TRACE(cut);
    set_area(std::string(LIST_AREA_SIZE - LIST_MARKER_LENGTH - 1 - block.size() + cut, 'X'), block);
    read_carried_selection();
    EXPECT_EQ(state.other_rule, cut == 0 ? 3 : 2);
  }
}

// ----- long names' bases

// Pass 2 as the walk hands its records over, host names beside them, with
// a selection of everything.
void pass_2_of(const std::vector<Record>& records) {
  Seam seam;  // the status line
  std::memset(&state.selection, 0, sizeof state.selection);
  put_list(state.selection.include, {{"?:*\\", "*.*"}});
  begin_list();
  for (const Record& r : records) store_record(r);
}

const std::vector<Record> kLongNames = {
    {DIRECTORY_RECORD, "C:\\", "C:\\"},
    {FILE_RECORD, "MU4JUKN0.DOC", "C:\\", "My Letter.docx"},
    {FILE_RECORD, "MPMK1VHO.DOC", "C:\\", "My Letter 2.docx"},  // the same basis: kept once
    {FILE_RECORD, "README.TXT", "C:\\", "readme.txt"},          // an 8.3 name: none
    {FILE_RECORD, "CR96DD45.TXT", "C:\\", "caf\xC3\xA9.txt"},  // its own name in the code page
    {DIRECTORY_RECORD, "C:\\DOCS\\", "C:\\DOCS\\"},            // no long name: no header
    {FILE_RECORD, "A.TXT", "C:\\DOCS\\", "a.txt"},
    {DIRECTORY_RECORD, "C:\\METH430I\\", "C:\\My Folder\\"},
    {FILE_RECORD, "NCENK2QT.TXT", "C:\\My Folder\\", "notes long name.txt"},
};

// Read back, the bases of the directory whose 'd' stands at `folder` (in
// decimal) begin with its own name's, MYFOLDER; *cursor stands behind it.
void expect_folder_basis(const std::string& folder, ListPos* cursor) {
  LongNameBase base;
  ASSERT_TRUE(find_bases(static_cast<ListPos>(std::stoul(folder)), cursor));
  ASSERT_TRUE(next_base(cursor, &base));
  EXPECT_TRUE(base.folder);
  EXPECT_STREQ(base.basis, "MYFOLDER");
}

// The bases of the long names pass 2 stored follow the system block, a
// header for each directory that has any, in the order of the stream,
// each basis once a directory; read back, each directory's are found.
TEST_F(Carried, LongNamesBasesFollowTheSystem) {
  pass_2_of(kLongNames);
  const std::string records = list_text(LIST_MARKER_LENGTH, state.list_length - LIST_MARKER_LENGTH);
  const std::string folder = std::to_string(LIST_MARKER_LENGTH + records.find("dC:\\METH430I\\"));
  store_selection();
  const std::string bases = std::string("LNB\x01", 4) + "437" + '\0' + "d6" + '\0' + "MYLETTER.DOC" + '\0' +
                            "=CAF\x90.TXT" + '\0' + "d" + folder + '\0' + "/MYFOLDER" + '\0' + "NOTESLON.TXT" +
                            '\0' + '\0';
  EXPECT_EQ(list_text(LIST_MARKER_LENGTH, state.save_length - LIST_MARKER_LENGTH),
            records + '\0' + kSystem + bases);
  EXPECT_EQ(state.bases_length, 0) << "moved behind the system";

  read_carried_selection();
  ListPos cursor = 0;
  LongNameBase base;
  expect_folder_basis(folder, &cursor);
  ASSERT_TRUE(next_base(&cursor, &base));
  EXPECT_FALSE(base.folder || base.own);
  EXPECT_STREQ(base.basis, "NOTESLON");
  EXPECT_STREQ(base.extension, "TXT");
  EXPECT_FALSE(next_base(&cursor, &base));
  EXPECT_FALSE(find_bases(LIST_MARKER_LENGTH + static_cast<unsigned>(records.find("dC:\\DOCS\\")), &cursor));
}

// The bases are made in the code page the DOS PC's list told (Ø is a
// letter of 850, not of 437), and a list that passed one on tells it too;
// without either, in DOS's own 437.
TEST_F(Carried, BasesAreMadeInTheCodePageADosPcTold) {
  const std::vector<Record> oil = {{DIRECTORY_RECORD, "C:\\", "C:\\"},
                                   {FILE_RECORD, "_JP8638K.TXT", "C:\\", "\xC3\x98l.txt"}};
  struct Case {
    std::string behind;  // what the list read at start holds behind its stream
    std::string bases;   // the bases saved
  };
  const Case cases[] = {
      {system_block({"DOS", "3", "850"}), std::string("850") + '\0' + "d6" + '\0' + "=\x9DL.TXT"},
      {kSystem + std::string("LNB\x01", 4) + "850" + '\0' + '\0', std::string("850") + '\0' + "d6" + '\0' + "=\x9DL.TXT"},
      {kSystem, std::string("437") + '\0' + "d6" + '\0' + "_L.TXT"},
      {system_block({"DOS", "3", "737"}), std::string("437") + '\0' + "d6" + '\0' + "_L.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bases);
    set_area("dC:\\", c.behind);
    read_carried_selection();
    pass_2_of(oil);
    store_selection();
    const std::string saved = list_text(0, state.save_length);
    EXPECT_NE(saved.find(std::string("LNB\x01", 4) + c.bases + '\0' + '\0'), std::string::npos) << saved;
  }
}

// Records taken back in pass 2 take their bases with them: a directory
// stored later in their place gets its own.
TEST_F(Carried, BasesOfRecordsTakenBackGoWithThem) {
  pass_2_of(kLongNames);
  const std::string records = list_text(LIST_MARKER_LENGTH, state.list_length - LIST_MARKER_LENGTH);
  const unsigned folder = LIST_MARKER_LENGTH + static_cast<unsigned>(records.find("dC:\\METH430I\\"));
  state.list_length = static_cast<uint16_t>(folder);
  forget_bases_from(folder);
  Seam seam;
  store_record({DIRECTORY_RECORD, "C:\\OJC8DHPE\\", "C:\\Other Folder\\"});
  store_record({FILE_RECORD, "NCENK2QT.TXT", "C:\\Other Folder\\", "notes long name.txt"});
  store_selection();
  const std::string saved = list_text(0, state.save_length);
  const std::string kept = std::string(1, 'd') + std::to_string(folder) + '\0' + "/OTHERFOL" + '\0' + "NOTESLON.TXT" +
                           '\0' + '\0';
  EXPECT_NE(saved.find("=CAF\x90.TXT" + std::string(1, '\0') + kept), std::string::npos) << saved;
  EXPECT_EQ(saved.find("/MYFOLDER"), std::string::npos) << saved;
}

// A directory's bases hold each text once, in the order first met, however
// many texts the directory has: a repeat is found among its texts both
// while they are few and once they are more than 6,000 (each basis here
// met twice in a row).
TEST_F(Carried, EachBasisIsKeptOnceInADirectoryOfManyLongNames) {
  constexpr int kBases = 7000;
  std::vector<std::string> names;
  for (int i = 0; i < kBases; i++)
    for (const char* tail : {" x.txt", " y.txt"})
      names.push_back(std::string(1, 'a').append(std::to_string(1000000 + i)).append(tail));
  std::vector<Record> records = {{DIRECTORY_RECORD, "C:\\", "C:\\"}};
  for (const std::string& name : names) records.push_back({FILE_RECORD, "A10000~1.TXT", "C:\\", name.c_str()});
  pass_2_of(records);
  store_selection();
  std::string bases = std::string("LNB\x01", 4) + "437" + '\0' + "d6" + '\0';
  for (int i = 0; i < kBases; i++) bases.append("A").append(std::to_string(1000000 + i)).append(".TXT").push_back('\0');
  bases += '\0';
  const std::string saved = list_text(0, state.save_length);
  EXPECT_NE(saved.find(bases), std::string::npos);
  EXPECT_EQ(saved.find("LNB"), saved.rfind("LNB"));
}

// A folder left out takes the bases of what pass 2 stored of it with its
// records; the bases kept before it and after it lie in front of the
// folders left out, and the save stores the blocks in their order: the
// system, the bases, the folders left out.
TEST_F(Carried, FolderLeftOutTakesItsBasesAndTheOthersStayInFront) {
  std::vector<Record> records = kLongNames;
  records.push_back({LEFT_OUT_DIRECTORY, "C:\\METH430I\\", "C:\\My Folder\\"});
  records.push_back({DIRECTORY_RECORD, "C:\\OJC8DHPE\\", "C:\\Other Folder\\"});
  records.push_back({FILE_RECORD, "NCENK2QT.TXT", "C:\\Other Folder\\", "notes long name.txt"});
  pass_2_of(records);
  const std::string stream = list_text(LIST_MARKER_LENGTH, state.list_length - LIST_MARKER_LENGTH);
  const size_t at = stream.find("dC:\\OJC8DHPE\\");
  ASSERT_NE(at, std::string::npos) << stream;
  EXPECT_EQ(stream.find("METH430I"), std::string::npos) << stream;
  const std::string folder = std::to_string(LIST_MARKER_LENGTH + at);
  store_selection();
  const std::string bases = std::string("LNB\x01", 4) + "437" + '\0' + "d6" + '\0' + "MYLETTER.DOC" + '\0' +
                            "=CAF\x90.TXT" + '\0' + "d" + folder + '\0' + "/OTHERFOL" + '\0' + "NOTESLON.TXT" +
                            '\0' + '\0';
  const std::string left_out = std::string("OUT\x01", 4) + "C:\\METH430I\\" + '\0' + "unreadable" + '\0' + '\0';
  EXPECT_EQ(list_text(LIST_MARKER_LENGTH, state.save_length - LIST_MARKER_LENGTH),
            stream + '\0' + kSystem + bases + left_out);
}

// The bases count against the area: a stream that runs into them, bases
// that run into the stream, or a folder left out that finds no room in
// front of them, overflow.
TEST_F(Carried, BasesThatDoNotFitWithTheStreamOverflow) {
  Seam seam;
  seam.refuse_memory();  // the area alone
  EXPECT_EQ(exit_code_of([] {
              pass_2_of(kLongNames);
              state.list_length = static_cast<uint16_t>(LIST_AREA_SIZE - state.bases_length - 14);
              store_record({FILE_RECORD, "F0000001.TXT"});  // 13 bytes: fits
              store_record({FILE_RECORD, "X"});
            }),
            1);
  EXPECT_NE(seam.output().find("Buffer Overflow"), std::string::npos);
  EXPECT_EQ(exit_code_of([] {
              pass_2_of({{DIRECTORY_RECORD, "C:\\", "C:\\"}});
              state.list_length = LIST_AREA_SIZE - 20;
              store_record({FILE_RECORD, "MU4JUKN0.DOC", "C:\\", "My Letter.docx"});
            }),
            1);
  pass_2_of(kLongNames);
  state.list_length = static_cast<uint16_t>(bases_start() - 12);
  EXPECT_EQ(exit_code_of([] { store_record({LEFT_OUT_DIRECTORY, "C:\\A\\", nullptr, nullptr, LEFT_OUT_LOOP}); }), -1)
      << "its eleven bytes and the stream's zero fit in front of the bases, which move down";
  EXPECT_EQ(exit_code_of([] { store_record({LEFT_OUT_DIRECTORY, "C:\\B\\", nullptr, nullptr, LEFT_OUT_LOOP}); }), 1)
      << "no room left in front of the bases";
}

// ----- a list beyond the area

// `count` file records F<first>.TXT and on, as the walk hands them, and
// their bytes in the stream.
std::string store_files(int first, int count) {
  std::string stream;
  char name[16];
  for (int i = first; i < first + count; i++) {
    std::snprintf(name, sizeof name, "F%07d.TXT", i);
    store_record({FILE_RECORD, name});
    stream += 'f' + std::string(name);
  }
  return stream;
}

// Pass 2 stores past the area: the memory grows while the stream meets the
// long names' bases and the folders left out kept at its end, which stay
// whole; a folder stored across a growth is taken back whole; the save's
// blocks follow as for a list in the area, a header naming a position
// beyond 16 bits; and read back, the other PC finds them.
TEST_F(Carried, AListBeyondTheAreaKeepsItsBasesAndFoldersLeftOut) {
  Seam seam;  // the status line
  put_list(state.selection.include, {{"?:*\\", "*.*"}});
  begin_list();
  std::string stream = "dC:\\fMU4JUKN0.DOC";
  store_record({DIRECTORY_RECORD, "C:\\", "C:\\"});
  store_record({FILE_RECORD, "MU4JUKN0.DOC", "C:\\", "My Letter.docx"});
  store_record({LEFT_OUT_DIRECTORY, "C:\\LOOP\\", nullptr, nullptr, LEFT_OUT_LOOP});
  store_record({DIRECTORY_RECORD, "C:\\BIG\\", "C:\\BIG\\"});
  stream += "dC:\\BIG\\" + store_files(0, 4000);
  store_record({DIRECTORY_RECORD, "C:\\BIG\\PART\\", "C:\\BIG\\PART\\"});
  store_files(4000, 600);
  EXPECT_GT(dos_list_room(), ListPos{LIST_AREA_SIZE}) << "grown while storing the folder";
  store_record({LEFT_OUT_DIRECTORY, "C:\\BIG\\PART\\", nullptr, nullptr, LEFT_OUT_UNREADABLE});
  EXPECT_EQ(list_text(LIST_MARKER_LENGTH, state.list_length - LIST_MARKER_LENGTH), stream) << "taken back whole";
  store_record({DIRECTORY_RECORD, "C:\\BIG\\MORE\\", "C:\\BIG\\MORE\\"});
  stream += "dC:\\BIG\\MORE\\" + store_files(5000, 2000);
  const std::string folder = std::to_string(LIST_MARKER_LENGTH + stream.size());
  store_record({DIRECTORY_RECORD, "C:\\METH430I\\", "C:\\My Folder\\"});
  store_record({FILE_RECORD, "NCENK2QT.TXT", "C:\\My Folder\\", "notes long name.txt"});
  stream += "dC:\\METH430I\\fNCENK2QT.TXT";
  ASSERT_GT(stream.size(), 65535u);
  store_selection();
  const std::string bases = std::string("LNB\x01", 4) + "437" + '\0' + "d6" + '\0' + "MYLETTER.DOC" + '\0' + "d" +
                            folder + '\0' + "/MYFOLDER" + '\0' + "NOTESLON.TXT" + '\0' + '\0';
  const std::string left_out = std::string("OUT\x01", 4) + "C:\\LOOP\\" + '\0' + "loop" + '\0' + "C:\\BIG\\PART\\" +
                               '\0' + "unreadable" + '\0' + '\0';
  EXPECT_EQ(list_text(0, state.save_length), "*NAMES" + stream + '\0' + kSystem + bases + left_out);

  read_carried_selection();
  EXPECT_NE(left_out_on_other_pc("C:\\BIG\\PART\\X\\"), nullptr);
  ListPos cursor = 0;
  expect_folder_basis(folder, &cursor);
}

// A list that grew overflows once the memory cannot grow again, and a
// list that fits the area is stored there, the memory not grown.
TEST_F(Carried, AListOverflowsOnlyWhereItsMemoryCannotGrow) {
  Seam seam;
  put_list(state.selection.include, {{"?:*\\", "*.*"}});
  begin_list();
  store_record({DIRECTORY_RECORD, "C:\\"});
  store_files(0, 4000);
  EXPECT_EQ(dos_list_room(), ListPos{LIST_AREA_SIZE});
  store_files(4000, 1000);
  const ListPos grown = dos_list_room();
  EXPECT_GT(grown, ListPos{LIST_AREA_SIZE});
  seam.refuse_memory();
  EXPECT_EQ(exit_code_of([] { store_files(5000, 100000); }), 1);
  EXPECT_NE(seam.output().find("\nBuffer Overflow. Please specify fewer files to include.\n"), std::string::npos);
  EXPECT_EQ(dos_list_room(), grown);
  EXPECT_GT(state.list_length, grown - 14) << "up to the room's last record";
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
