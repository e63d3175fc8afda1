// This PC's machine and the folders behind its drives as the list carries
// them (namelist/machine.cc): the block MACHINE_TAG (namelist/blocks.h),
// behind the PCI identity, whose texts are the machine's digest as 16
// upper-case hex digits, then "<letter>=<16 hex digits>" for each drive the
// saving run selected that stands for a fixed local folder or volume
// (dos_drive_identity).  A list counts as this PC's when its machine is
// this one and every drive that both this run and the saving run selected
// stands for the same folder; a drive only one of them selected, or a
// removable or network one, counts for nothing.  The list's PCI block
// decides for a list without it, and in the DOS program, whose PCI digest
// is its machine's (DOS_MACHINE_BLOCK).
#pragma once

#include "namelist/blocks.h"

// The tag of the machine block.
constexpr char MACHINE_TAG[] = {'P', 'C', 'M', 1};

// Takes this PC's machine digest and, for each drive this run selects
// (state.selection), the digest of what stands behind it, into the state's
// machine fields; what cannot be read is named on standard error, and
// identity_unreadable set.  Called by read_carried_selection, before it
// reads the blocks.
void take_machine_identity();

// Reads the block MACHINE_TAG whose tag stands at `block`, of `texts`
// texts in the shape of a block (pass_over_block): true, with
// machine_block set and machine_saved_here when it tells this PC; false
// when its texts are not a machine's and drives' (it then counts as
// absent, and the state keeps what it held).  The DOS program passes over
// it (true, the state untouched).
bool read_machine_block(ListPos block, int texts);

// Stores the block MACHINE_TAG at area index `at`, which moves behind it,
// when this PC's machine is known (never in the DOS program): its digest
// and each drive this run selected whose digest is known.  `fits` turns
// false when it does not find room in the area.  A PC whose machine is
// known has the PCI identity too (dos_pc_identity), so the block never
// stands without it.  Called by store_selection, behind the blocks before
// it.
void put_machine_block(ListPos& at, bool& fits);
