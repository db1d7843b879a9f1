#pragma once

// Giving freed heap back to the system: glibc keeps what images freed for reuse, and a grid
// that scrolled through thousands of pictures would keep its peak resident for good. The
// program also gives back what its start-up freed once it has settled.

namespace uikit {

void release_free_heap();  // nothing where the C library offers no way

// At most this many heaps for the process's threads: glibc would give each thread that
// allocates its own, up to eight per core, each keeping what its thread freed. Called before
// any thread is started; nothing where the C library offers no way.
void limit_heap_arenas(int count);

}  // namespace uikit
