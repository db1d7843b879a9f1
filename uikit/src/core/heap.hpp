#pragma once

// Giving freed heap back to the system: glibc keeps what images freed for reuse, and a grid
// that scrolled through thousands of pictures would keep its peak resident for good.

namespace uikit {

void release_free_heap();  // nothing where the C library offers no way

}  // namespace uikit
