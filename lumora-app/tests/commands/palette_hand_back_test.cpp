// The opened photo's palette is kept only while its photo still owns the palette.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>

#include "lumora/app/app/palette_hand_back.hpp"
#include "support/root_fixture.hpp"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using testing::BareRoot;
using testing::pump_until;
using testing::wait_until;

// The two palettes differ in length as well as in colour, so a stored mix or the wrong one cannot
// compare equal.
const Palette palette_a{{200, 100, 50}};
const Palette palette_b{{0, 171, 255}, {10, 10, 10}};

// The fetch job's stand-in: its palette, an error or a throw, once the test releases it.
enum class Ending { Palette, Error, Throw };
// The parameters are taken by value because the coroutine runs on after its caller has returned.
// The waiting is handed to run_blocking, so the coroutine itself is suspended meanwhile.
net::Task<Result<Palette>> palette_job(std::shared_future<void> release, Palette palette,
                                       Ending ending) {
  // Captures copies, so the job still owns its future and palette once it has been moved away.
  auto job = [=]() -> Result<Palette> {
    // The time limit keeps a test that fails before releasing the job from blocking a thread for
    // good. After 10 seconds the job ends as if it had been released.
    release.wait_for(10s);
    if (ending == Ending::Throw) throw std::runtime_error("decoder crashed");
    if (ending == Ending::Error) return fail(Error{"not an image"});
    return palette;
  };
  Result<Palette> result = co_await net::run_blocking(std::move(job));
  co_return result;
}

// Spawns the job; the arguments are named values moved in, since GCC 12 destroys a temporary
// argument of a coroutine twice.
net::JoinHandle<Result<Palette>> spawn_palette_job(std::promise<void>& release, Palette palette,
                                                   Ending ending) {
  // A promise gives out its future once and throws on a second request, so every spawned job needs
  // a promise of its own.
  std::shared_future<void> released = release.get_future().share();
  return net::network_runtime().spawn(palette_job(std::move(released), std::move(palette), ending));
}

// What the item view does when it shows a photo the palette does not belong to.
void open_photo(Lumora& view, std::uint64_t id) {
  // Sets the owner and empties the colours in one assignment. From here on an answer for this id
  // is accepted, and no colours of the previous photo remain.
  view.opened_item_palette = OpenedItemPalette{.colors = {}, .owner = id};
}

// Two jobs are in flight and are released in the reverse order of their start, so the answer for
// photo 1 arrives when photo 2 already has its colours.
TEST(PaletteHandBack, AnswerForAnEarlierPhotoIsDropped) {
  BareRoot fixture;
  Lumora& view = fixture.view();
  std::promise<void> release_a;
  std::promise<void> release_b;

  open_photo(view, 1);
  await_preview_palette(spawn_palette_job(release_a, palette_a, Ending::Palette), view.hand_back,
                        1);
  open_photo(view, 2);
  await_preview_palette(spawn_palette_job(release_b, palette_b, Ending::Palette), view.hand_back,
                        2);

  release_b.set_value();
  ASSERT_TRUE(
      pump_until(*fixture.executor, [&] { return !view.opened_item_palette.colors.empty(); }));
  EXPECT_EQ(view.opened_item_palette, (OpenedItemPalette{.colors = palette_b, .owner = 2}));

  // Draws the change made by the second palette, which clears the dirty mark. Without this frame
  // the last check would see that mark and not the effect of the dropped answer.
  fixture.window->frame();
  release_a.set_value();
  // Waits until the late answer is queued before running it. Checking at once would also pass if
  // the answer had simply not arrived yet.
  ASSERT_TRUE(wait_until([&] { return fixture.executor->pending() > 0; }));
  fixture.executor->run_pending();
  EXPECT_EQ(view.opened_item_palette, (OpenedItemPalette{.colors = palette_b, .owner = 2}));
  EXPECT_FALSE(fixture.window->dirty()) << "a dropped answer changes nothing to draw";
}

TEST(PaletteHandBack, StoresOnlyForItsOwner) {
  struct Row {
    const char* name;
    std::optional<std::uint64_t> owner;
    bool stored;
  };
  const Row rows[] = {{"the photo shown", 7, true},
                      {"another photo shown since", 8, false},
                      {"no photo opened", std::nullopt, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BareRoot fixture;
    Lumora& view = fixture.view();
    view.opened_item_palette = OpenedItemPalette{.colors = palette_a, .owner = row.owner};
    // The palette offered belongs to photo 7 in all rows, and the row's owner decides. Storing
    // replaces the colours and asks for a redraw, a refusal does neither, and the owner stays as
    // it was in both cases.
    store_opened_item_palette(view, palette_b, 7);
    EXPECT_EQ(view.opened_item_palette.colors, row.stored ? palette_b : palette_a);
    EXPECT_EQ(view.opened_item_palette.owner, row.owner);
    EXPECT_EQ(fixture.window->dirty(), row.stored);
  }
}

TEST(PaletteHandBack, FailuresLeaveTheSwatchesEmpty) {
  for (const Ending ending : {Ending::Error, Ending::Throw}) {
    SCOPED_TRACE(ending == Ending::Error ? "error" : "throw");
    BareRoot fixture;
    Lumora& view = fixture.view();
    std::promise<void> release;
    open_photo(view, 3);
    await_preview_palette(spawn_palette_job(release, palette_a, ending), view.hand_back, 3);
    release.set_value();
    // A failed job still queues a task on the executor, for an error as for an exception. Running
    // that task shows that the failure was handled, and not just that nothing had come back.
    ASSERT_TRUE(wait_until([&] { return fixture.executor->pending() > 0; }));
    fixture.executor->run_pending();
    EXPECT_EQ(view.opened_item_palette, (OpenedItemPalette{.colors = {}, .owner = 3}));
    // A missing palette is not reported to the user: the swatches stay empty and no toast appears.
    EXPECT_TRUE(view.toasts.empty());
  }
}

TEST(PaletteHandBack, AnswerAfterTheViewIsGoneIsDropped) {
  BareRoot fixture;
  std::promise<void> release;
  open_photo(fixture.view(), 4);
  await_preview_palette(spawn_palette_job(release, palette_a, Ending::Palette),
                        fixture.view().hand_back, 4);
  // Destroys the view while the job is still held, so the answer is certain to come after it. The
  // executor belongs to the fixture and lives on.
  fixture.root.reset();
  release.set_value();
  ASSERT_TRUE(wait_until([&] { return fixture.executor->pending() > 0; }));
  // The count of 1 shows that the queued answer did run and returned without a view to store into.
  EXPECT_EQ(fixture.executor->run_pending(), 1u);
}

}  // namespace
}  // namespace lumora::app
