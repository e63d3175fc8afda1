// save_list against program files made in a temporary folder: the list area
// replaced byte for byte, the marker found wherever it lies, and every
// failure leaving the program file as it was.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "namelist/namelist.h"
#include "platform/services.h"
#include "platform/posix/host.h"
#include "platform/posix/listfile.h"
#include "platform/posix/start.h"
#include "run/state.h"
#include "tests/support/clean_run.h"
#include "tests/support/list_bytes.h"
#include "tests/support/seam.h"
#include "tests/support/temp_dir.h"
#include "walk/walk.h"

namespace {

namespace fs = std::filesystem;

const std::string kWait = "File list being saved, please wait...";
constexpr size_t kBlock = SAVE_BLOCK_SIZE;

// ----- files

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_all(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// ----- program file images

// Bytes that stand for the program's code and data: no '*' among them, so
// that a marker is never formed by chance.
std::string filler(size_t length, unsigned seed) {
  std::string bytes(length, 0);
  for (size_t i = 0; i < length; i++) {
    seed = seed * 1103515245u + 12345u;
    char byte = static_cast<char>(seed >> 16);
    bytes[i] = byte == '*' ? '+' : byte;
  }
  return bytes;
}

uint16_t check_of(const std::string& bytes) {
  uint16_t check = 0;
  for (unsigned char byte : bytes) check = check_add(check, byte);
  return check;
}

std::string check_bytes(uint16_t check) {
  return std::string{static_cast<char>(check & 0xFF), static_cast<char>(check >> 8)};
}

// An area as a program file holds it: the marker, `records`, zeros.
std::string stored_area(const std::string& records, bool as_built = false) {
  std::string area = as_built ? std::string("*NAMES*") : "*NAMES" + records;
  area.resize(LIST_AREA_SIZE, 0);
  return area;
}

// The check over a program file whose marker stands at `marker`: every
// byte but the area behind the marker and the check value.
uint16_t image_check(const std::string& image, size_t marker) {
  return check_of(image.substr(0, marker + LIST_MARKER_LENGTH) + image.substr(marker + LIST_AREA_SIZE + 2));
}

// A program file: `prefix`, its list area, the check value over the prefix,
// the marker and `suffix`, then `suffix`.  The running program's own check
// is set to it.
std::string program_image(const std::string& prefix, const std::string& area, const std::string& suffix) {
  uint16_t check = check_of(prefix + "*NAMES" + suffix);
  list_area.check = check;
  return prefix + area + check_bytes(check) + suffix;
}

// What the save must make of `image`: the area after the marker at `marker`
// holds the list in memory up to list_length, then zeros.
std::string saved_image(const std::string& image, size_t marker) {
  std::string result = image;
  for (size_t i = LIST_MARKER_LENGTH; i < LIST_AREA_SIZE; i++)
    result[marker + i] = i < state.list_length ? dos_list_get(i) : 0;
  return result;
}

// The list in memory: `records` behind the marker, and behind list_length the
// rest of an older list, which must never reach the file.
void set_list(const std::string& records) {
  fill_list(0, LIST_AREA_SIZE, FILE_RECORD);
  put_list_bytes(0, "*NAMES", LIST_MARKER_LENGTH);
  put_list_bytes(LIST_MARKER_LENGTH, records.data(), records.size());
  state.list_length = static_cast<uint16_t>(LIST_MARKER_LENGTH + records.size());
}

// The worked example: C:\ with README.TXT and NOTES.DOC, C:\WORK\ with PLAN.TXT.
const std::string kExample = "dC:\\fREADME.TXTfNOTES.DOCdC:\\WORK\\fPLAN.TXT";

// ----- faults

// The table under the faults (the Seam's), and what each fault does.
struct Faults {
  HostCalls below;             // calls that pass through
  int read_fails_at;           // file read number that fails with EIO, 0 none
  int write_fails_at;          // file write number that fails, 0 none
  bool write_short;            // that write stores half the block, the later ones fail
  int write_error;             // errno of the failing writes, 0 for ENOSPC
  int fsync_error;             // errno of a failing fsync of a file, 0 none
  int folder_fsync_error;      // errno of a failing fsync of a folder, 0 none
  int rename_error;            // errno of a failing rename, 0 none
  int unlink_error;            // errno of a failing unlink, 0 none
  int close_error;             // errno of a failing close of the file written, 0 none
  int mode_error;              // errno of every failing chmod, 0 none
  bool temporary_create_fails; // opening the .TMP file for writing fails
  bool fstat_of_written_fails; // the fstat of the file opened for writing last fails
  int look_error;              // errno of every failing look at an entry of a folder, 0 none
  int inode_flags;             // what the inode flags of every file read
  bool mount_root;             // every entry looked at is mounted over its name
  uid_t euid;                  // the user the layer runs as, 0 for the real one
  bool statvfs_fails;          // the free space cannot be told
  fsblkcnt_t free_blocks;      // free 4096-byte blocks on the disk, 0 for the real count
  int written_fd;              // the descriptor opened for writing last, -1 none
  int mallocs_failing;         // the first allocations that give nothing
  size_t malloc_limit;         // allocations of more bytes give nothing, 0 none
  size_t largest_free;         // what the heap reports at most, 0 for the real answer
  int reads, writes;           // file reads and writes so far
  std::vector<std::string> written_paths;  // paths opened for writing
};
Faults faults;

// An open that can change the file.  An open for reading and writing that
// neither creates nor truncates is the run's lock's (its record lock on the
// Windows program's byte needs it), which writes nothing.
bool for_writing(int flags) { return (flags & (O_WRONLY | O_CREAT | O_TRUNC)) != 0; }

bool opens_temporary(const char* path, int flags) {
  if (!for_writing(flags)) return false;
  faults.written_paths.push_back(path);
  if (!faults.temporary_create_fails) return false;
  size_t length = strlen(path);
  return length >= 4 && strcmp(path + length - 4, ".TMP") == 0;
}

int fault_open(const char* path, int flags, mode_t mode) {
  if (opens_temporary(path, flags)) return errno = EACCES, -1;
  return faults.below.open(path, flags, mode);
}

int fault_openat(int dirfd, const char* path, int flags, mode_t mode) {
  if (opens_temporary(path, flags)) return errno = EACCES, -1;
  int fd = faults.below.openat(dirfd, path, flags, mode);
  if (fd >= 0 && for_writing(flags)) faults.written_fd = fd;
  return fd;
}

// The descriptor is closed whatever a close reports.
int fault_close(int fd) {
  int result = faults.below.close(fd);
  if (faults.close_error != 0 && fd == faults.written_fd) return errno = faults.close_error, -1;
  return result;
}

int fault_unlinkat(int dirfd, const char* path, int flags) {
  if (faults.unlink_error != 0) return errno = faults.unlink_error, -1;
  return faults.below.unlinkat(dirfd, path, flags);
}

int fault_fchmod(int fd, mode_t mode) {
  if (faults.mode_error != 0) return errno = faults.mode_error, -1;
  return faults.below.fchmod(fd, mode);
}

int fault_fstat(int fd, struct stat* st) {
  if (faults.fstat_of_written_fails && fd == faults.written_fd) return errno = EIO, -1;
  return faults.below.fstat(fd, st);
}

int fault_fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  if (faults.look_error != 0 && dirfd != AT_FDCWD) return errno = faults.look_error, -1;
  return faults.below.fstatat(dirfd, path, st, flags);
}

int fault_inode_flags(int, int* flags) { return *flags = faults.inode_flags, 0; }

int fault_statx(int dirfd, const char* path, int flags, unsigned mask, struct statx* st) {
  int result = faults.below.statx(dirfd, path, flags, mask, st);
  if (result == 0 && faults.mount_root) {
    st->stx_attributes_mask |= STATX_ATTR_MOUNT_ROOT;
    st->stx_attributes |= STATX_ATTR_MOUNT_ROOT;
  }
  return result;
}

uid_t fault_geteuid() { return faults.euid != 0 ? faults.euid : faults.below.geteuid(); }

int fault_fstatvfs(int fd, struct statvfs* st) {
  if (faults.statvfs_fails) return errno = ENOSYS, -1;
  int result = faults.below.fstatvfs(fd, st);
  if (result == 0 && faults.free_blocks != 0) {
    st->f_frsize = 4096;
    st->f_bavail = st->f_bfree = faults.free_blocks;
  }
  return result;
}

ssize_t fault_read(int fd, void* buf, size_t count) {
  if (fd > 2 && ++faults.reads == faults.read_fails_at) return errno = EIO, -1;
  return faults.below.read(fd, buf, count);
}

// A short write stores half of what it was given; the disk is full from
// then on, as it is after a short write.
ssize_t fault_write(int fd, const void* buf, size_t count) {
  if (fd <= 2 || faults.write_fails_at == 0) return faults.below.write(fd, buf, count);
  ++faults.writes;
  if (faults.writes < faults.write_fails_at) return faults.below.write(fd, buf, count);
  if (faults.write_short && faults.writes == faults.write_fails_at) return faults.below.write(fd, buf, count / 2);
  return errno = faults.write_error != 0 ? faults.write_error : ENOSPC, -1;
}

int fault_fsync(int fd) {
  struct stat st;
  bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  int error = folder ? faults.folder_fsync_error : faults.fsync_error;
  if (error != 0) return errno = error, -1;
  return faults.below.fsync(fd);
}

int fault_renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
  if (faults.rename_error != 0) return errno = faults.rename_error, -1;
  return faults.below.renameat(olddirfd, oldpath, newdirfd, newpath);
}

void* fault_malloc(size_t size) {
  if (faults.mallocs_failing > 0) return faults.mallocs_failing--, nullptr;
  if (faults.malloc_limit != 0 && size > faults.malloc_limit) return nullptr;
  return faults.below.malloc(size);
}

size_t fault_largest_free() {
  return faults.largest_free != 0 ? faults.largest_free : faults.below.largest_free();
}

// No fault strikes; the calls below stay.
void clear_faults() {
  HostCalls below = faults.below;
  faults = Faults{};
  faults.below = below;
  faults.written_fd = -1;
}

void install_faults() {
  faults.below = host;
  clear_faults();
  host.open = fault_open;
  host.openat = fault_openat;
  host.read = fault_read;
  host.write = fault_write;
  host.fsync = fault_fsync;
  host.renameat = fault_renameat;
  host.malloc = fault_malloc;
  host.largest_free = fault_largest_free;
  host.close = fault_close;
  host.unlinkat = fault_unlinkat;
  host.fchmod = fault_fchmod;
  host.get_inode_flags = fault_inode_flags;
  host.statx = fault_statx;
  host.geteuid = fault_geteuid;
  host.fstatvfs = fault_fstatvfs;
  host.fstat = fault_fstat;
  host.fstatat = fault_fstatat;
}

// ----- fixture

class SaveList : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    dir_ = make_temp_dir("twinlst-save");
    ASSERT_FALSE(dir_.empty());
    program_ = dir_ + "/twinlst";
    temporary_ = dir_ + "/twinlst.TMP";
    set_list(kExample);
    install_faults();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    CleanRun::TearDown();
  }

  // Runs the save; its exit code, -1 when it returned.
  int save() { return exit_code_of([&] { save_list(program_.c_str()); }); }
  // Runs the check made before the passes; its exit code, -1 when it returned.
  int check() { return exit_code_of([&] { check_save(program_.c_str()); }); }
  // Loads the list file program_ names; its exit code, -1 when it returned.
  int load() {
    setenv("TWINLST_LIST_FILE", program_.c_str(), 1);
    list_file_init();
    return exit_code_of(load_list_file);
  }

  // The program file `image` stays as it was, the save ends with code 2
  // after `message`, and the temporary file holds `temporary` (or is absent
  // when `temporary` is nullptr: a failed save takes away the copy it made,
  // unless its message says the new list is in it).
  // With `checking`, the check before the passes is run instead, and it
  // prints no "please wait" of its own.
  // With `loading`, the list file (program_, named by TWINLST_LIST_FILE) is
  // loaded instead, which prints nothing of its own either.
  void expect_failure(const std::string& image, const std::string& message, const std::string* temporary,
                      bool checking = false, bool loading = false) {
    EXPECT_EQ(loading ? load() : checking ? check() : save(), 2);
    EXPECT_EQ(seam_.output(), (checking || loading ? "" : kWait) + message);
    EXPECT_EQ(read_all(program_), image) << "the program file changed";
    if (temporary == nullptr)
      EXPECT_FALSE(fs::exists(temporary_));
    else
      EXPECT_EQ(read_all(temporary_), *temporary);
    for (const std::string& path : faults.written_paths)
      EXPECT_EQ(fs::path(path).filename(), "twinlst.TMP") << "written outside the temporary file: " << path;
  }

  std::string read_message() const { return "\nCannot read " + program_ + ". Cancelled.\n"; }
  std::string write_message() const { return "\nCannot write to file " + temporary_ + ". Cancelled.\n"; }
  // The copy cannot be made, for the host's `reason`: where, why, and the
  // two ways on.
  std::string temporary_message(const std::string& reason) const {
    return "\nCannot open temporary buffer file " + temporary_ + " (" + reason +
           "). Run with /N2 to compare and delete without saving, or name a list file in a folder you can"
           " write in TWINLST_LIST_FILE. Cancelled.\n";
  }
  std::string disk_full_message(const std::string& image) const {
    return "\nCannot save the list: the disk holding " + program_ + " has no room for its copy (" +
           std::to_string(image.size()) + " bytes). Cancelled.\n";
  }

  Seam seam_;
  std::string dir_, program_, temporary_;
};

// A program file of two blocks, its marker in the second.
const size_t kPrefix = 70000;
std::string two_block_image() { return program_image(filler(kPrefix, 1), stored_area("dD:\\OLD\\fOLD.TXT"), filler(5000, 2)); }

// ----- success

struct ListCase {
  const char* label;
  std::string records;  // list in memory from behind the marker on
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.label; }

class SavedList : public SaveList, public ::testing::WithParamInterface<ListCase> {};

TEST_P(SavedList, ReplacesTheAreaAndKeepsEverythingElse) {
  set_list(GetParam().records);
  std::string image = two_block_image();
  write_all(program_, image);
  write_all(temporary_, image.substr(0, kPrefix + LIST_MARKER_LENGTH));  // an earlier save's copy, cut short
  ASSERT_EQ(chmod(program_.c_str(), 0750), 0);

  EXPECT_EQ(save(), -1);
  EXPECT_EQ(seam_.output(), kWait + "done.\n");
  std::string saved = read_all(program_);
  EXPECT_EQ(saved, saved_image(image, kPrefix));
  EXPECT_FALSE(fs::exists(temporary_));
  struct stat st;
  ASSERT_EQ(stat(program_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u) << "the program file lost its permission bits";
}

INSTANTIATE_TEST_SUITE_P(Lists, SavedList,
                         ::testing::Values(ListCase{"example", kExample}, ListCase{"empty", ""},
                                           ListCase{"full", "dC:\\" + std::string(LIST_AREA_SIZE - 10, 'X')}),
                         [](const auto& info) { return std::string(info.param.label); });

// The check rule gives CRC-16 (polynomial 0x1021, start 0, most
// significant bit first): its standard check value, and every byte value.
TEST(CheckRule, KnownValues) {
  EXPECT_EQ(check_of(""), 0);
  EXPECT_EQ(check_of("123456789"), 0x31C3);
  EXPECT_EQ(check_of(std::string("\xFF\x00\x80*NAMES", 9)), 0x9575);
  std::string every_byte;
  for (int byte = 0; byte < 256; byte++) every_byte += static_cast<char>(byte);
  EXPECT_EQ(check_of(every_byte), 0x7E55);
}

// check_add_bytes, which may take several bytes at once, gives what the
// rule gives a byte at a time: from any accumulator, for every length up to
// a few of its strides and for one past them, at every start in memory;
// and so does check_add_bytes_twice for each of its two accumulators.
TEST(CheckRule, BytesAtOnceAsOneByOne) {
  const std::string bytes = filler(1003, 9) + std::string("\xFF\x00\x80*", 4);
  for (uint16_t start : {uint16_t{0}, uint16_t{0x31C3}, uint16_t{0xFFFF}}) {
    for (size_t from = 0; from < 4; from++) {
      for (size_t length : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 1000}) {
        uint16_t one_by_one = start;
        for (size_t i = from; i < from + length; i++) one_by_one = check_add(one_by_one, static_cast<uint8_t>(bytes[i]));
        const uint16_t at_once =
            check_add_bytes(start, reinterpret_cast<const uint8_t*>(bytes.data()) + from, length);
        EXPECT_EQ(at_once, one_by_one) << "start " << start << ", from " << from << ", length " << length;
        uint16_t first = start, second = static_cast<uint16_t>(start ^ 0x5A0F);  // two checks in one loop
        check_add_bytes_twice(&first, &second, reinterpret_cast<const uint8_t*>(bytes.data()) + from, length);
        EXPECT_EQ(first, one_by_one) << "twice, from " << from << ", length " << length;
        EXPECT_EQ(second, check_add_bytes(static_cast<uint16_t>(start ^ 0x5A0F),
                                          reinterpret_cast<const uint8_t*>(bytes.data()) + from, length))
            << "twice, from " << from << ", length " << length;
      }
    }
  }
}

// The worked example, byte for byte where it lands in the file.
TEST_F(SaveList, WorkedExampleByteForByte) {
  std::string image = program_image(filler(1000, 3), stored_area("", true), filler(300, 4));
  write_all(program_, image);
  ASSERT_EQ(save(), -1);
  std::string saved = read_all(program_);
  ASSERT_EQ(saved.size(), image.size());
  const unsigned char expected[] = {
      0x2A, 0x4E, 0x41, 0x4D, 0x45, 0x53,                                // *NAMES
      0x64, 0x43, 0x3A, 0x5C,                                            // dC:\ .
      0x66, 0x52, 0x45, 0x41, 0x44, 0x4D, 0x45, 0x2E, 0x54, 0x58, 0x54,  // fREADME.TXT
      0x66, 0x4E, 0x4F, 0x54, 0x45, 0x53, 0x2E, 0x44, 0x4F, 0x43,        // fNOTES.DOC
      0x64, 0x43, 0x3A, 0x5C, 0x57, 0x4F, 0x52, 0x4B, 0x5C,              // dC:\WORK\ .
      0x66, 0x50, 0x4C, 0x41, 0x4E, 0x2E, 0x54, 0x58, 0x54,              // fPLAN.TXT
  };
  ASSERT_EQ(sizeof expected, 49u);
  EXPECT_EQ(saved.substr(1000, 49), std::string(reinterpret_cast<const char*>(expected), 49));
  EXPECT_EQ(saved.substr(1000 + 49, LIST_AREA_SIZE - 49), std::string(LIST_AREA_SIZE - 49, 0));
  EXPECT_EQ(saved.substr(0, 1000), image.substr(0, 1000));
  EXPECT_EQ(saved.substr(1000 + LIST_AREA_SIZE), image.substr(1000 + LIST_AREA_SIZE));
}

// With only a small block free the area spans several blocks and is carried
// on at the first byte of each next one.
TEST_F(SaveList, SmallBufferCarriesTheAreaAcrossBlocks) {
  faults.mallocs_failing = 1;
  faults.largest_free = 30000;
  std::string image = program_image(filler(10000, 5), stored_area("dD:\\OLD\\"), filler(40000, 6));
  write_all(program_, image);
  EXPECT_EQ(save(), -1);
  EXPECT_EQ(seam_.output(), kWait + "done.\n");
  EXPECT_EQ(read_all(program_), saved_image(image, 10000));
}

// The marker is found wherever it lies: across the boundary of two blocks,
// right behind a '*', behind a broken start of itself.
struct MarkerCase {
  const char* label;
  std::string before;  // the bytes right in front of the marker
  size_t offset;       // where the marker begins
};
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.label; }

class MarkerPlace : public SaveList, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerPlace, IsFound) {
  const MarkerCase& place = GetParam();
  std::string prefix = filler(place.offset - place.before.size(), 7) + place.before;
  std::string image = program_image(prefix, stored_area("dD:\\"), filler(100, 8));
  write_all(program_, image);
  EXPECT_EQ(save(), -1);
  EXPECT_EQ(seam_.output(), kWait + "done.\n");
  EXPECT_EQ(read_all(program_), saved_image(image, place.offset));
}

INSTANTIATE_TEST_SUITE_P(Places, MarkerPlace,
                         ::testing::Values(MarkerCase{"straddling_blocks", "", kBlock - 3},
                                           MarkerCase{"first_byte_last_of_block", "", kBlock - 1},
                                           MarkerCase{"behind_a_star", "*", 5000},
                                           MarkerCase{"behind_a_broken_start", "*NAM*N", 5000},
                                           MarkerCase{"at_the_start", "", 0}),
                         [](const auto& info) { return std::string(info.param.label); });

// ----- failures: the program file is never touched

TEST_F(SaveList, ProgramFileCannotBeOpened) {
  expect_failure("", read_message(), nullptr);
  EXPECT_TRUE(fs::is_empty(dir_));
}

// A fault on the way through the save, one a row: its message, exit code
// 2, the program file as it was, no temporary file left.
enum class Says { cannot_open_temporary, cannot_read, disk_full, cannot_write, no_ram };

struct SaveFault {
  const char* label;
  void (*arrange)();  // the fault
  Says says;
  const char* reason = "";  // the host's words, where the message gives them
};

const SaveFault kSaveFaults[] = {
    {"temporary_file_cannot_be_created", [] { faults.temporary_create_fails = true; }, Says::cannot_open_temporary,
     "Permission denied"},
    // The temporary file made, the layer cannot look at it: it is not left
    // behind, empty.
    {"temporary_file_made_but_not_looked_at", [] { faults.fstat_of_written_fails = true; },
     Says::cannot_open_temporary, "Input/output error"},
    {"read_fails_in_the_second_block", [] { faults.read_fails_at = 2; }, Says::cannot_read},
    // A disk that filled after the check before pass 1 found room says so as
    // that check does.
    {"write_fails_with_disk_full", [] { faults.write_fails_at = 2; }, Says::disk_full},
    // A write that stores less than its block is a full disk, and says so.
    {"short_write_says_the_disk_is_full",
     [] {
       faults.write_fails_at = 1;
       faults.write_short = true;
     },
     Says::disk_full},
    // A write that fails for another reason after storing part of its block is
    // no full disk.
    {"input_output_error_after_a_partial_write_is_a_write_failure",
     [] {
       faults.write_fails_at = 1;
       faults.write_short = true;
       faults.write_error = EIO;
     },
     Says::cannot_write},
    {"commit_fails", [] { faults.fsync_error = EIO; }, Says::cannot_write},
    // A file system that takes every write and finds the disk full only when
    // the copy is flushed says so as the check before pass 1 does.
    {"commit_finds_the_disk_full", [] { faults.fsync_error = ENOSPC; }, Says::disk_full},
    // The copy written and flushed, its close reports that data was lost: the
    // old program file stays and the copy goes.
    {"close_of_the_copy_fails", [] { faults.close_error = EIO; }, Says::cannot_write},
    {"no_memory_for_either_buffer",
     [] {
       faults.mallocs_failing = 2;
       faults.largest_free = 12345;
     },
     Says::no_ram},
};

class SaveFaults : public SaveList, public ::testing::WithParamInterface<SaveFault> {
 protected:
  std::string message(const std::string& image) const {
    switch (GetParam().says) {
      case Says::cannot_open_temporary: return temporary_message(GetParam().reason);
      case Says::cannot_read: return read_message();
      case Says::disk_full: return disk_full_message(image);
      case Says::cannot_write: return write_message();
      case Says::no_ram: return "\nSorry, not enough free RAM (need 12345 Bytes)\n";
    }
    return "";
  }
};

TEST_P(SaveFaults, LeaveTheProgramFile) {
  const std::string image = two_block_image();
  write_all(program_, image);
  GetParam().arrange();
  expect_failure(image, message(image), nullptr);
}

INSTANTIATE_TEST_SUITE_P(OnTheWay, SaveFaults, ::testing::ValuesIn(kSaveFaults),
                         [](const auto& info) { return std::string(info.param.label); });

// A temporary name left as a second link to the program file is not
// written through: the program file stays whole until the new one replaces it.
TEST_F(SaveList, TemporaryNameLinkedToTheProgramFile) {
  std::string image = two_block_image();
  write_all(program_, image);
  ASSERT_EQ(link(program_.c_str(), temporary_.c_str()), 0);
  EXPECT_EQ(save(), -1);
  EXPECT_EQ(seam_.output(), kWait + std::string("done.\n"));
  EXPECT_EQ(read_all(program_), saved_image(image, kPrefix));
  EXPECT_FALSE(fs::exists(temporary_));
}

// Where the name cannot be given up (a folder this user may not change),
// the create fails rather than empty the program file through the link.
TEST_F(SaveList, TemporaryNameLinkedToTheProgramFileThatCannotBeUnlinked) {
  std::string image = two_block_image();
  write_all(program_, image);
  ASSERT_EQ(link(program_.c_str(), temporary_.c_str()), 0);
  faults.unlink_error = EACCES;
  expect_failure(image, temporary_message("Permission denied"), &image);
}

// On media that decide modes themselves (FAT mounted with showexec refuses
// every chmod), the copy is made with the program file's bits from the
// start (less what the umask takes, which no chmod can give back there) and
// the save goes through.
TEST_F(SaveList, ModesRefusedByTheFileSystemStillSave) {
  std::string image = two_block_image();
  write_all(program_, image);
  ASSERT_EQ(chmod(program_.c_str(), 0755), 0);
  faults.mode_error = EPERM;
  mode_t old_mask = umask(027);
  EXPECT_EQ(save(), -1);
  umask(old_mask);
  EXPECT_EQ(seam_.output(), kWait + std::string("done.\n"));
  EXPECT_EQ(read_all(program_), saved_image(image, kPrefix));
  struct stat st;
  ASSERT_EQ(stat(program_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
}

// The copy is flushed and renamed into place; when only the flush of the
// folder fails afterwards, the new program file already stands and the save
// says so, and that it may not be on the disk yet.
TEST_F(SaveList, FolderFlushFailingAfterTheRenameStillSaves) {
  std::string image = two_block_image();
  write_all(program_, image);
  faults.folder_fsync_error = EIO;
  EXPECT_EQ(save(), -1);
  EXPECT_EQ(seam_.output(), kWait + "\nThe list is saved in " + program_ +
                                ", but it may not be on the disk yet (" + strerror(EIO) +
                                "): wait before the disk is taken out.\n");
  EXPECT_EQ(read_all(program_), saved_image(image, kPrefix));
  EXPECT_FALSE(fs::exists(temporary_));
}

// When the copy cannot take the program file's place, the message says
// where the new list is, and it is there.
class ReplaceFails : public SaveList, public ::testing::WithParamInterface<int> {};

TEST_P(ReplaceFails, NewListStaysInTheTemporaryFile) {
  std::string image = two_block_image();
  write_all(program_, image);
  faults.rename_error = GetParam();
  std::string copy = saved_image(image, kPrefix);
  expect_failure(image,
                 "\nCannot put the new program file in place of " + program_ + "; the new list is in " +
                     temporary_ + ". Cancelled.\n",
                 &copy);
}

INSTANTIATE_TEST_SUITE_P(Errors, ReplaceFails, ::testing::Values(EXDEV, EACCES));

// ----- a signal that ends the run during the save

// The write that raises SIGTERM: the first one to the temporary file, or
// the console's text once it names the temporary file as holding the list.
enum class SignalAt { COPYING, MESSAGE_NAMES_THE_COPY };
SignalAt signal_at;

ssize_t signalling_write(int fd, const void* buf, size_t count) {
  const bool to_console = fd == STDOUT_FILENO;
  const std::string text(static_cast<const char*>(buf), count);
  ssize_t written = faults.below.write(fd, buf, count);
  if ((signal_at == SignalAt::COPYING && !to_console && fd > 2) ||
      (signal_at == SignalAt::MESSAGE_NAMES_THE_COPY && to_console && text.find("the new list is in") != std::string::npos))
    kill(getpid(), SIGTERM);
  return written;
}

// A signal while the copy is being written takes the copy away; one that
// comes once the message has named the copy as holding the new list
// leaves it there, as the message says.
TEST_F(SaveList, ASignalTakesTheCopyAwayUnlessTheMessageNamedIt) {
  for (SignalAt at : {SignalAt::COPYING, SignalAt::MESSAGE_NAMES_THE_COPY}) {
    SCOPED_TRACE(at == SignalAt::COPYING ? "while copying" : "after the message");
    const std::string image = two_block_image();
    write_all(program_, image);
    std::filesystem::remove(temporary_);
    signal_at = at;
    faults.rename_error = at == SignalAt::COPYING ? 0 : EXDEV;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGTERM, SIG_DFL);
      console_and_signals_init();  // the run's handlers, standard input whatever it is
      host.write = signalling_write;
      save();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(read_all(program_), image);
    if (at == SignalAt::COPYING)
      EXPECT_FALSE(fs::exists(temporary_)) << "the copy was left behind";
    else
      EXPECT_EQ(read_all(temporary_), saved_image(image, kPrefix)) << "the copy the message names is gone";
  }
}

std::string checksum_message(uint16_t stored, uint16_t computed) {
  char head[64];
  snprintf(head, sizeof head, "\n\n\tCHECKSUM ERROR (%x:%x)\n", stored, computed);
  return std::string(head) + "\tSorry, your program copy is corrupt.\n" +
         "\tPlease re-download (or re-order, respectively).\n";
}

// One changed byte in front of the marker, or behind the area (where the
// DOS program keeps its code and texts): the check fails, nothing is kept.
class ChangedByte : public SaveList, public ::testing::WithParamInterface<size_t> {};

TEST_P(ChangedByte, FailsTheCheck) {
  std::string image = two_block_image();
  uint16_t sealed = list_area.check;
  image[GetParam()] ^= 0x01;
  write_all(program_, image);
  expect_failure(image, checksum_message(sealed, image_check(image, kPrefix)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(InFrontOrBehindTheArea, ChangedByte,
                         ::testing::Values(size_t{12345}, kPrefix + LIST_AREA_SIZE + 2 + 1234));

// Program files that are not what the build made.
TEST_F(SaveList, MarkerMissingFailsTheCheckAtTheEnd) {
  std::string image = filler(kPrefix, 1) + filler(5000, 2);
  list_area.check = 0x1234;
  write_all(program_, image);
  expect_failure(image, checksum_message(0x1234, check_of(image)), nullptr);
}

TEST_F(SaveList, TruncatedBeforeTheMarker) {
  std::string image = two_block_image().substr(0, kPrefix + 3);
  uint16_t sealed = list_area.check;
  write_all(program_, image);
  expect_failure(image, checksum_message(sealed, check_of(image)), nullptr);
}

TEST_F(SaveList, TruncatedInsideTheArea) {
  std::string image = two_block_image().substr(0, kPrefix + 1000);
  write_all(program_, image);
  expect_failure(image, "\nCannot read " + program_ + ": the file ends inside its name list. Cancelled.\n",
                 nullptr);
}

// A program file that already has the temporary file's name would be
// emptied by creating that file: the save refuses it.
TEST_F(SaveList, ProgramNamedLikeItsTemporaryFile) {
  program_ = temporary_;
  std::string image = two_block_image();
  write_all(program_, image);
  expect_failure(image,
                 "\nCannot save the list: the program file " + program_ +
                     " has the extension TMP of its temporary copy. Cancelled.\n",
                 &image);
}

// On the FAT file systems of the removable media the program file usually
// travels on, TWINLST.tmp and TWINLST.TMP are one file: the extension TMP
// is refused in any case.
TEST_F(SaveList, ProgramWithTheExtensionTmpInAnyCase) {
  for (const char* name : {"twinlst.tmp", "twinlst.Tmp"}) {
    program_ = dir_ + "/" + name;
    std::string image = two_block_image();
    write_all(program_, image);
    expect_failure(image,
                   "\nCannot save the list: the program file " + program_ +
                       " has the extension TMP of its temporary copy. Cancelled.\n",
                   nullptr);
    seam_.take_output();
  }
}

// ----- the check before the passes

// Every way the check finds a save bound to fail: its message, exit code 2,
// the program file as it was, no temporary file left.
TEST_F(SaveList, CheckFindsASaveBoundToFail) {
  const std::string image = two_block_image();
  const uint16_t sealed = list_area.check;
  std::string changed = image;
  changed[12345] ^= 0x01;
  std::string changed_behind = image;
  changed_behind[kPrefix + LIST_AREA_SIZE + 2 + 4321] ^= 0x01;
  const std::string not_replaceable = "\nCannot save the list: the program file " + program_ +
                                      " cannot be replaced (it is read-only, or its folder does not allow it)."
                                      " Cancelled.\n";
  auto unseen = [&](int error) {
    return "\nCannot save the list: the program file " + program_ + " cannot be looked at (" + strerror(error) +
           "). Cancelled.\n";
  };
  struct Row {
    const char* label;
    std::string program;               // the program file's bytes
    std::function<void()> arrange;     // faults and modes
    std::string message;
  };
  const std::vector<Row> rows = {
      {"changed byte", changed, [] {}, checksum_message(sealed, image_check(changed, kPrefix))},
      {"changed byte behind the area", changed_behind, [] {},
       checksum_message(sealed, image_check(changed_behind, kPrefix))},
      {"ends inside the area", image.substr(0, kPrefix + 1000), [] {},
       "\nCannot read " + program_ + ": the file ends inside its name list. Cancelled.\n"},
      {"unreadable", image, [] { faults.read_fails_at = 2; }, read_message()},
      {"read-only", image, [&] { chmod(program_.c_str(), 0555); }, not_replaceable},
      {"immutable", image, [] { faults.inode_flags = FS_IMMUTABLE_FL; }, not_replaceable},
      {"mounted over its name", image, [] { faults.mount_root = true; }, not_replaceable},
      {"sticky folder of another user", image,
       [&] {
         chmod(dir_.c_str(), 01777);
         faults.euid = 4242;
       },
       not_replaceable},
      {"cannot be looked at", image, [] { faults.look_error = EIO; }, unseen(EIO)},
      {"no memory to look at it", image, [] { faults.look_error = ENOMEM; }, unseen(ENOMEM)},
      {"temporary file refused", image, [] { faults.temporary_create_fails = true; },
       temporary_message("Permission denied")},
      {"temporary file kept", image, [] { faults.unlink_error = EACCES; },
       "\nCannot save the list: the temporary file " + temporary_ + " cannot be removed. Cancelled.\n"},
      {"no room", image, [] { faults.free_blocks = 1; },
       "\nCannot save the list: the disk holding " + program_ + " has no room for its copy (" +
           std::to_string(image.size()) + " bytes). Cancelled.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    clear_faults();
    ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);
    chmod(program_.c_str(), 0755);  // writable again after the read-only row (absent before the first)
    write_all(program_, row.program);
    ASSERT_EQ(chmod(program_.c_str(), 0755), 0);
    row.arrange();
    bool kept = faults.unlink_error != 0;  // the copy that cannot be removed stays, empty
    std::string empty;
    expect_failure(row.program, row.message, kept ? &empty : nullptr, true);
    faults.unlink_error = 0;
    unlink(temporary_.c_str());
    seam_.take_output();
  }
}

// A save that can go through: the check says nothing, takes away a copy
// left by an earlier run and leaves the program file as it was; where the
// free space cannot be told, the save itself will find out.
TEST_F(SaveList, CheckPassesASaveThatCanGoThrough) {
  const std::string image = two_block_image();
  for (bool space_unknown : {false, true}) {
    SCOPED_TRACE(space_unknown ? "free space unknown" : "free space told");
    faults.statvfs_fails = space_unknown;
    write_all(program_, image);
    write_all(temporary_, image.substr(0, kPrefix + LIST_MARKER_LENGTH));  // an earlier save's copy, cut short
    EXPECT_EQ(check(), -1);
    EXPECT_EQ(seam_.output(), "");
    EXPECT_EQ(read_all(program_), image);
    EXPECT_FALSE(fs::exists(temporary_));
  }
}

// A file at the temporary name is replaced only when it is a copy of a
// program file, which holds the list area's marker (an earlier save's copy,
// cut short or whole).  Any other, the user's own, stops the check before
// pass 1 and the save alike with a message naming it; it and the program
// file stay as they were.
TEST_F(SaveList, OnlyACopyOfAProgramFileIsReplacedByTheTemporaryFile) {
  const std::string image = two_block_image();
  struct Row {
    const char* label;
    std::string left;  // what stands at the temporary name
    bool replaced;     // it is a copy, which the save may replace
  };
  const Row rows[] = {
      {"an earlier save's copy, cut short behind the marker", image.substr(0, kPrefix + LIST_MARKER_LENGTH), true},
      {"a whole copy, holding a new list", saved_image(image, kPrefix), true},
      {"the user's notes", "notes of the user\n", false},
      {"an empty file", "", false},
      {"a copy cut short inside the marker", image.substr(0, kPrefix + 3), false},
  };
  const std::string in_the_way = "\nCannot save the list: the file " + temporary_ +
                                 " is in the way of the save (it is no copy of a program file):"
                                 " rename or remove it. Cancelled.\n";
  for (const Row& row : rows) {
    for (bool checking : {true, false}) {
      SCOPED_TRACE(std::string(row.label) + (checking ? ", the check" : ", the save"));
      write_all(program_, image);
      write_all(temporary_, row.left);
      if (row.replaced) {
        EXPECT_EQ(checking ? check() : save(), -1);
        EXPECT_EQ(seam_.take_output(), checking ? "" : kWait + "done.\n");
        EXPECT_FALSE(fs::exists(temporary_));
      } else {
        expect_failure(image, in_the_way, &row.left, checking);
        seam_.take_output();
      }
    }
  }
}

// ----- claiming the program file at start

std::string looked_up;  // what the lookup of the program's own path gives, "" a failure
ssize_t fake_readlink(const char* path, char* buf, size_t size) {
  if (strcmp(path, "/proc/self/exe") != 0) return readlink(path, buf, size);
  if (looked_up.empty()) return errno = EACCES, -1;
  size_t length = std::min(looked_up.size(), size);
  memcpy(buf, looked_up.data(), length);
  return static_cast<ssize_t>(length);
}

int failing_flock(int, int) { return errno = EIO, -1; }
int real_flock(int fd, int operation) { return flock(fd, operation); }

// A run that cannot claim its program file ends with exit code 2 before
// anything is touched: its own path not found, the program file held by
// another run, its temporary name held by the run of another program file
// in its folder (which holds the other file exclusive, and this one
// shared), or a lock that fails otherwise.
TEST_F(SaveList, ClaimRefusesARunThatCannotHoldItsProgramFile) {
  const std::string image = two_block_image();
  write_all(program_, image);
  const std::string sibling = dir_ + "/twinlst.exe";
  write_all(sibling, image);
  struct Row {
    const char* label;
    std::string path;     // the program file's own path, "" when its lookup fails
    std::string held;     // a file another run holds locked, "" none
    bool lock_fails;      // the lock fails with EIO
    std::string message;
    int held_as = LOCK_EX;  // how it holds that file
  };
  const std::vector<Row> rows = {
      {"own path not found", "", "", false,
       "\nCannot find the program file's own path (" + std::string(strerror(EACCES)) + "). Cancelled.\n"},
      {"held by another run", program_, program_, false,
       "\nThe program file " + program_ + " is in use by another run. Cancelled.\n"},
      {"temporary name held", program_, sibling, false,
       "\nThe temporary file " + temporary_ + " is in use by the run of another program file. Cancelled.\n"},
      {"held by the run of another program file", program_, program_, false,
       "\nThe temporary file " + temporary_ + " is in use by the run of another program file. Cancelled.\n",
       LOCK_SH},
      {"lock fails", program_, "", true,
       "\nCannot lock the program file " + program_ + " (" + strerror(EIO) + "). Cancelled.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    looked_up = row.path;
    host.readlink = fake_readlink;
    dos_init();
    host.flock = row.lock_fails ? failing_flock : real_flock;  // the seam's lets every run go on
    int other_run = row.held.empty() ? -1 : open(row.held.c_str(), O_RDONLY);
    if (other_run >= 0) {
      ASSERT_EQ(flock(other_run, row.held_as | LOCK_NB), 0);
    }
    EXPECT_EQ(exit_code_of(claim_carrier), 2);
    if (other_run >= 0) close(other_run);
    EXPECT_EQ(seam_.take_output(), row.message);
    EXPECT_EQ(read_all(program_), image);
    EXPECT_FALSE(fs::exists(temporary_));
    EXPECT_TRUE(faults.written_paths.empty());
  }
}

// ----- the temporary path

struct PathCase {
  std::string program;
  std::string temporary;  // "" when refused
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.program.substr(0, 40); }

class TemporaryPath : public CleanRun, public ::testing::WithParamInterface<PathCase> {};

TEST_P(TemporaryPath, IsFormed) {
  char out[DOS_PATH_SIZE];
  int status = make_temporary_path(GetParam().program.c_str(), out);
  EXPECT_EQ(status != 0, GetParam().temporary.empty());
  EXPECT_EQ(std::string(out), GetParam().temporary);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TemporaryPath,
    ::testing::Values(PathCase{"C:\\UTIL\\TWINLST.EXE", "C:\\UTIL\\TWINLST.TMP"},
                      PathCase{"/media/stick/twinlst", "/media/stick/twinlst.TMP"},
                      PathCase{"/media/v1.2/twinlst", "/media/v1.2/twinlst.TMP"},
                      PathCase{"/opt/twin.lst.bin", "/opt/twin.lst.TMP"}, PathCase{"A:PROG.EXE", "A:PROG.TMP"},
                      PathCase{std::string("/").append(254, 'x'), std::string("/").append(254, 'x') + ".TMP"},
                      PathCase{std::string("/").append(255, 'x'), ""},
                      PathCase{std::string("/").append(255, 'x') + ".exe", ""}));

TEST_F(SaveList, ProgramPathTooLongIsRefused) {
  program_ = dir_ + "/" + std::string(260, 'p');
  expect_failure("", "\nCannot save the list: the temporary file name for " + program_ +
                         " would be too long. Cancelled.\n",
                 nullptr);
}

}  // namespace

// ----- the list file

// Another program file named by TWINLST_LIST_FILE, its area where another
// build puts it: a short part in front, the code and texts behind (as the
// DOS program lays it out).  Its area and its own check value are read at
// start, and the save goes into it, not into the running program's file.
TEST_F(SaveList, ListFileOfAnotherLayoutIsReadAndSavedInto) {
  const uint16_t own_check = list_area.check;
  program_ = dir_ + "/TWINLST.EXE";
  temporary_ = dir_ + "/TWINLST.TMP";
  const std::string prefix = filler(600, 5), suffix = filler(80000, 6);
  const uint16_t check = check_of(prefix + "*NAMES" + suffix);
  const std::string image = prefix + stored_area(kExample) + check_bytes(check) + suffix;
  write_all(program_, image);
  list_area.check = own_check;
  set_list("");

  ASSERT_EQ(load(), -1) << seam_.output();
  EXPECT_EQ(seam_.take_output(), "");
  EXPECT_STREQ(carrier_path(), program_.c_str());
  EXPECT_EQ(list_text(0, LIST_AREA_SIZE), stored_area(kExample));
  EXPECT_EQ(list_area.check, check);
  EXPECT_EQ(read_all(program_), image);

  set_list("dC:\\fNEW.TXT");
  ASSERT_EQ(save(), -1) << seam_.output();
  EXPECT_EQ(read_all(program_), saved_image(image, prefix.size()));
  EXPECT_FALSE(fs::exists(temporary_));
}

// A list file that is no sealed program file of ours is refused at start,
// before anything is touched: exit code 2, the file as it was, nothing
// written.
// A program whose image keeps the marker without its first byte (its list
// area lies in its file only) finds the file's area all the same.
TEST_F(SaveList, ListFileIsFoundByAnImageWhoseMarkerLacksItsFirstByte) {
  const std::string image = two_block_image();
  write_all(program_, image);
  set_list("");
  dos_list_put(0, 0);
  ASSERT_EQ(load(), -1) << seam_.output();
  EXPECT_EQ(list_text(0, LIST_AREA_SIZE), std::string(image, kPrefix, LIST_AREA_SIZE));
  EXPECT_EQ(read_all(program_), image);
}

TEST_F(SaveList, ListFileThatIsNoSealedProgramFileIsRefused) {
  program_ = dir_ + "/TWINLST.EXE";
  temporary_ = dir_ + "/TWINLST.TMP";
  const std::string good = two_block_image();
  const uint16_t sealed = list_area.check;
  std::string changed = good;
  changed[kPrefix + LIST_AREA_SIZE + 2 + 17] ^= 0x01;
  std::string unsealed = good;
  unsealed.replace(kPrefix + LIST_AREA_SIZE, 2, check_bytes(LIST_CHECK_UNSEALED));
  const std::string file = program_;
  struct Row {
    const char* label;
    std::string image;  // "" for no file at all
    std::string message;
    int read_fails_at = 0;  // the file read that fails with EIO, 0 none
  };
  const std::vector<Row> rows = {
      {"no such file", "",
       "\nCannot read the list file " + file + " (" + strerror(ENOENT) + "). Cancelled.\n"},
      {"read fails in the second block", good,
       "\nCannot read the list file " + file + " (" + strerror(EIO) + "). Cancelled.\n", 2},
      {"no marker", filler(kPrefix, 1),
       "\nThe list file " + file + " is no program file of TWINLST: it holds no list area. Cancelled.\n"},
      {"marker twice", good + "*NAMES*",
       "\nThe list file " + file + " is no program file of TWINLST: it holds the list area's marker more than"
       " once. Cancelled.\n"},
      {"changed byte", changed,
       "\nThe list file " + file + " fails its check:" + checksum_message(sealed, image_check(changed, kPrefix))},
      {"never sealed", unsealed,
       "\nThe list file " + file + " fails its check:" + checksum_message(LIST_CHECK_UNSEALED, sealed)},
      {"area cut short", good.substr(0, kPrefix + 1000),
       "\nCannot read " + file + ": the file ends inside its name list. Cancelled.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::error_code ignored;
    fs::remove(program_, ignored);
    if (!row.image.empty()) write_all(program_, row.image);
    faults.reads = 0;
    faults.read_fails_at = row.read_fails_at;
    expect_failure(row.image, row.message, nullptr, false, true);
    EXPECT_EQ(fs::exists(program_), !row.image.empty());
    seam_.take_output();
  }
  // A folder in its place: it cannot be read as a file.
  fs::remove(program_);
  fs::create_directory(program_);
  EXPECT_EQ(load(), 2);
  EXPECT_EQ(seam_.take_output(),
            "\nCannot read the list file " + file + " (" + strerror(EISDIR) + "). Cancelled.\n");
}

// ----- the list's extension

// A list of `length` bytes: the marker, then bytes without a '*' (so that
// no marker forms among them), zeros among them as a list holds them.
std::string long_list(size_t length, unsigned seed) {
  std::string list = "*NAMES" + filler(length - LIST_MARKER_LENGTH, seed);
  for (size_t i = 97; i < list.size(); i += 1009) list[i] = 0;
  return list;
}

// The list memory holds `list`, and the save takes all of it.
void put_long_list(const std::string& list) {
  ASSERT_EQ(dos_list_reserve(static_cast<ListPos>(list.size()), 0, 0), 0);
  for (size_t at = 0; at < list.size(); at += 50000) {
    const size_t count = std::min<size_t>(50000, list.size() - at);
    dos_list_write(static_cast<ListPos>(at), list.data() + at, static_cast<uint16_t>(count));
  }
  state.list_length = static_cast<decltype(state.list_length)>(list.size());
  state.save_length = state.list_length;
}

// The list memory's first `length` bytes.
std::string list_memory(size_t length) {
  std::string bytes(length, 0);
  for (size_t at = 0; at < length; at += 50000)
    dos_list_read(static_cast<ListPos>(at), bytes.data() + at, static_cast<uint16_t>(std::min<size_t>(50000, length - at)));
  return bytes;
}

// What a program file of `prefix`, an area, its check value and `suffix`
// holds with `list` saved into it, worked out here from the layout: the
// area begins with the marker, a zero and the XLS block (the list's length,
// the extension's, its check in four hex digits), the list goes on behind
// it and then behind the file, four zeros and two bytes behind it that the
// search finds bring the file's check back.
struct Extended {
  std::string image;      // the whole file
  size_t extension;       // the extension's length
  size_t header_end;      // the area index behind the XLS block
};

Extended extended_image(const std::string& prefix, const std::string& list, const std::string& suffix) {
  const uint16_t check = check_of(prefix + "*NAMES" + suffix);
  size_t header_end = 0, extension = 0;
  for (size_t digits = 1; digits < 11; digits++) {
    header_end = 7 + 4 + std::to_string(list.size()).size() + 1 + digits + 1 + 5 + 1;
    extension = list.size() - LIST_AREA_SIZE + header_end;
    if (std::to_string(extension).size() == digits) break;
  }
  const size_t in_area = LIST_AREA_SIZE - header_end;
  const std::string rest = list.substr(LIST_MARKER_LENGTH + in_area) + std::string(4, 0);
  char hex[8];
  snprintf(hex, sizeof hex, "%04x", check_of(rest));
  const std::string header = std::string("XLS\x01", 4) + std::to_string(list.size()) + '\0' +
                             std::to_string(extension) + '\0' + hex + '\0' + '\0';
  EXPECT_EQ(7 + header.size(), header_end);
  const std::string area = "*NAMES" + std::string(1, '\0') + header + list.substr(LIST_MARKER_LENGTH, in_area);
  uint16_t running = check_of(prefix + "*NAMES" + suffix + rest);
  std::string closing;
  for (unsigned two = 0; two < 0x10000 && closing.empty(); two++) {
    const std::string bytes{static_cast<char>(two >> 8), static_cast<char>(two & 0xFF)};
    if (check_add(check_add(running, static_cast<uint8_t>(bytes[0])), static_cast<uint8_t>(bytes[1])) == check)
      closing = bytes;
  }
  EXPECT_EQ(closing.size(), 2u) << "no two bytes close the check";
  return {prefix + area + check_bytes(check) + suffix + rest + closing, rest.size() + 2, header_end};
}

// A list longer than the area, in a file whose area spans two blocks: lists
// just past the area, past 64 KB, and of 100,000 files' size.
class LongList : public SaveList, public ::testing::WithParamInterface<size_t> {};

TEST_P(LongList, IsSavedBehindTheProgramPartAndReadBackWhole) {
  const std::string prefix = filler(kPrefix, 1), suffix = filler(5000, 2);
  const std::string list = long_list(GetParam(), 21);
  write_all(program_, two_block_image());
  const Extended expected = extended_image(prefix, list, suffix);
  put_long_list(list);

  ASSERT_EQ(save(), -1) << seam_.output();
  EXPECT_EQ(seam_.take_output(), kWait + "done.\n");
  const std::string saved = read_all(program_);
  ASSERT_EQ(saved.size(), expected.image.size());
  EXPECT_TRUE(saved == expected.image) << "the file is not laid out as the list's extension is";
  // A build without the extension: an empty stream, the check over the
  // whole file right, the marker once.
  EXPECT_EQ(saved[kPrefix + LIST_MARKER_LENGTH], 0);
  EXPECT_EQ(image_check(saved, kPrefix), list_area.check);
  EXPECT_EQ(saved.find("*NAMES"), kPrefix);
  EXPECT_EQ(saved.find("*NAMES", kPrefix + 1), std::string::npos);

  // Read back into a list memory of the area alone: the whole list.
  attach_list_area();
  set_list("");
  ASSERT_EQ(load(), -1) << seam_.output();
  EXPECT_EQ(seam_.take_output(), "");
  ASSERT_GE(dos_list_room(), list.size());
  EXPECT_TRUE(list_memory(list.size()) == list) << "the list read back differs";
  EXPECT_EQ(read_all(program_), saved);

  // Saved again, as it was read: the same file, the old extension not copied.
  state.list_length = state.save_length = static_cast<decltype(state.list_length)>(list.size());
  ASSERT_EQ(save(), -1) << seam_.output();
  EXPECT_TRUE(read_all(program_) == saved);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongList,
                         ::testing::Values(size_t{LIST_AREA_SIZE + 1}, size_t{60000}, size_t{70000}, size_t{1450000}));

// A list that fits again after a long one: the area as a list that fits
// has always been stored, and no extension behind the program part.
TEST_F(SaveList, ListThatFitsAgainLeavesNoExtension) {
  const std::string image = two_block_image();
  write_all(program_, image);
  put_long_list(long_list(60000, 22));
  ASSERT_EQ(save(), -1) << seam_.output();
  attach_list_area();
  set_list(kExample);
  state.save_length = state.list_length;
  ASSERT_EQ(save(), -1) << seam_.output();
  EXPECT_TRUE(read_all(program_) == saved_image(image, kPrefix)) << "not the area alone, as a list that fits is saved";
}

// A file whose extension is not whole and right is refused before anything
// is touched, by the loading at start, by the check before pass 1 and by
// the save alike: the CHECKSUM ERROR messages, and a list that this PC
// cannot hold in memory is refused as too large.
TEST_F(SaveList, ExtensionNotWholeAndRightIsRefused) {
  const std::string prefix = filler(kPrefix, 1), suffix = filler(5000, 2);
  const std::string list = long_list(60000, 23);
  const Extended good = extended_image(prefix, list, suffix);
  const uint16_t sealed = check_of(prefix + "*NAMES" + suffix);
  const size_t behind_area = kPrefix + LIST_AREA_SIZE + 2;
  const size_t extension_at = good.image.size() - good.extension;
  // The check over the program part of `image`, taken as `extension` bytes shorter.
  auto program_check = [&](const std::string& image, size_t extension) {
    return image_check(image.substr(0, image.size() - extension), kPrefix);
  };
  auto extension_check = [&](const std::string& image) {
    return check_of(image.substr(image.size() - good.extension, good.extension - 2));
  };
  const uint16_t stored_extension_check = extension_check(good.image);
  std::string torn = good.image.substr(0, good.image.size() - 1000);
  std::string cut_behind_area = good.image.substr(0, behind_area + 100);
  std::string damaged = good.image;
  damaged[extension_at + 1234] ^= 0x10;
  std::string closing = good.image;
  closing[closing.size() - 1] ^= 0x01;
  std::string header = good.image;
  header[kPrefix + 7 + 4 + 1] ^= 0x01;  // a digit of the list's length
  std::string header_digits = good.image;
  header_digits[kPrefix + good.header_end - 3] = 'G';  // no hex digit in the check's text
  // The loading names the list file; the check before pass 1 and the save
  // say the CHECKSUM ERROR messages alone.
  enum Mode { loading, checking, saving };
  Mode mode = loading;
  const std::string file = program_;
  auto failed = [&](uint16_t stored, uint16_t computed) {
    return (mode == loading ? "\nThe list file " + file + " fails its check:" : "") + checksum_message(stored, computed);
  };
  struct Row {
    const char* label;
    std::string image;
    std::string message;
  };
  for (Mode each : {loading, checking, saving}) {
    mode = each;
    const std::vector<Row> rows = {
        {"torn", torn, failed(sealed, program_check(torn, good.extension))},
        {"cut short behind the area", cut_behind_area, failed(sealed, check_of(prefix + "*NAMES"))},
        {"a byte of the extension damaged", damaged, failed(stored_extension_check, extension_check(damaged))},
        {"a closing byte damaged", closing, failed(sealed, image_check(closing, kPrefix))},
        {"the list's length damaged", header, failed(sealed, check_of(prefix + "*NAMES"))},
        {"the extension's check damaged", header_digits, failed(sealed, check_of(prefix + "*NAMES"))},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.label) + (mode == loading ? ", loading" : mode == checking ? ", checking" : ", saving"));
      write_all(program_, row.image);
      attach_list_area();
      set_list(kExample);
      list_area.check = sealed;
      expect_failure(row.image, row.message, nullptr, mode == checking, mode == loading);
      seam_.take_output();
    }
  }
}

// A list larger than this PC can hold in memory is refused at start, the
// file as it was, nothing written.
TEST_F(SaveList, ListLargerThanThisPCCanHoldIsRefused) {
  const Extended good = extended_image(filler(kPrefix, 1), long_list(200000, 24), filler(5000, 2));
  write_all(program_, good.image);
  faults.malloc_limit = kBlock;
  expect_failure(good.image,
                 "\nThe list in " + program_ + " holds 200000 bytes, more than this PC can compare or store (" +
                     std::to_string(dos_list_room_max()) + " bytes). Cancelled.\n",
                 nullptr, false, true);
}

// Room on the disk: the check before pass 1 asks for a copy as large as
// the carried one; the save, once pass 2's list is known, for the program
// part and the new extension, before the copy gets a byte.
TEST_F(SaveList, SaveOfALargerListNeedsRoomForItsCopy) {
  const std::string image = two_block_image();
  write_all(program_, image);
  const std::string list = long_list(60000, 25);
  const size_t copy_size = extended_image(filler(kPrefix, 1), list, filler(5000, 2)).image.size();
  faults.free_blocks = (image.size() + 4095) / 4096;
  ASSERT_LT(faults.free_blocks * 4096, copy_size);
  EXPECT_EQ(check(), -1) << seam_.output();
  put_long_list(list);
  faults.write_fails_at = 1;  // a write to the copy would say it cannot be written
  faults.write_error = EIO;
  expect_failure(image,
                 "\nCannot save the list: the disk holding " + program_ + " has no room for its copy (" +
                     std::to_string(copy_size) + " bytes). Cancelled.\n",
                 nullptr);
}
