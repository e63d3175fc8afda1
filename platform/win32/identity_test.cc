// This PC's identity on Windows: the machine's own identity (MachineGuid,
// else the computer name) and the drive mapping hashed, so that another
// machine or another mapping is another PC; the machine's digest alone,
// never the computer name for a MachineGuid that cannot be read; and what
// stands behind each drive, none for a removable or network one.
#include <cstring>

#include "tests/windows/layer_fixture.h"

namespace win32_test {
namespace {

const wchar_t* guid = L"1f0e3b52-6d0c-4c1e-9a57-0123456789ab";
const wchar_t* computer = L"OFFICE-PC";
LSTATUS guid_error = ERROR_SUCCESS;  // what reading the MachineGuid fails with, when it does
bool computer_asked = false;
LSTATUS WINAPI stub_guid(HKEY, LPCWSTR, LPCWSTR, DWORD, LPDWORD, PVOID data, LPDWORD size) {
  if (guid_error != ERROR_SUCCESS) return guid_error;
  if (guid == nullptr) return ERROR_FILE_NOT_FOUND;
  DWORD bytes = static_cast<DWORD>((wcslen(guid) + 1) * sizeof(wchar_t));
  if (*size < bytes) return ERROR_MORE_DATA;
  memcpy(data, guid, bytes);
  *size = bytes;
  return ERROR_SUCCESS;
}
BOOL WINAPI stub_computer(LPWSTR name, LPDWORD size) {
  computer_asked = true;
  if (computer == nullptr) return FALSE;
  wcscpy(name, computer);
  *size = static_cast<DWORD>(wcslen(computer));
  return TRUE;
}
DWORD serial = 0x1234ABCD;
BOOL WINAPI stub_volume(LPCWSTR, LPWSTR, DWORD, LPDWORD number, LPDWORD, LPDWORD, LPWSTR, DWORD) {
  if (serial == 0) {
    SetLastError(ERROR_NOT_READY);
    return FALSE;
  }
  *number = serial;
  return TRUE;
}
UINT drive_type = DRIVE_FIXED;  // what every drive's volume is
UINT WINAPI stub_drive_type(LPCWSTR) { return drive_type; }
DWORD WINAPI drives_c_and_d() { return 0xC; }

class Identity : public Layer {
 protected:
  // A start with C: (and D: when given) mapped.
  void start_with(const char* c, const char* d = nullptr) {
    layer_forget();
    unset_drive_variables();
    win32.reg_get_value = stub_guid;
    win32.get_computer_name = stub_computer;
    map('C', c);
    if (d != nullptr) map('D', d);
    EXPECT_EQ(dos_init(), 0);
  }
  // A start on the real drives C: and D:, no variable set, their volume
  // serials `serial`, every volume of the type `drive_type`.
  void start_on_real_drives() {
    layer_forget();
    unset_drive_variables();
    win32.reg_get_value = stub_guid;
    win32.get_logical_drives = drives_c_and_d;
    win32.get_volume_information = stub_volume;
    win32.get_drive_type = stub_drive_type;
    work_in("one");
    dos_init();
  }
  // The digest at such a start.
  uint64_t digest(const char* c, const char* d = nullptr) {
    start_with(c, d);
    uint64_t h = 1;
    EXPECT_EQ(dos_pc_identity(&h), 0);
    return h;
  }
  void SetUp() override {
    Layer::SetUp();
    make_dir("one");
    make_dir("two");
    guid = L"1f0e3b52-6d0c-4c1e-9a57-0123456789ab";
    computer = L"OFFICE-PC";
    serial = 0x1234ABCD;
    guid_error = ERROR_SUCCESS;
    drive_type = DRIVE_FIXED;
  }
};

TEST_F(Identity, TheMachineAndTheDriveMappingMakeThePc) {
  const uint64_t here = digest("one");
  EXPECT_NE(here, 0u);
  EXPECT_EQ(digest("one"), here) << "the same PC again";
  EXPECT_NE(digest("two"), here) << "another folder behind C:";
  EXPECT_NE(digest("one", "two"), here) << "one more drive";
  guid = L"0badc0de-0000-4000-8000-000000000000";
  EXPECT_NE(digest("one"), here) << "another machine";
  guid = nullptr;
  const uint64_t by_name = digest("one");
  EXPECT_NE(by_name, here);
  computer = L"HOME-PC";
  EXPECT_NE(digest("one"), by_name) << "without a MachineGuid the computer name tells the machine";
  computer = nullptr;
  start_with("one");
  uint64_t h = 1;
  EXPECT_NE(dos_pc_identity(&h), 0) << "nothing tells this machine apart";
  EXPECT_EQ(h, 0u);
}

TEST_F(Identity, RealDrivesCountWithTheirVolumeSerials) {
  auto real = [this]() {
    start_on_real_drives();
    uint64_t h = 0;
    EXPECT_EQ(dos_pc_identity(&h), 0);
    return h;
  };
  const uint64_t first = real();
  EXPECT_EQ(real(), first);
  serial = 0x0BADF00D;
  EXPECT_NE(real(), first) << "another disk in the drive";
}

// A digest as a text, or "none" and "unreadable".
std::string told(int result, uint64_t value) {
  if (result != 0) {
    EXPECT_EQ(value, 0u);
  }
  return result == DOS_NO_IDENTITY ? "none" : result == DOS_IDENTITY_UNREADABLE ? "unreadable" : std::to_string(value);
}
std::string machine() {
  uint64_t value = 1;
  const int result = dos_machine_identity(&value);
  return told(result, value);
}
std::string behind(int drive) {
  uint64_t value = 1;
  const int result = dos_drive_identity(drive, &value);
  return told(result, value);
}

// The machine's digest stands apart from the drives; a MachineGuid that
// cannot be read is unreadable, and the computer name never stands in for
// it (the whole digest of the builds before still takes it).
TEST_F(Identity, TheMachineAloneAndNeverTheComputerNameForAGuidThatCannotBeRead) {
  start_with("one");
  const std::string office = machine();
  EXPECT_NE(office, "none");
  EXPECT_NE(office, std::to_string(digest("one")));
  guid_error = ERROR_ACCESS_DENIED;
  computer_asked = false;
  EXPECT_EQ(machine(), "unreadable");
  EXPECT_FALSE(computer_asked);
  char reason[128];
  dos_failure_reason(reason, sizeof reason);
  EXPECT_NE(std::string(reason).find("ccess"), std::string::npos) << reason;
  EXPECT_NE(digest("one"), 0u);
  guid_error = ERROR_SUCCESS;
  guid = nullptr;
  const std::string by_name = machine();
  EXPECT_NE(by_name, office);
  computer = L"HOME-PC";
  EXPECT_NE(machine(), by_name) << "without a MachineGuid the computer name tells the machine";
  computer = nullptr;
  EXPECT_EQ(machine(), "none");
}

// A mapped drive stands for its folder, a real one for its volume serial;
// one on a volume that is not fixed (removable, a network share, a CD)
// stands for nothing, and a real drive whose serial cannot be read is
// unreadable.
TEST_F(Identity, EachDriveByWhatStandsBehindIt) {
  start_with("one", "two");
  win32.get_drive_type = stub_drive_type;
  const std::string one = behind(3);
  EXPECT_NE(one, "none");
  EXPECT_NE(behind(4), one);
  EXPECT_EQ(behind(5), "none") << "no drive behind E:";
  start_with("two", "one");
  win32.get_drive_type = stub_drive_type;
  EXPECT_EQ(behind(4), one) << "the same folder under another letter";
  for (UINT type : {DRIVE_REMOVABLE, DRIVE_REMOTE, DRIVE_CDROM}) {
    drive_type = type;
    EXPECT_EQ(behind(4), "none") << type;
  }
  drive_type = DRIVE_FIXED;
  start_on_real_drives();
  const std::string disk = behind(3);
  EXPECT_NE(disk, "none");
  EXPECT_NE(disk, one);
  serial = 0x0BADF00D;
  EXPECT_NE(behind(3), disk) << "another disk in the drive";
  serial = 0;
  EXPECT_EQ(behind(3), "unreadable");
}

}  // namespace
}  // namespace win32_test
