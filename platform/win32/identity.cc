// This PC's identity on Windows: the machine's own identity, and what
// stands behind each drive, hashed as on Linux, so that a list saved on
// this very machine under this very mapping of the drives it selected is
// told from one saved elsewhere; and the one digest of the machine and all
// its drives that builds without per-drive identities compare.  The
// machine identity is meant to stay private: only its hash leaves this
// file, and the list stores no more than that.
//
// The machine's identity is the MachineGuid that Windows keeps under
// HKLM\SOFTWARE\Microsoft\Cryptography, else the computer name.  A drive
// mapped by a TWINLST_DRIVE_<letter> variable stands for the full path of
// its folder; a real drive for its volume serial number.
#include "platform/services.h"
#include "platform/fnv.h"
#include "platform/win32/drives.h"
#include "platform/win32/failure.h"
#include "platform/win32/host.h"
#include "platform/win32/text.h"

namespace {

// The machine's identity, behind a word that tells which it is; "" when
// Windows gives neither.  A MachineGuid that is there but cannot be read
// gives "" with *unreadable set when `strict` (the error noted); else the
// computer name stands in for it too.
std::string machine_identity(bool strict, bool* unreadable = nullptr) {
  wchar_t text[256];
  DWORD size = sizeof text;
  const LSTATUS got = win32.reg_get_value(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                                          RRF_RT_REG_SZ, nullptr, text, &size);
  if (got == ERROR_SUCCESS && size > sizeof(wchar_t)) return "machine-guid:" + narrow(text, size / sizeof(wchar_t) - 1);
  if (strict && got != ERROR_SUCCESS && got != ERROR_FILE_NOT_FOUND) {
    note_failure(static_cast<DWORD>(got));
    *unreadable = true;
    return std::string();
  }
  DWORD length = sizeof text / sizeof text[0];
  if (win32.get_computer_name(text, &length) && length > 0) return "host:" + narrow(text, length);
  return std::string();
}

// The drive's letter and what tells its folder, with a zero behind.
uint64_t hash_drive(uint64_t h, int drive, const std::wstring& root, bool mapped) {
  const char letter[2] = {dos_drive_letter(drive), ':'};
  h = fnv1a64(h, letter, sizeof letter);
  if (mapped) {
    std::string path = narrow(root);
    h = fnv1a64(h, path.data(), path.size());
  } else {
    DWORD serial = 0;
    if (win32.get_volume_information(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
      h = fnv1a64(h, reinterpret_cast<const char*>(&serial), sizeof serial);
  }
  return fnv1a64(h, "", 1);
}

// True when the host path `root` ("\\?\C:\...") lies on a fixed local
// volume: a drive letter's volume that Windows calls fixed.  A path of a
// network share ("\\?\UNC\...") lies on none.
bool on_fixed_volume(const std::wstring& root) {
  if (root.size() < 7 || root.compare(0, 4, L"\\\\?\\") != 0 || root[5] != L':') return false;
  const wchar_t volume[] = {root[4], L':', L'\\', 0};
  return win32.get_drive_type(volume) == DRIVE_FIXED;
}

}  // namespace

int dos_machine_identity(uint64_t* digest) {
  *digest = 0;
  bool unreadable = false;
  const std::string machine = machine_identity(true, &unreadable);
  if (unreadable) return DOS_IDENTITY_UNREADABLE;
  if (machine.empty()) return DOS_NO_IDENTITY;
  *digest = fnv1a64(FNV64_OFFSET, machine.data(), machine.size());
  return 0;
}

int dos_drive_identity(int drive, uint64_t* digest) {
  *digest = 0;
  std::wstring root;
  bool mapped = false;
  if (!drive_root(drive, &root, &mapped) || !on_fixed_volume(root)) return DOS_NO_IDENTITY;
  if (mapped) {
    const std::string path = narrow(root);
    *digest = fnv1a64(FNV64_OFFSET, path.data(), path.size());
    return 0;
  }
  DWORD serial = 0;
  if (!win32.get_volume_information(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
    note_failure(GetLastError());
    return DOS_IDENTITY_UNREADABLE;
  }
  *digest = fnv1a64(FNV64_OFFSET, reinterpret_cast<const char*>(&serial), sizeof serial);
  return 0;
}

int dos_pc_identity(uint64_t* digest) {
  *digest = 0;
  const std::string machine = machine_identity(false);
  if (machine.empty()) return 1;
  uint64_t h = fnv1a64(fnv1a64(FNV64_OFFSET, machine.data(), machine.size()), "", 1);
  for (int drive = 1; drive <= DRIVE_COUNT; drive++) {
    std::wstring root;
    bool mapped = false;
    if (drive_root(drive, &root, &mapped)) h = hash_drive(h, drive, root, mapped);
  }
  *digest = h;
  return 0;
}
