// Long names' bases, in the LNB block behind the stored stream.
#include "namelist/namelist.h"
#include "run/state.h"

void forget_other_bases() {
  state.other_bases_at = 0;
  state.other_bases_end = 0;
  state.other_bases_page = 0;
}

bool read_long_names_block(BlockReader& r) { return block_pass_over(r); }

void put_long_names_block(BlockWriter&) {}
