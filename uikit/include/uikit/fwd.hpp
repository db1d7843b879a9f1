#pragma once

// Declarations of the kit's types, for headers that only pass them by reference or pointer
// (a view's builder declarations, a view's state). Includes nothing but <vector>.

#include <vector>

namespace uikit {

// Elements and the frame
class Element;
class Div;
class Text;
class Svg;
class Img;
class InputView;
class Scrollbar;
class Anchored;
class Deferred;
class Empty;
class Cx;
class Arena;
struct ElementId;
using IdPath = std::vector<ElementId>;

// Style and geometry
struct Style;
struct Refinement;
struct TextStyle;
struct BoxShadow;
struct Rgba;
struct Point;
struct Size;
struct Bounds;

// Input and actions
class Action;
class EventCx;
struct Modifiers;
struct MouseDownEvent;
struct ClickEvent;
struct KeyDownEvent;
struct WheelDelta;
struct Keystroke;
struct KeyBinding;
class FocusHandle;
class ScrollHandle;
class TextInput;
struct Animation;
struct DragSource;

// State owned by the UI
template <typename T>
class Entity;
template <typename T>
class WeakHandle;

// Windows and what they draw from
class App;
class Window;
class NativeWindow;
struct WindowContext;
struct WindowOptions;
class Platform;
struct Menu;
struct MenuItem;
class Executor;
class ManualExecutor;
class ImageCache;
class Image;
struct ImageSource;
class AssetSource;
class MemoryAssets;
class HttpClient;
struct HttpRequest;
struct HttpResponse;

}  // namespace uikit
