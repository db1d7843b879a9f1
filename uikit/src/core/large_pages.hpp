#pragma once

// Pictures of megabytes whose pixels the kernel may back with huge pages.

#include <QImage>
#include <QSize>

namespace uikit {

// A new image whose pixels (left uninitialised) lie in memory the kernel may back with 2 MiB
// pages, when it is at least that large: its first writes then fault a few pages rather than
// hundreds, which on a fresh process is most of what a large picture costs. Smaller, or where
// the memory cannot be had, an ordinary image.
QImage image_in_large_pages(QSize size, QImage::Format format);

}  // namespace uikit
