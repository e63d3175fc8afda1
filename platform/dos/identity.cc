// This PC's identity on DOS: what DOS tells of the fixed disks, hashed.
//
// Of each fixed disk from C: on but the program file's own (which travels
// with the program file), DOS gives the volume serial number and label
// (IOCTL 440Dh, get media ID; function 6900h where that fails).  A serial
// of 0 tells nothing (DOS before 4.0, or a disk formatted without one), nor
// does 1234h, which DOSBox gives for every drive whatever its disk holds;
// labels alone tell nothing either, as two PCs often share one ("C_DRIVE"
// in DOSBox, "MS-DOS_6" or none on real PCs).  When no disk has a telling
// serial, there is no identity, and the lists compare as without one.
//
// That digest is the machine's too.  As it holds the serial and label of
// every fixed disk, a drive stands for nothing beyond it: a fixed disk's
// letter is in it, and a floppy, a network drive and a CD drive (which DOS
// reaches through a network redirector) count for nothing anyway.  So the
// DOS program keeps to the PCI block (DOS_MACHINE_BLOCK).
#include "platform/dos/int21.h"
#include "platform/services.h"

namespace {

constexpr uint64_t FNV_OFFSET = 14695981039346656037ull;
constexpr uint64_t FNV_PRIME = 1099511628211ull;

// What DOS fills in for "get media ID".
struct [[gnu::packed]] MediaId {
  uint16_t level;     // info level, 0
  uint32_t serial;    // volume serial number
  char label[11];     // volume label, blank-padded
  char file_system[8];
};

uint64_t hash_bytes(uint64_t h, const void* bytes, unsigned count) {
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  for (unsigned i = 0; i < count; i++) {
    h ^= b[i];
    h *= FNV_PRIME;
  }
  return h;
}

// 1 when `drive` (1 = A:) is a fixed disk, as IOCTL 4408h says.
bool fixed_disk(int drive) {
  DosRegisters r = {0x4408, static_cast<uint16_t>(drive), 0, 0, 0, 0};
  return !int21(r) && r.ax == 1;
}

// The serial and label of `drive` into *id; 0 on success.
int media_id(int drive, MediaId* id) {
  *id = MediaId{};
  DosRegisters ioctl = {0x440D, static_cast<uint16_t>(drive), 0x0866, near_offset(id), 0, 0};
  if (!int21(ioctl)) return 0;
  *id = MediaId{};
  DosRegisters get = {0x6900, static_cast<uint16_t>(drive), 0, near_offset(id), 0, 0};
  return int21(get) ? 1 : 0;
}

}  // namespace

int dos_machine_identity(uint64_t* digest) { return dos_pc_identity(digest) == 0 ? 0 : DOS_NO_IDENTITY; }

int dos_drive_identity(int, uint64_t* digest) {
  *digest = 0;
  return DOS_NO_IDENTITY;
}

int dos_pc_identity(uint64_t* digest) {
  *digest = 0;
  const char* program = dos_program_path();
  const int program_drive = program[0] != 0 && program[1] == ':' ? dos_drive_number(program[0] & ~0x20) : 0;
  uint64_t h = FNV_OFFSET;
  bool telling = false;
  for (int drive = 3; drive <= 26; drive++) {
    MediaId id;
    if (drive == program_drive || !fixed_disk(drive) || media_id(drive, &id) != 0) continue;
    if (id.serial == 0 || id.serial == 0x1234) continue;
    const char letter = dos_drive_letter(drive);
    h = hash_bytes(hash_bytes(hash_bytes(h, &letter, 1), &id.serial, sizeof id.serial), id.label, sizeof id.label);
    telling = true;
  }
  if (!telling) return 1;
  *digest = h;
  return 0;
}
