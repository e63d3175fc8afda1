// This PC's identity on Linux: the same machine and drive mapping give the
// same digest, another mapping or another machine another one; without a
// machine identity the host name stands in, and without either there is
// none.  The machine's digest alone, never the host name for a machine-id
// that is there but cannot be read; and the digest of each drive's folder,
// none for a folder on a network file system or a removable disk.
#include <sys/sysmacros.h>

#include "tests/posix/layer_fixture.h"

namespace layer_test {
namespace {

// What the machine's identity file and the host name read as, in place of
// the real ones; "" makes either fail; the file's open fails with
// machine_id_error when it is set.
std::string machine_id_text;
std::string host_name_text;
int machine_id_error = 0;
bool host_name_asked = false;

int fake_open(const char* path, int flags, mode_t mode) {
  if (std::strcmp(path, "/etc/machine-id") != 0) return ::open(path, flags, mode);
  if (machine_id_error != 0 || machine_id_text.empty()) {
    errno = machine_id_error != 0 ? machine_id_error : ENOENT;
    return -1;
  }
  int fds[2];
  if (pipe(fds) != 0) return -1;
  if (::write(fds[1], machine_id_text.data(), machine_id_text.size()) < 0) ADD_FAILURE();
  ::close(fds[1]);
  return fds[0];
}

int fake_gethostname(char* name, size_t size) {
  host_name_asked = true;
  if (host_name_text.empty()) {
    errno = EPERM;
    return -1;
  }
  std::strncpy(name, host_name_text.c_str(), size);
  return 0;
}

class Identity : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    make_dir("office");
    make_dir("home");
    machine_id_text = "0123456789abcdef0123456789abcdef\n";
    host_name_text = "office-pc";
    machine_id_error = 0;
    host_name_asked = false;
    host.open = fake_open;
    host.gethostname = fake_gethostname;
  }
  // The digest with C: mapped to `folder`, or "none".
  std::string digest(const std::string& folder) {
    map('C', folder);
    EXPECT_EQ(dos_init(), 0);
    uint64_t value = 0;
    const int result = dos_pc_identity(&value);
    if (result != 0) {
      EXPECT_EQ(value, 0u);
      return "none";
    }
    return std::to_string(value);
  }
};

TEST_F(Identity, SameMachineAndMappingGiveTheSameDigest) {
  const std::string office = digest("office");
  EXPECT_NE(office, "none");
  EXPECT_EQ(digest("office"), office);
  EXPECT_NE(digest("home"), office) << "two mappings on one machine are two PCs";
  map('D', "home");
  EXPECT_NE(digest("office"), office) << "a drive more is another PC";
}

TEST_F(Identity, TheMachineIdentityTellsMachinesApart) {
  const std::string first = digest("office");
  machine_id_text = "fedcba9876543210fedcba9876543210\n";
  const std::string second = digest("office");
  EXPECT_NE(second, first);
  host_name_text = "home-pc";
  EXPECT_EQ(digest("office"), second) << "the host name is not asked while the identity file reads";
}

// Without the identity file, or with an empty one, the host name stands in;
// without a host name as well there is no identity.
TEST_F(Identity, TheHostNameStandsInForAMissingMachineIdentity) {
  for (const std::string& missing : {std::string(), std::string("\n")}) {
    SCOPED_TRACE(missing.size());
    machine_id_text = missing;
    host_name_text = "office-pc";
    const std::string office = digest("office");
    EXPECT_NE(office, "none");
    host_name_text = "home-pc";
    EXPECT_NE(digest("office"), office);
    host_name_text = "";
    EXPECT_EQ(digest("office"), "none");
  }
}

// The machine's digest, or "none" and "unreadable".
std::string machine() {
  uint64_t value = 1;
  const int result = dos_machine_identity(&value);
  if (result != 0) {
    EXPECT_EQ(value, 0u);
  }
  return result == DOS_NO_IDENTITY ? "none" : result == DOS_IDENTITY_UNREADABLE ? "unreadable" : std::to_string(value);
}

// The machine's digest stands apart from the drives; a machine-id that is
// there but cannot be read is unreadable, and the host name never stands
// in for it (the whole digest of the builds before still takes it).  An
// image's machine-id that systemd has yet to make tells nothing.
TEST_F(Identity, TheMachineAloneAndNeverTheHostNameForAnUnreadableFile) {
  const std::string office = machine();
  EXPECT_NE(office, "none");
  EXPECT_NE(office, digest("office")) << "no drive takes part";
  for (int error : {EACCES, EIO}) {
    SCOPED_TRACE(error);
    machine_id_error = error;
    host_name_asked = false;
    EXPECT_EQ(machine(), "unreadable");
    EXPECT_FALSE(host_name_asked);
    char reason[64];
    dos_failure_reason(reason, sizeof reason);
    EXPECT_STREQ(reason, strerror(error));
    EXPECT_NE(digest("office"), "none") << "the whole digest as the builds before make it";
  }
  machine_id_error = 0;
  EXPECT_EQ(machine(), office);
  machine_id_text = "uninitialized\n";
  const std::string by_name = machine();
  EXPECT_NE(by_name, office);
  machine_id_text = "";
  EXPECT_EQ(machine(), by_name) << "as no machine-id: the host name stands in";
  host_name_text = "home-pc";
  EXPECT_NE(machine(), by_name);
  host_name_text = "";
  EXPECT_EQ(machine(), "none");
}

// What the drives' file systems and sysfs tell, in place of the real ones:
// every folder lies on the block device 8:17, of the file system type
// `file_system`, which sysfs links to `device_link` with the disk's
// removable flag `removable`; /proc/self/fd is refused when `proc_refused`.
struct Block {
  long file_system = 0xEF53;  // ext4
  std::string device_link = "../../devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sdb/sdb1";
  std::string removable = "0";
  bool proc_refused = false;
};
Block block;

int block_fstat(int fd, struct stat* st) {
  const int result = ::fstat(fd, st);
  if (result == 0) st->st_dev = makedev(8, 17);
  return result;
}
int block_fstatfs(int fd, struct statfs* st) {
  const int result = ::fstatfs(fd, st);
  if (result == 0) st->f_type = block.file_system;
  return result;
}
ssize_t block_readlink(const char* path, char* buf, size_t size) {
  if (std::strcmp(path, "/sys/dev/block/8:17") == 0) {
    if (block.device_link.empty()) {
      errno = ENOENT;
      return -1;
    }
    const size_t length = std::min(size, block.device_link.size());
    std::memcpy(buf, block.device_link.data(), length);
    return static_cast<ssize_t>(length);
  }
  if (block.proc_refused && std::strncmp(path, "/proc/self/fd/", 14) == 0) {
    errno = ENOENT;
    return -1;
  }
  return ::readlink(path, buf, size);
}
int block_open(const char* path, int flags, mode_t mode) {
  if (std::strcmp(path, "/sys/dev/block/8:17/removable") == 0) {
    errno = ENOENT;  // a partition has no flag of its own
    return -1;
  }
  if (std::strcmp(path, "/sys/dev/block/8:17/../removable") != 0) return ::open(path, flags, mode);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  if (::write(fds[1], block.removable.data(), block.removable.size()) < 0) ADD_FAILURE();
  ::close(fds[1]);
  return fds[0];
}

// The digest of what stands behind `drive`, or "none" and "unreadable".
std::string behind(int drive) {
  uint64_t value = 1;
  const int result = dos_drive_identity(drive, &value);
  if (result != 0) {
    EXPECT_EQ(value, 0u);
  }
  return result == DOS_NO_IDENTITY ? "none" : result == DOS_IDENTITY_UNREADABLE ? "unreadable" : std::to_string(value);
}

// Each drive by the folder behind it: the same folder the same digest,
// another folder another; none where no fixed local folder stands behind
// the letter (no drive, a network file system, a removable or USB disk),
// whose folder may differ from one run to the next; unreadable where the
// folder's path cannot be read.
TEST_F(Identity, EachDriveByTheFolderBehindIt) {
  map('C', "office");
  map('D', "home");
  ASSERT_EQ(dos_init(), 0);
  block = Block{};
  host.fstat = block_fstat;
  host.fstatfs = block_fstatfs;
  host.readlink = block_readlink;
  host.open = block_open;
  const std::string office = behind(3);
  EXPECT_NE(office, "none");
  EXPECT_EQ(behind(3), office);
  EXPECT_NE(behind(4), office);
  EXPECT_NE(behind(4), "none");
  EXPECT_EQ(behind(5), "none") << "no drive behind E:";
  struct Case {
    const char* label;
    Block block;
    std::string expected;  // "office": the folder's digest as above
  };
  const std::string usb = "../../devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1";
  const Case cases[] = {
      {"nfs", {0x6969, Block{}.device_link, "0", false}, "none"},
      {"smb2", {0xFE534D42, Block{}.device_link, "0", false}, "none"},
      {"usb_disk", {0xEF53, usb, "0", false}, "none"},
      {"removable_disk", {0xEF53, Block{}.device_link, "1", false}, "none"},
      {"no_such_device_in_sysfs", {0xEF53, "", "", false}, "office"},
      {"path_that_cannot_be_read", {0xEF53, Block{}.device_link, "0", true}, "unreadable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    block = c.block;
    EXPECT_EQ(behind(3), c.expected == "office" ? office : c.expected);
  }
}

}  // namespace
}  // namespace layer_test
