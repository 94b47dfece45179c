// Leaves the process no free stretch of address space as large as a thread's
// stack, only small pieces for the heap: the filter then cannot start its
// encoder threads, and shows its failure box, as on a machine whose 32-bit
// address space is used up. For trying that box; it never runs otherwise.
#pragma once

// Takes up the address space (reserving it, nothing committed). Returns 1, or
// 0 when nothing could be taken.
int CrowdAddressSpace();

// Gives back everything CrowdAddressSpace took.
void FreeCrowdedAddressSpace();
