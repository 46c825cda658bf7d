#pragma once
// The host file descriptors this process holds, read from /proc/self/fd: what a
// test compares before and after a run to see that nothing was left open.
int ProcessFdCount();
