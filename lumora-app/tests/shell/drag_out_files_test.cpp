// Files for a drag out of the window, fetched for real: prepared when the drag starts, handed
// over when the window asks, with a bounded wait for each photo still on its way; the first
// drags wait for the start-up clean-up of the folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/drag_out.hpp"
#include "shell/runtime_fixture.hpp"

namespace lumora::app {
namespace {

using testing::photo_bytes;
using testing::RuntimeView;
using testing::server_wait;
using testing::wait_until;
namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

struct DragView : RuntimeView {
  fs::path drag_file(std::uint64_t id) const {
    return dir.path() / "cache" / "drag-out" / (std::to_string(id) + ".jpg");
  }
  void list(const std::vector<std::uint64_t>& ids) {
    state().items.clear();
    for (const std::uint64_t id : ids) state().items.push_back(item(id));
  }
  // What the window asks for while the drag runs.
  std::optional<Paths> collect(const std::vector<std::uint64_t>& ids) {
    return view().controls.drag_out_files(ids);
  }
};

TEST(DragOutFiles, APreparedPhotoIsHandedOverAtOnce) {
  DragView d;
  d.list({5});
  const fs::path prepared = d.drag_file(5);
  d.t.jobs().drag_out_files.emplace(5, prepared);
  d.t.send(msg::StartCardDrag{{5}});
  EXPECT_TRUE(d.t.jobs().drag_out_tasks.empty()) << "nothing to prepare again";
  EXPECT_EQ(d.collect({5}), Paths{prepared});
  EXPECT_TRUE(d.server->requests().empty());
  EXPECT_TRUE(d.view().core.toasts.empty());
}

TEST(DragOutFiles, OneOfThreeFailingGivesTheOtherTwoInOrder) {
  DragView d;
  d.serve(1, photo_bytes("one"));
  d.serve(2, fake_service::Reply{.status = 404, .body = "gone"});
  d.serve(3, photo_bytes("three"));
  d.list({1, 2, 3, 4});
  d.t.send(msg::StartCardDrag{{3, 2, 1, 99}});  // 99 is not listed
  EXPECT_EQ(d.t.jobs().drag_out_tasks.size(), 3u);
  ASSERT_TRUE(d.server->wait_for_requests(3, server_wait));

  EXPECT_EQ(d.collect({3, 2, 1, 99}), (Paths{d.drag_file(3), d.drag_file(1)}));
  EXPECT_TRUE(d.t.jobs().drag_out_tasks.empty());
  EXPECT_EQ(lumora::testing::read_bytes(d.drag_file(1)), "one");
  EXPECT_TRUE(d.state().ledger_entries.empty()) << "drag-out files are not recorded";
  EXPECT_FALSE(fs::exists(d.drag_file(1).string() + ".json"));

  // The failed one is prepared anew by the next drag.
  d.t.send(msg::StartCardDrag{{1, 2}});
  EXPECT_EQ(d.t.jobs().drag_out_tasks.size(), 1u);
  EXPECT_TRUE(d.t.jobs().drag_out_tasks.contains(2));
  (void)d.collect({2});
}

TEST(DragOutFiles, EveryPreparationFailingGivesNone) {
  DragView d;
  d.serve(1, fake_service::Reply{.status = 500, .body = "no"});
  d.list({1});
  d.t.send(msg::StartCardDrag{{1}});
  EXPECT_EQ(d.collect({1, 2}), std::nullopt);

  d.t.services().drag_out_dir.reset();
  d.t.send(msg::StartCardDrag{{1}});
  EXPECT_TRUE(d.t.jobs().drag_out_tasks.empty()) << "no folder, no preparation";
}

TEST(DragOutFiles, AJobOverItsWaitIsLeftOutAndFoundByALaterDrag) {
  DragView d;
  auto gate = std::make_shared<fake_service::Gate>();
  d.serve(4, fake_service::Reply{.status = 200, .body = "four", .hold = gate});
  d.list({4});
  d.t.send(msg::StartCardDrag{{4}});
  ASSERT_TRUE(d.server->wait_for_requests(1, server_wait));

  EXPECT_EQ(d.collect({4}), std::nullopt) << "after its " << drag_out_wait.count() << " ns";
  EXPECT_TRUE(d.t.jobs().drag_out_tasks.empty());
  EXPECT_FALSE(d.t.jobs().drag_out_files.contains(4));

  // The job goes on unobserved and leaves the whole file behind.
  gate->open();
  ASSERT_TRUE(wait_until([&] { return fs::exists(d.drag_file(4)); }));
  d.t.send(msg::StartCardDrag{{4}});
  EXPECT_EQ(d.collect({4}), Paths{d.drag_file(4)});
  EXPECT_EQ(d.server->requests().size(), 1u) << "the later job found the file";
  EXPECT_EQ(lumora::testing::read_bytes(d.drag_file(4)), "four");
}

TEST(DragOutFiles, TheFirstDragsWaitForTheStartUpCleanUp) {
  DragView d;
  d.serve(6, photo_bytes("six"));
  d.list({6});
  std::promise<void> cleared;
  d.t.jobs().drag_out_cleared = cleared.get_future().share();
  d.t.send(msg::StartCardDrag{{6}});
  // The window's wait runs out while the clean-up has not ended: nothing was asked for, though
  // the request would long have been made.
  EXPECT_EQ(d.collect({6}), std::nullopt);
  EXPECT_TRUE(d.server->requests().empty()) << "nothing written before the clean-up";

  // What the start-up clean-up does, then its end; the job goes on and writes the file.
  std::error_code ignored;
  fs::remove_all(d.dir.path() / "cache" / "drag-out", ignored);
  cleared.set_value();
  ASSERT_TRUE(wait_until([&] { return fs::exists(d.drag_file(6)); }));
  d.t.send(msg::StartCardDrag{{6}});
  EXPECT_EQ(d.collect({6}), Paths{d.drag_file(6)});
  EXPECT_EQ(lumora::testing::read_bytes(d.drag_file(6)), "six");
}

TEST(DragOutFiles, NoneOnceTheViewIsGone) {
  DragView d;
  d.list({5});
  d.t.jobs().drag_out_files.emplace(5, d.drag_file(5));
  const DragOutFiles files = d.view().controls.drag_out_files;
  EXPECT_EQ(files({5}), Paths{d.drag_file(5)});
  d.t.root.reset();
  EXPECT_EQ(files({5}), std::nullopt);
}

}  // namespace
}  // namespace lumora::app
