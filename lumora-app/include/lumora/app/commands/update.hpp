#pragma once

// The shell's one update: a message applied to the root view, returning what the world must
// do, as the core's operations return `Effects`. And the frame's bookkeeping, which runs once
// before each render so that the render only reads.

#include "lumora/app/shell/lumora.hpp"
#include "lumora/app/shell/msg.hpp"
#include "lumora/app/shell/shell_effects.hpp"
#include "uikit/geometry.hpp"

namespace lumora::app {

// UI thread. Changes the view; asks for every job, toast, timer and request in the result.
ShellEffects update(Lumora& view, Msg msg);

// Before each render of the view in a window of `viewport`: the band's images are kept and
// those that left it released, the next page asked for once the grid is scrolled to its end,
// the opened photo's images kept and its palette asked for. Nothing while signed out.
ShellEffects prepare_frame(Lumora& view, uikit::Size viewport);

}  // namespace lumora::app
