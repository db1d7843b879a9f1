#pragma once

// The frame context handed to render functions: it makes the elements of one frame in the
// frame's arena. Everything it makes is released when the next frame starts.

#include <initializer_list>
#include <string_view>

#include "uikit/element.hpp"

namespace uikit {

class Window;

class Cx {
 public:
  Cx(Window& window, Arena& arena) : window_(window), arena_(arena) {}

  Div& div() { return arena_.make<Div>(); }
  // Texts are copied into the frame's arena.
  Text& text(std::string_view content) { return arena_.make<Text>(arena_.copy(content)); }
  // Runs in their own weight or colour flowing as one paragraph: lines break only where the
  // width runs out, as in one text.
  Text& text_runs(std::initializer_list<TextRun> runs);
  Svg& svg(std::string_view path, float width, float height) {
    return arena_.make<Svg>(arena_.copy(path)).w(width).h(height);
  }
  Img& img(std::string_view source) {  // remembered for the frame's image requests
    Img& made = arena_.make<Img>(arena_.copy(source));
    (last_image_ ? last_image_->next_made_ : first_image_) = &made;
    last_image_ = &made;
    return made;
  }
  InputView& input_view(const TextInput& input) {
    return arena_.make<InputView>(arena_.keep<TextInput>(input)).w_full();
  }
  Scrollbar& scrollbar(const ScrollHandle& handle) {
    return arena_.make<Scrollbar>(arena_.keep<ScrollHandle>(handle));
  }
  Anchored& anchored() { return arena_.make<Anchored>(); }
  Deferred& deferred(Element& child, int priority) {
    return arena_.make<Deferred>(child, priority);
  }
  Empty& empty() { return arena_.make<Empty>(); }

  Window& window() const { return window_; }

 private:
  Window& window_;
  Arena& arena_;
  Img* first_image_ = nullptr;
  Img* last_image_ = nullptr;
  friend struct ElementAccess;
};

}  // namespace uikit
