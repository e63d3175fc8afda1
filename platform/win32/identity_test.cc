// This PC's identity on Windows: the machine's own identity (MachineGuid,
// else the computer name) and the drive mapping hashed, so that another
// machine or another mapping is another PC.
#include <cstring>

#include "tests/windows/layer_fixture.h"

namespace win32_test {
namespace {

const wchar_t* guid = L"1f0e3b52-6d0c-4c1e-9a57-0123456789ab";
const wchar_t* computer = L"OFFICE-PC";
LSTATUS WINAPI stub_guid(HKEY, LPCWSTR, LPCWSTR, DWORD, LPDWORD, PVOID data, LPDWORD size) {
  if (guid == nullptr) return ERROR_FILE_NOT_FOUND;
  DWORD bytes = static_cast<DWORD>((wcslen(guid) + 1) * sizeof(wchar_t));
  if (*size < bytes) return ERROR_MORE_DATA;
  memcpy(data, guid, bytes);
  *size = bytes;
  return ERROR_SUCCESS;
}
BOOL WINAPI stub_computer(LPWSTR name, LPDWORD size) {
  if (computer == nullptr) return FALSE;
  wcscpy(name, computer);
  *size = static_cast<DWORD>(wcslen(computer));
  return TRUE;
}
DWORD serial = 0x1234ABCD;
BOOL WINAPI stub_volume(LPCWSTR, LPWSTR, DWORD, LPDWORD number, LPDWORD, LPDWORD, LPWSTR, DWORD) {
  *number = serial;
  return TRUE;
}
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
    layer_forget();
    unset_drive_variables();
    win32.reg_get_value = stub_guid;
    win32.get_logical_drives = drives_c_and_d;
    win32.get_volume_information = stub_volume;
    work_in("one");
    dos_init();
    uint64_t h = 0;
    EXPECT_EQ(dos_pc_identity(&h), 0);
    return h;
  };
  const uint64_t first = real();
  EXPECT_EQ(real(), first);
  serial = 0x0BADF00D;
  EXPECT_NE(real(), first) << "another disk in the drive";
}

}  // namespace
}  // namespace win32_test
