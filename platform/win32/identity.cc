// This PC's identity on Windows: the machine's own identity and the drive
// mapping, hashed together as on Linux, so that a list saved by this very
// mapping on this very machine is told from one saved elsewhere.  The
// machine identity is meant to stay private: only its hash leaves this
// file, and the list stores no more than part of that.
//
// The machine's identity is the MachineGuid that Windows keeps under
// HKLM\SOFTWARE\Microsoft\Cryptography, else the computer name.  A drive
// mapped by a TWINLST_DRIVE_<letter> variable counts with its letter and
// the full path of its folder; a real drive with its letter and its volume
// serial number (a drive without its medium with its letter alone).
#include "platform/services.h"
#include "platform/fnv.h"
#include "platform/win32/drives.h"
#include "platform/win32/host.h"
#include "platform/win32/text.h"

namespace {

// The machine's identity, behind a word that tells which it is; "" when
// Windows gives neither.
std::string machine_identity() {
  wchar_t text[256];
  DWORD size = sizeof text;
  if (win32.reg_get_value(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                          RRF_RT_REG_SZ, nullptr, text, &size) == ERROR_SUCCESS &&
      size > sizeof(wchar_t)) {
    return "machine-guid:" + narrow(text, size / sizeof(wchar_t) - 1);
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

}  // namespace

int dos_pc_identity(uint64_t* digest) {
  *digest = 0;
  const std::string machine = machine_identity();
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
