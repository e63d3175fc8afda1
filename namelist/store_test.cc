// store_record: the list begun, records appended behind each other, the
// overflow one byte before the area's end, and the empty-list test.
#include <cstring>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "namelist/namelist.h"
#include "run/state.h"
#include "tests/support/clean_run.h"
#include "tests/support/list_bytes.h"
#include "tests/support/seam.h"
#include "walk/walk.h"

namespace {

class StoreRecord : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    state.list_length = LIST_MARKER_LENGTH;
    seam_.piped();
  }
  std::string area(size_t from, size_t count) const { return list_text(from, count); }

  Seam seam_;
};

// The worked example's records, in the order the walk hands them over.
TEST_F(StoreRecord, WorkedExample) {
  store_record({DIRECTORY_RECORD, "C:\\"});
  store_record({FILE_RECORD, "README.TXT"});
  store_record({FILE_RECORD, "NOTES.DOC"});
  store_record({DIRECTORY_RECORD, "C:\\WORK\\"});
  store_record({FILE_RECORD, "PLAN.TXT"});
  EXPECT_EQ(state.list_length, 49);
  EXPECT_EQ(area(0, 50), std::string("*NAMESdC:\\fREADME.TXTfNOTES.DOCdC:\\WORK\\fPLAN.TXT\0", 50));
}

// Pass 2 begins its list afresh, whatever was counted before.
TEST_F(StoreRecord, BeginListStartsTheStreamRightBehindTheMarker) {
  state.list_length = 999;
  begin_list();
  EXPECT_EQ(state.list_length, LIST_MARKER_LENGTH);
  store_record({DIRECTORY_RECORD, "C:\\"});
  EXPECT_EQ(area(0, state.list_length), "*NAMESdC:\\");
}

// One byte always stays free for the zero that ends the stored stream.
TEST_F(StoreRecord, CapacityEdge) {
  state.list_length = LIST_AREA_SIZE - 10;  // 54990
  store_record({FILE_RECORD, "ABCDEFGH"});            // nine bytes: the last lands on 54998
  EXPECT_EQ(state.list_length, LIST_AREA_SIZE - 1);
  EXPECT_EQ(area(LIST_AREA_SIZE - 10, 9), "fABCDEFGH");
  EXPECT_EQ(seam_.output(), "");
}

// A name holding the marker's six bytes (which DOS names cannot, but a host
// may) is stored without them: the save finds the marker once.
TEST_F(StoreRecord, NameHoldingTheMarkerIsStoredWithoutIt) {
  store_record({DIRECTORY_RECORD, "C:\\*NAMES\\"});
  store_record({FILE_RECORD, "**NAMES*"});
  EXPECT_EQ(area(0, state.list_length), "*NAMESdC:\\*nAMES\\f**nAMES*");
}

struct OverflowCase {
  const char* label;
  uint16_t list_length;  // where the record begins
  char type;
  const char* text;
};
void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.label; }

class StoreOverflow : public StoreRecord, public ::testing::WithParamInterface<OverflowCase> {};

// Where the list memory cannot grow beyond the area.
TEST_P(StoreOverflow, CancelsTheRun) {
  seam_.refuse_memory();
  state.list_length = GetParam().list_length;
  EXPECT_EQ(exit_code_of([] { store_record({GetParam().type, GetParam().text}); }), 1);
  EXPECT_EQ(state.list_length, GetParam().list_length) << "an overflowing record is not counted";
  std::string out = seam_.output();
  const std::string message = "\nBuffer Overflow. Please specify fewer files to include.\n";
  ASSERT_GE(out.size(), message.size());
  EXPECT_EQ(out.substr(out.size() - message.size()), message);
}

INSTANTIATE_TEST_SUITE_P(Records, StoreOverflow,
                         ::testing::Values(
                             // ten bytes from 54990: the last would land on 54999
                             OverflowCase{"last_byte_on_54999", LIST_AREA_SIZE - 10, FILE_RECORD, "ABCDEFGHI"},
                             // a text far longer than what is left is cut at the area's end
                             OverflowCase{"long_directory", LIST_AREA_SIZE - 3, DIRECTORY_RECORD, "C:\\A\\B\\C\\D\\"},
                             // the type byte alone fills the last byte
                             OverflowCase{"type_byte_alone", LIST_AREA_SIZE - 1, FILE_RECORD, ""}),
                         [](const auto& info) { return std::string(info.param.label); });

struct EmptyCase {
  const char* label;
  const char* stored;  // the area's first bytes
  int has_records;
};
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.label; }

class StoredList : public CleanRun, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(StoredList, HasRecordsOnlyWithADirectoryAtIndexSix) {
  fill_list(0, 16, 0);
  put_list_bytes(0, GetParam().stored, strlen(GetParam().stored));
  EXPECT_EQ(stored_list_has_records() != 0, GetParam().has_records != 0);
}

INSTANTIATE_TEST_SUITE_P(Areas, StoredList,
                         ::testing::Values(EmptyCase{"as_built", "*NAMES*", 0}, EmptyCase{"saved_empty", "*NAMES", 0},
                                           EmptyCase{"saved_with_records", "*NAMESdC:\\", 1},
                                           EmptyCase{"file_record_first", "*NAMESfX", 0}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
