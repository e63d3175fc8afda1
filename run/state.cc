// The one global record of a run (see state.h): static, all zero at start.
#include "run/state.h"

ProgramState state;
