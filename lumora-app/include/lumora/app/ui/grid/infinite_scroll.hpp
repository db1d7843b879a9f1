#pragma once

// Paging while scrolling: the root render calls the check before the grid on every render
// while no photo is open.

#include "lumora/app/app/lumora.hpp"

namespace lumora::ui {

// Asks for the next page once the grid, as the previous frame laid it out, is scrolled to
// within one viewport of its end. A list whose length changed is only recorded (and rendered
// again) before it is measured. After a failed page the core state waits for another scroll
// offset, so an unmoved grid does not ask again on every frame.
void load_more_if_scrolled_to_end(app::Lumora& view);

}  // namespace lumora::ui
