#pragma once

// Lets the process keep the big blocks it frees and use them again, rather than
// hand them back to the system at once: a big table's work frees and takes tens of
// megabytes at a time (a delete's undo, a sort's arrays, a file's bytes), and memory
// fresh from the system is paid page by page on first touch. On a virtual machine
// whose host backs each page only when touched, that touch costs a few ms per
// megabyte, which the window thread would feel as a stall. Free memory above
// kKeptFreeBytes at the heap's end still goes back. Call once, before threads start.
void KeepFreedMemoryForReuse();

inline constexpr long kKeptFreeBytes = 256L * 1024 * 1024;
