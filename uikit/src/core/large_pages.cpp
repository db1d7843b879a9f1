#include "core/large_pages.hpp"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace uikit {
namespace {

constexpr std::size_t large_page = std::size_t{2} << 20;
constexpr std::size_t small_page = 4096;

struct Mapping {
  void* start;
  std::size_t length;
};

void unmap(void* info) {
  auto* mapping = static_cast<Mapping*>(info);
  munmap(mapping->start, mapping->length);
  delete mapping;
}

}  // namespace

QImage image_in_large_pages(QSize size, QImage::Format format) {
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  if (size.isEmpty() || depth <= 0) return QImage(size, format);
  const qsizetype line = ((static_cast<qsizetype>(size.width()) * depth + 31) / 32) * 4;
  const auto bytes = static_cast<std::size_t>(line) * static_cast<std::size_t>(size.height());
  if (bytes < large_page) return QImage(size, format);
  // Whole small pages: the large pages end where the last one would stick out, and the rest is
  // small pages, so that no more is resident than an ordinary image's.
  const std::size_t length = (bytes + small_page - 1) / small_page * small_page;
  // Mapped a large page more than needed, then trimmed to start on a large page's edge.
  void* mapped = mmap(nullptr, length + large_page, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return QImage(size, format);
  const auto at = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t start = (at + large_page - 1) & ~(large_page - 1);
  if (start > at) munmap(mapped, start - at);
  if (const std::size_t tail = at + large_page - start) {
    munmap(reinterpret_cast<void*>(start + length), tail);
  }
  void* pixels = reinterpret_cast<void*>(start);
  madvise(pixels, length, MADV_HUGEPAGE);  // advice only: without it the pages are small
  auto* mapping = new Mapping{pixels, length};
  QImage image(static_cast<uchar*>(pixels), size.width(), size.height(), line, format, unmap,
               mapping);
  if (image.isNull()) {  // never made: its clean-up was not taken either
    unmap(mapping);
    return QImage(size, format);
  }
  return image;
}

}  // namespace uikit
