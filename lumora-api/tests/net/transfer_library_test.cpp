// Which thread loads libcurl: the transfer engine's own, and no thread that asks for a
// transfer. Every dlopen of this process comes through the one below, which notes the thread.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_service/fake_service.hpp"
#include "lumora/api/net/http.hpp"
#include "test_support/run_task.hpp"

namespace {

struct Load {
  std::string file;
  std::thread::id thread;
};

// Never destroyed, and made on first use: libraries load before main() and after the statics.
std::mutex& loads_lock() {
  static auto* const lock = new std::mutex();
  return *lock;
}
std::vector<Load>& loads() {
  static auto* const made = new std::vector<Load>();
  return *made;
}

std::vector<Load> loads_of(const std::string& name) {
  const std::lock_guard held(loads_lock());
  std::vector<Load> found;
  for (const Load& load : loads()) {
    if (load.file.find(name) != std::string::npos) found.push_back(load);
  }
  return found;
}

bool mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(name) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" void* dlopen(const char* file, int mode) noexcept {
  using Real = void* (*)(const char*, int);
  static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "dlopen"));
  {
    const std::lock_guard held(loads_lock());
    loads().push_back(Load{file ? file : "", std::this_thread::get_id()});
  }
  return real(file, mode);
}

namespace lumora::net {
namespace {

// Notes the thread that hands it the head: the engine's.
class ThreadNotingSink final : public BodySink {
 public:
  Result<void> on_head(const ResponseHead&) override {
    const std::lock_guard held(lock_);
    threads_.push_back(std::this_thread::get_id());
    return {};
  }
  Result<void> on_data(std::string_view) override { return {}; }
  std::vector<std::thread::id> threads() const {
    const std::lock_guard held(lock_);
    return threads_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::thread::id> threads_;
};

// Nothing loads libcurl before the first transfer. Transfers asked for at once from several
// threads all go, and the one load of the library was made by the thread that runs them.
TEST(TransferLibrary, IsLoadedByTheEnginesOwnThreadAloneWhenTheFirstTransferComes) {
  const std::string library = "libcurl.so";
  if (!loads_of(library).empty()) GTEST_SKIP() << "a transfer of this process came before";
  EXPECT_FALSE(mapped(library)) << "libcurl is in the process before any transfer";

  auto service = fake_service::FakeService::start();
  ASSERT_TRUE(service);
  auto client = HttpClient::build("test-agent/1.0");
  ASSERT_TRUE(client);
  auto sink = std::make_shared<ThreadNotingSink>();
  std::vector<std::thread> askers;
  std::vector<std::thread::id> asking;
  std::mutex outcomes_lock;
  int succeeded = 0;
  for (int i = 0; i < 4; ++i) {
    askers.emplace_back([&] {
      auto outcome = lumora::testing::run_task(
          client->fetch_to(Request{.method = Method::Get, .url = service->base_url() + "/"}, sink));
      const std::lock_guard held(outcomes_lock);
      asking.push_back(std::this_thread::get_id());
      if (outcome && outcome->has_value()) ++succeeded;
    });
  }
  for (std::thread& asker : askers) asker.join();
  EXPECT_EQ(succeeded, 4);

  const std::vector<Load> curl_loads = loads_of(library);
  ASSERT_EQ(curl_loads.size(), 1u);
  const std::vector<std::thread::id> engine = sink->threads();
  ASSERT_FALSE(engine.empty());
  EXPECT_EQ(curl_loads[0].thread, engine[0]) << "not loaded by the thread that runs transfers";
  asking.push_back(std::this_thread::get_id());
  for (const std::thread::id& asker : asking) EXPECT_NE(curl_loads[0].thread, asker);
}

}  // namespace
}  // namespace lumora::net
