/*
 * Times a plain image copy of a window's size and returns the median in milliseconds, with both
 * images allocated and touched before the clock starts.
 */
#include "uikit/window_blit.hpp"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <vector>

namespace uikit {

double window_blit_ms(Size size, int times) {
  const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
  QImage frame(width, height, QImage::Format_ARGB32_Premultiplied);
  frame.fill(QColor(0xf4, 0xf4, 0xf4));
  QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::white);
  auto blit = [&] {
    // The painter opens and closes within each blit, so its setup and finish are part of the time.
    QPainter painter(&target);
    painter.drawImage(0, 0, frame);
  };
  blit();  // the pages of both images touched before any is timed
  std::vector<double> ms;
  // A count below 1 is raised to 1, so there is a sample to return.
  ms.reserve(static_cast<std::size_t>(std::max(times, 1)));
  for (int i = 0; i < std::max(times, 1); ++i) {
    const auto start = std::chrono::steady_clock::now();
    blit();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  // Only the middle element has to be in place, so no full sort is done. With 100 samples it is
  // index 50, the upper of the two middle ones.
  std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace uikit
