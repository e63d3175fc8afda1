// This PC's identity on Linux: the same machine and drive mapping give the
// same digest, another mapping or another machine another one; without a
// machine identity the host name stands in, and without either there is
// none.
#include "tests/posix/layer_fixture.h"

namespace layer_test {
namespace {

// What the machine's identity file and the host name read as, in place of
// the real ones; "" makes either fail.
std::string machine_id_text;
std::string host_name_text;

int fake_open(const char* path, int flags, mode_t mode) {
  if (std::strcmp(path, "/etc/machine-id") != 0) return ::open(path, flags, mode);
  if (machine_id_text.empty()) {
    errno = ENOENT;
    return -1;
  }
  int fds[2];
  if (pipe(fds) != 0) return -1;
  if (::write(fds[1], machine_id_text.data(), machine_id_text.size()) < 0) ADD_FAILURE();
  ::close(fds[1]);
  return fds[0];
}

int fake_gethostname(char* name, size_t size) {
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

}  // namespace
}  // namespace layer_test
