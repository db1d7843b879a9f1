#pragma once

// A form's text field for the input tests: the input in a 200 x 28 box at (20, top).

#include "uikit/cx.hpp"
#include "uikit/text_input.hpp"

namespace uikit {

inline Div& input_field(Cx& cx, const char* id, const TextInput& input, float top) {
  return cx.div()
      .id(ElementId(id))
      .absolute()
      .left(20)
      .top(top)
      .size(200, 28)
      .child(cx.input_view(input));
}

}  // namespace uikit
