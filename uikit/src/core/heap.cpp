#include "uikit/heap.hpp"

#include <cstdlib>  // defines __GLIBC__ where it is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace uikit {

void release_free_heap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void limit_heap_arenas(int count) {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, count);
#else
  (void)count;
#endif
}

}  // namespace uikit
