#include "core/window_services.hpp"

#include "core/access.hpp"
#include "core/input_hosting.hpp"
#include "uikit/image.hpp"

namespace uikit {

void run_animations(WindowServices& services, Cx& cx);  // animation.cpp

WindowServices& WindowServicesAccess::get(Window& window) {
  if (!window.services_) window.services_ = std::make_shared<WindowServices>();
  return *window.services_;
}

void set_window_context(Window& window, const WindowContext& context) {
  WindowServices& services = WindowServicesAccess::get(window);
  if (context.images != services.context.images) {
    services.image_observer.reset();
    if (context.images) {
      // The token lives in the window's services, so the call never outlives the window.
      Window* target = &window;
      services.image_observer = context.images->observe([target] { target->notify(); });
    }
  }
  services.context = context;
  window.notify();
}

const WindowContext& window_context(Window& window) {
  return WindowServicesAccess::get(window).context;
}

void set_executor(Window& window, Executor& executor) {
  WindowContext context = window_context(window);
  context.executor = &executor;
  set_window_context(window, context);
}

void set_image_cache(Window& window, ImageCache* cache) {
  WindowContext context = window_context(window);
  context.images = cache;
  set_window_context(window, context);
}

ImageCache* image_cache(Window& window) { return window_context(window).images; }

const std::shared_ptr<detail::WindowLink>& window_link(Window& window) {
  WindowServices& services = WindowServicesAccess::get(window);
  if (!services.link)
    services.link = std::make_shared<detail::WindowLink>(detail::WindowLink{&window});
  return services.link;
}

bool in_tree(const Element& e, const Element& root) {
  const Element* top = &e;
  while (top->parent()) top = top->parent();
  return top == &root;
}

namespace {

// Every remote image in the tree asks for its source; the frame's images are listed as they
// were made, so the tree is not walked for them. A loading one with a placeholder, or a failed
// one with a fallback, gives its place to what the builder makes; images that builder made
// are listed after it and resolved in turn, so a fallback image that fails shows its own
// fallback.
Element* resolve_images(ImageCache& cache, Cx& cx, Element* root) {
  for (Img* img = ElementAccess::first_image(cx); img; img = ElementAccess::next_image(*img)) {
    if (!in_tree(*img, *root)) continue;
    const ImageSource source = image_source(img->source());
    if (source.kind != ImageSource::Kind::Uri) continue;
    const LoadState state =
        cache.request(source, img->is_urgent() ? Urgency::Urgent : Urgency::Ordinary).state;
    const detail::BuildFn* build = nullptr;
    if (state == LoadState::Loading && img->loading()) build = &img->loading();
    if (state == LoadState::Failed && img->fallback()) build = &img->fallback();
    if (!build) continue;
    Element& stand_in = (*build)(cx);
    if (img == root) {
      root = &stand_in;
    } else {
      ElementAccess::replace(*img, stand_in);
    }
  }
  return root;
}

}  // namespace

Element& before_layout(Window& window, Cx& cx, Element& root) {
  WindowServices& services = WindowServicesAccess::get(window);
  // Images first: a loading placeholder may be animated, and its animation must be stepped in
  // this frame, while its element still lives.
  ImageCache* images = services.context.images;
  Element& resolved = images ? *resolve_images(*images, cx, &root) : root;
  run_animations(services, cx);
  return resolved;
}

InputHosting* input_host(Window& window) {
  WindowServices* services = WindowServicesAccess::find(window);
  return services ? services->inputs.get() : nullptr;
}

void set_input_parent(Window& window, QWidget* parent) {
  WindowServices& services = WindowServicesAccess::get(window);
  services.input_parent = parent;
  if (services.inputs) services.inputs->set_parent(parent);
}

// Inputs are focusable elements: their handle is the input's own.
void after_layout(Window& window, std::span<Element* const> inputs) {
  WindowServices* services = WindowServicesAccess::find(window);
  if (!inputs.empty()) {
    if (!services) services = &WindowServicesAccess::get(window);
    for (Element* e : inputs) {
      ElementAccess::make_extras(*e).focus = &ElementAccess::arena(*e).keep<FocusHandle>(
          static_cast<InputView&>(*e).input().focus_handle());
    }
    if (!services->inputs) {
      services->inputs = make_input_host(window);
      if (services->input_parent) services->inputs->set_parent(services->input_parent);
    }
  }
  if (!services) return;
  if (services->inputs) services->inputs->place(window.root(), inputs);
  if (services->animating) window.notify();
}

}  // namespace uikit
