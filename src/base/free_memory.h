#pragma once
// Giving the allocator's free memory back to the system after a piece of work
// that went through far more memory than it keeps.
//
// The C library's allocator keeps what is freed for the next allocations,
// one pool per thread that allocated; it hands back only the free space at
// the very top of each pool. After the catalogue is read (pages decrypted,
// copied, parsed, on several threads) or a synchronisation (every event to
// send decrypted and encoded), most of that memory stays free inside the
// pools, resident, for the rest of the day.

// Hands the pages of every free block of every pool back to the system (they
// stay part of the pools, and come back untouched when used again). Takes each
// pool's lock in turn: a few milliseconds. Does nothing where the allocator
// offers no such call.
void giveBackFreeMemory();
