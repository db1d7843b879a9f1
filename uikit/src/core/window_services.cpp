#include "core/window_services.hpp"

#include "core/access.hpp"
#include "qt/input_host.hpp"
#include "uikit/image.hpp"

namespace uikit {

void run_animations(WindowServices& services, Cx& cx);  // animation.cpp

WindowServices& WindowServicesAccess::get(Window& window) {
  if (!window.services_) window.services_ = std::make_shared<WindowServices>();
  return *window.services_;
}

void set_image_cache(Window& window, ImageCache* cache) {
  WindowServices& services = WindowServicesAccess::get(window);
  services.images = cache;
  services.image_observer.reset();
  if (cache) {
    // The token lives in the window's services, so the call never outlives the window.
    Window* target = &window;
    services.image_observer = cache->observe([target] { target->notify(); });
  }
  window.notify();
}

ImageCache* image_cache(Window& window) { return WindowServicesAccess::get(window).images; }

namespace {

// Inputs are focusable elements: their handle is the input's own.
void prepare_inputs(Window& window, WindowServices& services, Element& e) {
  if (e.kind() == ElementKind::Input) {
    ElementAccess::make_extras(e).focus = static_cast<InputView&>(e).input().focus_handle();
    if (!services.inputs) {
      services.inputs = std::make_shared<InputHost>(window);
      if (services.input_parent) services.inputs->set_parent(services.input_parent);
    }
  }
  for (Element* c = e.first_child(); c; c = c->next_sibling()) prepare_inputs(window, services, *c);
}

// Every remote image in the tree asks for its source. A loading one with a placeholder, or a
// failed one with a fallback, gives its place to what the builder makes; that element is
// resolved in turn, so a fallback image that fails shows its own fallback.
Element& resolve_images(ImageCache& cache, Cx& cx, Element& e) {
  if (e.kind() == ElementKind::Img) {
    auto& img = static_cast<Img&>(e);
    const ImageSource source = image_source(img.source());
    if (source.kind != ImageSource::Kind::Uri) return e;
    const LoadState state = cache.request(source).state;
    const ElementBuilder* build = nullptr;
    if (state == LoadState::Loading && img.loading()) build = &img.loading();
    if (state == LoadState::Failed && img.fallback()) build = &img.fallback();
    if (!build) return e;
    Element& stand_in = (*build)(cx);
    ElementAccess::replace(e, stand_in);
    return resolve_images(cache, cx, stand_in);
  }
  for (Element* c = e.first_child(); c;) {
    Element* next = c->next_sibling();
    resolve_images(cache, cx, *c);
    c = next;
  }
  return e;
}

}  // namespace

Element& before_layout(Window& window, Cx& cx, Element& root) {
  WindowServices& services = WindowServicesAccess::get(window);
  run_animations(services, cx);
  Element& resolved = services.images ? resolve_images(*services.images, cx, root) : root;
  prepare_inputs(window, services, resolved);
  return resolved;
}

InputHost* input_host(Window& window) {
  WindowServices* services = WindowServicesAccess::find(window);
  return services ? services->inputs.get() : nullptr;
}

void set_input_parent(Window& window, QWidget* parent) {
  WindowServices& services = WindowServicesAccess::get(window);
  services.input_parent = parent;
  if (services.inputs) services.inputs->set_parent(parent);
}

void after_layout(Window& window) {
  const WindowServices* services = WindowServicesAccess::find(window);
  if (!services) return;
  if (services->inputs) services->inputs->place(window.root());
  if (services->animating) window.notify();
}

}  // namespace uikit
