#include "core/window_services.hpp"

#include "core/access.hpp"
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
  WindowServices* found = WindowServicesAccess::find(window);
  if (!found) return root;
  WindowServices& services = *found;
  run_animations(services, cx);
  if (!services.images) return root;
  return resolve_images(*services.images, cx, root);
}

void after_layout(Window& window) {
  const WindowServices* services = WindowServicesAccess::find(window);
  if (services && services->animating) window.notify();
}

}  // namespace uikit
