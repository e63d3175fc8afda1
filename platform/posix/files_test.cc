// The host layer's file services on real temporary folders: the attribute
// mapping over the write bit, the leading dot and user.DOSATTRIB; delete,
// rename and replace; open, create, read, write and their failures through
// the host table.
#include <signal.h>
#include <sys/file.h>

#include <cerrno>

#include "tests/posix/layer_fixture.h"

// The cases every host layer meets alike.
#include "platform/services_cases.h"

namespace layer_test {
namespace {

// ---------------------------------------------------------------- reading attributes

struct StoredCase {
  const char* value;  // user.DOSATTRIB as another DOS layer wrote it, nullptr for none
  size_t length;      // its bytes
  uint8_t file;       // attributes of a writable file "f.txt" with it
  uint8_t folder;     // attributes of a folder "d" with it
};

TEST_F(Layer, AttributesComeFromTheWriteBitTheNameAndTheStoredValue) {
  const StoredCase cases[] = {
      {nullptr, 0, DOS_ARCHIVE, DOS_DIRECTORY},
      {"0x20", 4, DOS_ARCHIVE, DOS_DIRECTORY | DOS_ARCHIVE},
      {"0x0", 3, 0, DOS_DIRECTORY},
      {"0x2", 3, DOS_HIDDEN, DOS_DIRECTORY | DOS_HIDDEN},
      {"0x2\0junk", 8, DOS_HIDDEN, DOS_DIRECTORY | DOS_HIDDEN},  // Samba's text and binary form
      {"0x24", 4, DOS_SYSTEM | DOS_ARCHIVE, DOS_DIRECTORY | DOS_SYSTEM | DOS_ARCHIVE},
      {"0X4", 3, DOS_SYSTEM, DOS_DIRECTORY | DOS_SYSTEM},
      {"21", 2, DOS_ARCHIVE, DOS_DIRECTORY | DOS_ARCHIVE},  // read-only comes from the mode alone
      {"0x10", 4, 0, DOS_DIRECTORY},                       // a stored directory bit is not taken
      {"junk", 4, DOS_ARCHIVE, DOS_DIRECTORY},             // no hex text: as if none
  };
  start_on_c();
  for (const StoredCase& c : cases) {
    make_file("f.txt");
    make_dir("d");
    if (c.value != nullptr) {
      set_stored("f.txt", std::string(c.value, c.length));
      set_stored("d", std::string(c.value, c.length));
    }
    uint8_t attrib = 0xFF;
    ASSERT_EQ(dos_get_attributes("F.TXT", &attrib), 0);
    EXPECT_EQ(attrib, c.file) << (c.value ? c.value : "none");
    ASSERT_EQ(dos_get_attributes("D", &attrib), 0);
    EXPECT_EQ(attrib, c.folder) << (c.value ? c.value : "none");
    fs::remove(at("f.txt"));
    fs::remove(at("d"));
  }
}

TEST_F(Layer, ReadOnlyIsTheOwnerWriteBitAndHiddenALeadingDot) {
  make_file("ro.txt");
  chmod(at("ro.txt").c_str(), 0464);  // group may write: still read-only
  make_file("rw.txt");
  chmod(at("rw.txt").c_str(), 0200);
  make_file(".hidden");
  start_on_c();
  uint8_t attrib = 0;
  ASSERT_EQ(dos_get_attributes("RO.TXT", &attrib), 0);
  EXPECT_EQ(attrib, DOS_READ_ONLY | DOS_ARCHIVE);
  ASSERT_EQ(dos_get_attributes("RW.TXT", &attrib), 0);
  EXPECT_EQ(attrib, DOS_ARCHIVE);
  ASSERT_EQ(dos_get_attributes("H50K0R86", &attrib), 0);
  EXPECT_EQ(attrib, DOS_HIDDEN | DOS_ARCHIVE);
  EXPECT_NE(dos_get_attributes("MISSING", &attrib), 0);
}

// ---------------------------------------------------------------- setting attributes

TEST_F(Layer, SetAttributesWritesTheStoredValueAndTheWriteBit) {
  make_file("f.txt");
  chmod(at("f.txt").c_str(), 0640);
  start_on_c();
  uint8_t attrib = 0;
  ASSERT_EQ(dos_set_attributes("F.TXT", DOS_READ_ONLY | DOS_SYSTEM | DOS_ARCHIVE), 0);
  EXPECT_EQ(stored("f.txt"), "0x24");
  EXPECT_EQ(mode_of("f.txt"), 0440u);
  ASSERT_EQ(dos_get_attributes("F.TXT", &attrib), 0);
  EXPECT_EQ(attrib, DOS_READ_ONLY | DOS_SYSTEM | DOS_ARCHIVE);
  // Marking a read-only file updated keeps it read-only.
  ASSERT_EQ(dos_set_attributes("F.TXT", DOS_READ_ONLY | DOS_HIDDEN | DOS_SYSTEM | DOS_ARCHIVE), 0);
  EXPECT_EQ(stored("f.txt"), "0x26");
  EXPECT_EQ(mode_of("f.txt"), 0440u);
  // Make writable: the write bit back, the rest kept.
  ASSERT_EQ(dos_set_attributes("F.TXT", DOS_HIDDEN | DOS_SYSTEM | DOS_ARCHIVE), 0);
  EXPECT_EQ(mode_of("f.txt"), 0640u);
  EXPECT_EQ(stored("f.txt"), "0x26");
  ASSERT_EQ(dos_set_attributes("F.TXT", 0), 0);
  EXPECT_EQ(stored("f.txt"), "0x0");
  ASSERT_EQ(dos_get_attributes("F.TXT", &attrib), 0);
  EXPECT_EQ(attrib, 0);
}

TEST_F(Layer, MakingWritableNeedsNoStoredValue) {
  make_file("f.txt");
  chmod(at("f.txt").c_str(), 0444);
  start_on_c();
  // A file without the stored value counts as archive: clearing read-only
  // alone changes the mode and nothing else.
  ASSERT_EQ(dos_set_attributes("F.TXT", DOS_ARCHIVE), 0);
  EXPECT_EQ(mode_of("f.txt"), 0644u);
  EXPECT_EQ(stored("f.txt"), "(none)");
}

TEST_F(Layer, MakeWritableSetsTheOwnerWriteBitAndKeepsTheRest) {
  make_file("f.txt");
  set_stored("f.txt", "0x6");  // before the write bit goes: a user cannot set it after
  chmod(at("f.txt").c_str(), 0444);
  start_on_c();
  ASSERT_EQ(dos_make_writable("F.TXT"), 0);
  EXPECT_EQ(mode_of("f.txt"), 0644u);
  EXPECT_EQ(stored("f.txt"), "0x6");
  uint8_t attrib = 0;
  ASSERT_EQ(dos_get_attributes("F.TXT", &attrib), 0);
  EXPECT_EQ(attrib, DOS_HIDDEN | DOS_SYSTEM);
  EXPECT_EQ(dos_make_writable("F.TXT"), 0) << "already writable";
  EXPECT_NE(dos_make_writable("MISSING.TXT"), 0);
}

// A host whose file system refuses extended attributes.
int refuse_setxattr(int, const char*, const void*, size_t, int) { return errno = ENOTSUP, -1; }

TEST_F(Layer, WhereStoredAttributesAreRefusedNothingChanges) {
  make_file("f.txt");
  chmod(at("f.txt").c_str(), 0644);
  start_on_c();
  host.fsetxattr = refuse_setxattr;
  EXPECT_NE(dos_set_attributes("F.TXT", DOS_READ_ONLY | DOS_SYSTEM), 0);
  EXPECT_EQ(mode_of("f.txt"), 0644u);
  EXPECT_EQ(stored("f.txt"), "(none)");
  EXPECT_EQ(dos_set_attributes("F.TXT", DOS_READ_ONLY | DOS_ARCHIVE), 0) << "no stored change needed";
  EXPECT_EQ(mode_of("f.txt"), 0444u);
}

// A chmod that fails after the stored value was written puts it back.
int refuse_fchmod(int, mode_t) { return errno = EPERM, -1; }

TEST_F(Layer, AFailedModeChangeTakesTheStoredValueBack) {
  make_file("f.txt");
  set_stored("f.txt", "0x20");
  start_on_c();
  host.fchmod = refuse_fchmod;
  EXPECT_NE(dos_set_attributes("F.TXT", DOS_READ_ONLY | DOS_SYSTEM | DOS_ARCHIVE), 0);
  EXPECT_EQ(stored("f.txt"), "0x20");
  EXPECT_EQ(mode_of("f.txt"), 0644u);
}

// A read of the stored attributes that fails is no "none stored": a file
// whose stored value says it is not archived would be taken for one that
// is, and marking it would write nothing and still succeed.  Only what a
// search shows takes a read this user's rights refuse for none.
int read_error;  // errno of the failing reads
ssize_t failing_getxattr(int, const char*, const char*, void*, size_t) { return errno = read_error, -1; }
ssize_t failing_fgetxattr(int, const char*, void*, size_t) { return errno = read_error, -1; }

TEST_F(Layer, AFailedReadOfTheStoredAttributesFailsTheirUse) {
  make_file("f.txt");
  set_stored("f.txt", "0x0");
  start_on_c();
  const struct {
    int error;
    bool shown;  // a search or dos_get_attributes shows the file as one without them
  } cases[] = {{EIO, false}, {EINTR, false}, {EACCES, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    read_error = c.error;
    host.getxattrat = failing_getxattr;
    host.fgetxattr = failing_fgetxattr;
    uint8_t attrib = 0;
    EXPECT_EQ(dos_get_attributes("F.TXT", &attrib) == 0, c.shown);
    if (c.shown) {
      EXPECT_EQ(attrib, DOS_ARCHIVE);
    }
    EXPECT_NE(dos_set_attributes("F.TXT", DOS_ARCHIVE), 0) << "nothing known to change from";
    host_reset();
    EXPECT_EQ(stored("f.txt"), "0x0");
  }
  read_error = ENODATA;  // no value at all: a file without stored attributes
  host.getxattrat = failing_getxattr;
  host.fgetxattr = failing_fgetxattr;
  uint8_t attrib = 0;
  EXPECT_EQ(dos_get_attributes("F.TXT", &attrib), 0);
  EXPECT_EQ(attrib, DOS_ARCHIVE);
  EXPECT_EQ(dos_set_attributes("F.TXT", 0), 0);
  host_reset();
  EXPECT_EQ(stored("f.txt"), "0x0");
}

// A user other than root may not write the stored attributes of a file
// without its write bit: the bit is lent for that one write, through the
// file's own descriptor, with every signal that would end the run held
// back, so that only a kill can come between the lend and its end.
struct Lend {
  int writes;           // writes of the stored attributes asked for
  bool lent;            // one came with the write bit set
  bool signals_held;    // and the run's signals held back
} lend;
int as_owner_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  lend.writes++;
  struct stat st;
  if (fstat(fd, &st) != 0 || !(st.st_mode & S_IWUSR)) return errno = EACCES, -1;  // as for any user but root
  sigset_t now;
  sigprocmask(SIG_BLOCK, nullptr, &now);
  lend.lent = true;
  lend.signals_held = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP})
    lend.signals_held = lend.signals_held && sigismember(&now, sig);
  return fsetxattr(fd, name, value, size, flags);
}

TEST_F(Layer, MarkingAReadOnlyFileLendsTheWriteBitForTheOneWrite) {
  make_file("ro.txt");
  set_stored("ro.txt", "0x0");
  chmod(at("ro.txt").c_str(), 0444);
  start_on_c();
  lend = Lend{};
  host.fsetxattr = as_owner_fsetxattr;
  ASSERT_EQ(dos_set_attributes("RO.TXT", DOS_READ_ONLY | DOS_ARCHIVE), 0);
  host_reset();
  EXPECT_EQ(stored("ro.txt"), "0x20");
  EXPECT_EQ(mode_of("ro.txt"), 0444u);
  EXPECT_EQ(lend.writes, 2);
  EXPECT_TRUE(lend.lent && lend.signals_held);
  sigset_t after;
  sigprocmask(SIG_BLOCK, nullptr, &after);
  EXPECT_FALSE(sigismember(&after, SIGTERM)) << "the signals are let through again";
}

TEST_F(Layer, ALinkTakesNoAttributes) {
  make_file("target.txt");
  ASSERT_EQ(symlink("target.txt", at("link").c_str()), 0);
  start_on_c();
  EXPECT_NE(dos_set_attributes("LINK", DOS_READ_ONLY | DOS_ARCHIVE), 0);
  EXPECT_NE(dos_set_attributes("LINK", DOS_SYSTEM), 0);
  EXPECT_EQ(mode_of("target.txt"), 0644u);
  EXPECT_EQ(stored("target.txt"), "(none)");
}

// ---------------------------------------------------------------- delete

TEST_F(Layer, DeleteRefusesReadOnlyFilesAndFolders) {
  make_file("ro.txt", "kept");
  chmod(at("ro.txt").c_str(), 0444);
  make_dir("sub");
  start_on_c();
  EXPECT_NE(dos_delete("RO.TXT"), 0) << "refused even for root, as DOS refuses";
  EXPECT_EQ(read_file("ro.txt"), "kept");
  EXPECT_NE(dos_delete("SUB"), 0);
  EXPECT_TRUE(fs::is_directory(at("sub")));
  EXPECT_NE(dos_delete("MISSING.TXT"), 0);
  EXPECT_NE(dos_delete("*.*"), 0);
  // The dialogue's way: make it writable, then delete.
  uint8_t attrib = 0;
  ASSERT_EQ(dos_get_attributes("RO.TXT", &attrib), 0);
  ASSERT_EQ(dos_set_attributes("RO.TXT", attrib & ~DOS_READ_ONLY), 0);
  EXPECT_EQ(dos_delete("RO.TXT"), 0);
  EXPECT_FALSE(fs::exists(at("ro.txt")));
}

TEST_F(Layer, AnEntryThatVanishedIsAnOrdinaryFailure) {
  make_file("gone.txt");
  start_on_c();
  DosFind f;
  ASSERT_EQ(dos_find_first("*.*", 0xFFFF, &f, FIND_NAMES), 0);
  ASSERT_STREQ(f.name, "GONE.TXT");
  fs::remove(at("gone.txt"));  // behind the layer's back, while its search is live
  uint8_t attrib;
  EXPECT_NE(dos_get_attributes("GONE.TXT", &attrib), 0);
  EXPECT_NE(dos_set_attributes("GONE.TXT", DOS_ARCHIVE), 0);
  EXPECT_NE(dos_delete("GONE.TXT"), 0);
  EXPECT_LT(dos_open_read("GONE.TXT"), 0);
  DosFind one;
  EXPECT_NE(dos_find_first("GONE.TXT", 0xFFFF, &one), 0);
}

// ---------------------------------------------------------------- rename and replace

TEST_F(Layer, RenameGoesOntoNoExistingName) {
  make_file("a.txt", "a");
  make_file("b.txt", "b");
  start_on_c();
  EXPECT_NE(dos_rename("A.TXT", "B.TXT"), 0);
  EXPECT_EQ(read_file("b.txt"), "b");
  ASSERT_EQ(dos_rename("A.TXT", "C.TXT"), 0);
  EXPECT_EQ(read_file("C.TXT"), "a");
  EXPECT_NE(dos_rename("C.TXT", "not valid name.txt"), 0);
  ASSERT_EQ(dos_rename(at("C.TXT").c_str(), at("host name.txt").c_str()), 0);
  EXPECT_EQ(read_file("host name.txt"), "a");
}

// Renames that cross file systems.
int cross_device_renameat(int, const char*, int, const char*) { return errno = EXDEV, -1; }

TEST_F(Layer, ReplacePutsTheNewFileInPlaceWithTheOldPermissions) {
  make_file("prog", "old");
  chmod(at("prog").c_str(), 0750);
  make_file("prog.TMP", "new");
  start_on_c();
  host.renameat = cross_device_renameat;
  EXPECT_NE(dos_replace(at("prog.TMP").c_str(), at("prog").c_str()), 0);
  EXPECT_EQ(read_file("prog"), "old");
  EXPECT_EQ(read_file("prog.TMP"), "new");
  host_reset();
  ASSERT_EQ(dos_replace(at("prog.TMP").c_str(), at("prog").c_str()), 0);
  EXPECT_EQ(read_file("prog"), "new");
  EXPECT_EQ(mode_of("prog"), 0750u);
  EXPECT_FALSE(fs::exists(at("prog.TMP")));
  // A read-only file is not replaced, as it would not be deleted.
  make_file("prog.TMP", "newer");
  chmod(at("prog").c_str(), 0550);
  EXPECT_NE(dos_replace(at("prog.TMP").c_str(), at("prog").c_str()), 0);
  EXPECT_EQ(read_file("prog"), "new");
}

// ---------------------------------------------------------------- open, create, read, write

TEST_F(Layer, CreateTruncatesAndNeverFollowsALink) {
  make_file("old.txt", "something long");
  make_file("target.txt", "target");
  ASSERT_EQ(symlink("target.txt", at("link.txt").c_str()), 0);
  make_file("ro.txt", "ro");
  chmod(at("ro.txt").c_str(), 0444);
  start_on_c();
  int handle = dos_create("OLD.TXT");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(dos_write(handle, "new", 3), 3);
  EXPECT_EQ(dos_commit(handle), 0);
  EXPECT_EQ(dos_close(handle), 0);
  EXPECT_EQ(read_file("old.txt"), "new");
  EXPECT_LT(dos_create("LINK.TXT"), 0);
  EXPECT_LT(dos_create(at("link.txt").c_str()), 0);
  EXPECT_EQ(read_file("target.txt"), "target");
  EXPECT_LT(dos_create("RO.TXT"), 0);
  EXPECT_EQ(read_file("ro.txt"), "ro");
  handle = dos_create(at("made here").c_str());
  ASSERT_GE(handle, 0);
  EXPECT_EQ(dos_close(handle), 0);
  EXPECT_EQ(mode_of("made here") & 0200, 0200u) << "a new file is not read-only";
  EXPECT_LT(dos_open_read("LINK.TXT"), 0);
  EXPECT_LT(dos_open_read("\\"), 0);
}

TEST_F(Layer, ReadLengthAndEndOfFile) {
  make_file("data", std::string(70000, 'd'));
  start_on_c();
  int handle = dos_open_read("DATA");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(dos_file_length(handle), 70000);
  static char buf[65535];
  EXPECT_EQ(dos_eof(handle), 0);
  EXPECT_EQ(dos_read(handle, buf, 65535), 65535);
  EXPECT_EQ(dos_file_length(handle), 70000) << "the position is unchanged";
  EXPECT_EQ(dos_eof(handle), 0);
  EXPECT_EQ(dos_read(handle, buf, 65535), 70000 - 65535);
  EXPECT_NE(dos_eof(handle), 0);
  EXPECT_EQ(dos_read(handle, buf, 10), 0);
  EXPECT_EQ(dos_close(handle), 0);
  EXPECT_EQ(dos_read(handle, buf, 10), -1) << "a closed handle";
}

TEST_F(Layer, OnlyTheLayersOwnHandlesAreUsed) {
  start_on_c();
  char byte;
  EXPECT_EQ(dos_read(0, &byte, 1), -1);
  EXPECT_EQ(dos_write(1, "x", 1), -1);
  EXPECT_NE(dos_close(2), 0);
  EXPECT_EQ(dos_file_length(-1), -1);
  EXPECT_NE(dos_commit(12345), 0);
}

// The host's writes: the first stores `first` bytes, then they fail with
// `write_error` (the disk is full).
size_t first_write;
int write_error = ENOSPC;
ssize_t full_disk_write(int, const void*, size_t count) {
  if (first_write == 0) return errno = write_error, -1;
  size_t stored = first_write < count ? first_write : count;
  first_write = 0;
  return static_cast<ssize_t>(stored);
}
// A write interrupted by a signal before it stored anything.
bool interrupted;
ssize_t interrupted_write(int fd, const void* buf, size_t count) {
  if (!interrupted) return interrupted = true, errno = EINTR, -1;
  return write(fd, buf, count);
}

TEST_F(Layer, WriteReportsAFullDisk) {
  start_on_c();
  int handle = dos_create("OUT");
  ASSERT_GE(handle, 0);
  host.write = full_disk_write;
  for (const services_cases::ShortWriteCase& c : services_cases::kShortWrites) {
    first_write = c.stored;
    write_error = c.disk_full ? ENOSPC : EIO;
    EXPECT_EQ(dos_write(handle, "abcdef", 6), c.result) << c.stored << (c.disk_full ? " and a full disk" : "");
  }
  host.write = interrupted_write;
  interrupted = false;
  EXPECT_EQ(dos_write(handle, "xy", 2), 2) << "an interrupted write goes on";
  host_reset();
  EXPECT_EQ(dos_close(handle), 0);
}

}  // namespace
}  // namespace layer_test
