/*
 * Checks download_to_file from request to finished file: a fake HTTP service answers with chosen
 * statuses, bodies and ways of delivery, and the tests look at the result, the target and the
 * partial file beside it. The main rule checked is that a failed download leaves an existing
 * target as it was and a finished one leaves no partial file. The last two tests put a FIFO in the
 * partial file's place to imitate a disk that does not keep up, and check that another download
 * goes on meanwhile.
 */
#include "lumora/core/downloads/download.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "downloads/download_support.hpp"
#include "fake_service/fake_service.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using fake_service::Delivery;
using fake_service::FakeService;
using fake_service::Reply;
using testing::drain_fifo;
using testing::names_in;
using testing::read_file;
using testing::run;
using testing::TempFolder;
using testing::test_client;
using testing::write_file;

using Outcome = Result<fs::path, DownloadError>;

// A thread of this process is inside openat(2) right now (it hangs there on a FIFO).
bool thread_blocked_in_open() {
  std::error_code error;
  for (fs::directory_iterator it("/proc/self/task", error), end; !error && it != end;
       it.increment(error)) {
    std::ifstream syscall(it->path() / "syscall");
    long number = -1;
    // The file starts with the number of the system call a blocked thread is in. For a running
    // thread it holds the word `running`, so the extraction fails and the thread is passed over.
    if (syscall >> number && number == SYS_openat) return true;
  }
  return false;
}

// Bounded in time: false when it never held.
template <typename F>
bool eventually(F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tried before the clock is read, so it gets at least one try. The loop spins
  // without sleeping, so the condition should be cheap and free of side effects.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::yield();
  }
  return true;
}

// A new fixture, with its own service and temporary folder, is made for each test, so routes and
// files do not carry over.
class DownloadToFile : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = FakeService::start();
    // A fatal failure in SetUp keeps the test body from running, where url() would use the null
    // service.
    ASSERT_NE(service_, nullptr);
  }

  // Two layers come back: the optional is empty when the task did not end normally in time, and
  // the Result inside tells how the download went. Tests therefore assert on the outer one before
  // they look at the inner.
  std::optional<Outcome> download(const std::string& url, const fs::path& target) {
    return run(download_to_file(test_client(), url, target));
  }
  std::string url(std::string_view path) const { return service_->base_url() + std::string(path); }

  std::unique_ptr<FakeService> service_;
  TempFolder temp_;
};

TEST_F(DownloadToFile, AcceptsOnly2xxAndCreatesNoFileOnARefusal) {
  // Hides the alias of the same name inside this test; here it is the expected result of a row.
  enum class Outcome { Written, Refused, Interim };
  struct Row {
    int status;
    std::string body;
    Outcome outcome;
    std::string written;
  };
  const Row rows[] = {
      // The HTTP client reads any 1xx head as an interim reply, never as the answer.
      {199, "early", Outcome::Interim, ""},
      {200, "photo bytes", Outcome::Written, "photo bytes"},
      {200, "", Outcome::Written, ""},
      {204, "", Outcome::Written, ""},
      {299, "edge of 2xx", Outcome::Written, "edge of 2xx"},
      {300, "choices", Outcome::Refused, ""},
      {304, "", Outcome::Refused, ""},
      {404, "not here", Outcome::Refused, ""},
  };
  int row_number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    // A folder per row, such as `1/new`, that does not exist yet: the download has to make both
    // levels, and no file of an earlier row can be mistaken for this one's.
    const fs::path folder = temp_.path() / std::to_string(++row_number) / "new";
    const fs::path target = folder / "123.jpg";
    service_->route("GET", "/photo",
                    Reply{.status = row.status, .content_type = "image/jpeg", .body = row.body});
    const auto outcome = download(url("/photo"), target);
    ASSERT_TRUE(outcome.has_value());
    // The folders are made first, whatever the status.
    EXPECT_TRUE(fs::is_directory(folder));
    if (row.outcome == Outcome::Written) {
      ASSERT_TRUE(outcome->has_value()) << format_download_error(outcome->error());
      EXPECT_EQ(**outcome, target);
      EXPECT_EQ(read_file(target), row.written);
      // The exact listing also proves that the partial file is gone after a success.
      EXPECT_EQ(names_in(folder), std::set<std::string>{"123.jpg"});
      continue;
    }
    ASSERT_FALSE(outcome->has_value());
    if (row.outcome == Outcome::Refused) {
      EXPECT_EQ(outcome->error(),
                DownloadError{download_error::Status{.status = std::uint16_t(row.status)}});
      EXPECT_EQ(format_download_error(outcome->error()),
                "server returned " + std::to_string(row.status));
    } else {
      // The interim 199 is followed by no final answer, so this is a failed transfer and not a
      // refused status.
      EXPECT_TRUE(std::holds_alternative<download_error::Network>(outcome->error()));
    }
    EXPECT_TRUE(names_in(folder).empty());  // neither the target nor a partial file
  }
}

TEST_F(DownloadToFile, ACutBodyIsANetworkErrorThatKeepsTheOlderFile) {
  const std::string body(256 * 1024, 'n');
  // The two ways a body shows that it is incomplete: fewer bytes than the declared length, or
  // chunks that stop before their end.
  for (const Delivery delivery : {Delivery::CutOff, Delivery::ChunkedCutOff}) {
    SCOPED_TRACE(delivery == Delivery::CutOff ? "declared length" : "chunked");
    const fs::path target = temp_.path() / "123.jpg";
    // Written anew for each round, so the second does not lean on what the first left.
    write_file(target, "the older photo");
    service_->route(
        "GET", "/photo",
        Reply{
            .content_type = "image/jpeg", .body = body, .delivery = delivery, .chunk_size = 4096});
    const auto outcome = download(url("/photo"), target);
    ASSERT_TRUE(outcome.has_value());
    ASSERT_FALSE(outcome->has_value());
    ASSERT_TRUE(std::holds_alternative<download_error::Network>(outcome->error()))
        << debug_download_error(outcome->error());
    EXPECT_TRUE(format_download_error(outcome->error()).starts_with("network error: "));
    // The old bytes survive because the body goes to the partial file first and reaches the target
    // only when it is complete.
    EXPECT_EQ(read_file(target), "the older photo");
    EXPECT_FALSE(fs::exists(partial_download_path(target)));
  }
}

TEST_F(DownloadToFile, FileErrorsRemoveThePartialFile) {
  service_->route("GET", "/photo", Reply{.content_type = "image/jpeg", .body = "bytes"});

  // A folder standing at the target: the body is written, the rename fails.
  const fs::path folder_target = temp_.path() / "taken.jpg";
  // The subfolder makes the target a folder that is not empty, and a rename cannot put a file over
  // it.
  fs::create_directories(folder_target / "inside");
  auto outcome = download(url("/photo"), folder_target);
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->has_value());
  ASSERT_TRUE(std::holds_alternative<download_error::Io>(outcome->error()));
  EXPECT_TRUE(format_download_error(outcome->error()).starts_with("file error: "));
  EXPECT_TRUE(fs::is_directory(folder_target / "inside"));
  EXPECT_FALSE(fs::exists(partial_download_path(folder_target)));

  // A file standing where the folder should be: nothing is sent.
  write_file(temp_.path() / "plain", "a file");
  // Forgets the request of the first half, so the empty list below speaks for the second download
  // alone.
  service_->clear_requests();
  outcome = download(url("/photo"), temp_.path() / "plain" / "sub" / "1.jpg");
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->has_value());
  EXPECT_TRUE(std::holds_alternative<download_error::Io>(outcome->error()));
  EXPECT_TRUE(service_->requests().empty());
  EXPECT_EQ(read_file(temp_.path() / "plain"), "a file");
}

TEST_F(DownloadToFile, RefusesAddressesThatAreNotHttp) {
  write_file(temp_.path() / "secret", "local file");
  service_->route("GET", "/to-file",
                  Reply{.status = 302,
                        .headers = {{"Location", "file://" + (temp_.path() / "secret").string()}},
                        .body = "moved"});
  service_->route("GET", "/to-ftp",
                  Reply{.status = 302, .headers = {{"Location", "ftp://127.0.0.1/x"}}, .body = ""});
  struct Row {
    const char* name;
    std::string url;
  };
  // The same two schemes are tried directly and behind a redirect, because an address that starts
  // as http can still lead elsewhere.
  const Row rows[] = {
      {"file", "file://" + (temp_.path() / "secret").string()},
      {"ftp", "ftp://127.0.0.1:" + std::to_string(service_->port()) + "/photo.jpg"},
      {"redirect to file", url("/to-file")},
      {"redirect to ftp", url("/to-ftp")},
      {"not a URL", "::"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path folder = temp_.path() / "out";
    const auto outcome = download(row.url, folder / "1.jpg");
    ASSERT_TRUE(outcome.has_value());
    ASSERT_FALSE(outcome->has_value());
    EXPECT_TRUE(std::holds_alternative<download_error::Network>(outcome->error()))
        << debug_download_error(outcome->error());
    // names_in is also empty for a folder that is missing, so this holds whether or not the folder
    // was made before the failure.
    EXPECT_TRUE(names_in(folder).empty());
  }
}

TEST_F(DownloadToFile, TruncatesAStalePartialFileAndReplacesTheTarget) {
  const fs::path target = temp_.path() / "123.jpg";
  const fs::path partial = partial_download_path(target);
  EXPECT_EQ(partial, temp_.path() / "123.jpg.part");
  // Far longer than the new 3-byte body: were the partial file not truncated, 99997 old bytes
  // would follow `new` in the target.
  const std::string stale(100000, 's');

  // A refusal leaves the stale partial file and the old target as they were.
  write_file(target, "old");
  write_file(partial, stale);
  service_->route("GET", "/photo", Reply{.status = 404, .body = "gone"});
  auto outcome = download(url("/photo"), target);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_FALSE(outcome->has_value());
  // This fails if the partial file is truncated before the status is known.
  EXPECT_EQ(read_file(partial), stale);
  EXPECT_EQ(read_file(target), "old");

  // A success writes only the new body over the target and leaves no partial file.
  service_->route("GET", "/photo", Reply{.content_type = "image/jpeg", .body = "new"});
  outcome = download(url("/photo"), target);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(outcome->has_value());
  EXPECT_EQ(read_file(target), "new");
  EXPECT_FALSE(fs::exists(partial));
}

TEST_F(DownloadToFile, StreamsALargeBodyIntact) {
  // 12582919 bytes, 7 over a round 12 MiB, so a transfer in blocks of the usual sizes ends on a
  // short one.
  std::string body(12 * 1024 * 1024 + 7, '\0');
  // Before the cut to a char, each value is 1 or 2 above the one before (i = 100 gives 13100 >> 7
  // = 102), so lost or shifted bytes show in the comparison.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = char((i * 131) >> 7);
  service_->route("GET", "/big", Reply{.content_type = "image/jpeg", .body = body});
  const fs::path target = temp_.path() / "big.jpg";
  const auto outcome = download(url("/big"), target);
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->has_value());
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both bodies of some 12 MiB on a
  // failure.
  EXPECT_TRUE(read_file(target) == body);
}

TEST_F(DownloadToFile, TwoDownloadsOfOneTargetLeaveOneIntactBody) {
  // Each request gets its own body, sent slowly enough for the two to overlap if they could.
  std::atomic<int> served{0};
  const std::string first(512 * 1024, 'a');
  std::string second(512 * 1024, 'b');
  // Both bodies have the same length, so the bytes must tell them apart; the closing z marks the
  // very end of the second.
  second.back() = 'z';
  // fetch_add returns the old count, so the request counted first gets `first` and the later one
  // gets `second`. Which of the two downloads that is stays open, so the test accepts either body.
  service_->route("GET", "/photo", [&](const fake_service::RecordedRequest&) {
    return Reply{.content_type = "image/jpeg",
                 .body = served.fetch_add(1) == 0 ? first : second,
                 .delivery = Delivery::Chunked,
                 .chunk_size = 8192};
  });
  const fs::path target = temp_.path() / "same" / "7.jpg";
  const std::string address = url("/photo");
  auto one = net::network_runtime().spawn(download_to_file(test_client(), address, target));
  auto two = net::network_runtime().spawn(download_to_file(test_client(), address, target));
  for (auto* handle : {&one, &two}) {
    auto outcome = handle->wait_for(std::chrono::seconds(30));
    ASSERT_TRUE(outcome && outcome->has_value());
    ASSERT_TRUE((*outcome)->has_value()) << format_download_error((*outcome)->error());
  }
  // Both downloads made their own request; neither was answered with the other's result.
  EXPECT_EQ(served.load(), 2);
  const auto content = read_file(target);
  ASSERT_TRUE(content.has_value());
  EXPECT_TRUE(*content == first || *content == second) << "mixed or cut bytes";
  EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{"7.jpg"});
}

TEST(DownloadError, HasATextADebugFormAndACause) {
  struct Row {
    DownloadError error;
    const char* text;
    const char* debug;
    // Empty for a status, which has no underlying error to pass on.
    std::optional<Error> cause;
  };
  const Row rows[] = {
      {download_error::Network{.error = {net::TransferErrorKind::Transport, "Couldn't connect"}},
       "network error: Couldn't connect", "Network(Couldn't connect)", Error{"Couldn't connect"}},
      {download_error::Status{.status = 404}, "server returned 404", "Status(404)", std::nullopt},
      {download_error::Io{.error = std::make_error_code(std::errc::is_a_directory)},
       "file error: Is a directory", "Io(Is a directory)", Error{"Is a directory"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(format_download_error(row.error), row.text);
    EXPECT_EQ(debug_download_error(row.error), row.debug);
    EXPECT_EQ(download_error_cause(row.error), row.cause);
    EXPECT_EQ(to_error(row.error), Error{row.text});
  }
}

// The transfer thread only moves bytes: a partial file whose writes hang (a FIFO nobody reads,
// where opening for writing blocks) holds up its own download only, never another transfer.
TEST_F(DownloadToFile, AHangingFileWriteHoldsUpNoOtherTransfer) {
  service_->route("GET", "/photo", Reply{.status = 200, .body = "photo bytes"});
  service_->route("GET", "/other", Reply{.status = 200, .body = "other"});
  const fs::path target = temp_.path() / "1.jpg";
  const fs::path partial = partial_download_path(target);
  // Made before the download starts, so that it finds a FIFO at its partial path and blocks in
  // open until there is a reader.
  ASSERT_EQ(::mkfifo(partial.c_str(), 0600), 0);

  auto stuck = net::spawn_task(download_to_file, test_client(), url("/photo"), target);
  // Some thread of ours now hangs opening the FIFO; the other transfer starts after that.
  ASSERT_TRUE(eventually([] { return thread_blocked_in_open(); }));
  // No reader has been opened yet, so the first download is still stuck while this one runs. If
  // both depended on the blocked thread, this one would hit the 30-second limit of run.
  std::optional<Outcome> other = download(url("/other"), temp_.path() / "2.jpg");
  ASSERT_TRUE(other.has_value());
  EXPECT_TRUE(other->has_value());

  // A reader lets the stuck write through; the download then ends.
  const int reader = ::open(partial.c_str(), O_RDONLY | O_NONBLOCK);
  // O_NONBLOCK lets the open above return at once instead of waiting for a writer.
  ASSERT_GE(reader, 0);
  // Nothing is read from the pipe: the 11 bytes of the body fit in its buffer, so the writer can
  // finish with the reader merely open.
  std::optional<Result<Outcome>> ended = stuck.wait_for(std::chrono::seconds(10));
  ::close(reader);
  // That the download ends is the point here; its outcome is not examined.
  ASSERT_TRUE(ended.has_value());
}

// A disk far behind (the partial file is a FIFO nobody reads, so it never opens) holds back
// its own download once the buffer for it is full; a small download beside it still ends.
TEST_F(DownloadToFile, ADiskFarBehindHoldsUpOnlyItsOwnDownload) {
  // 16 MiB; the body of 5/4 that size is 20 MiB, so 4 MiB are left over once the buffer is full.
  constexpr std::size_t buffer_limit = std::size_t{16} << 20;
  service_->route(
      "GET", "/large",
      Reply{.content_type = "image/jpeg", .body = std::string(buffer_limit * 5 / 4, 'L')});
  service_->route("GET", "/small", Reply{.content_type = "image/jpeg", .body = "small"});
  const fs::path large = temp_.path() / "1.jpg";
  ASSERT_EQ(::mkfifo(partial_download_path(large).c_str(), 0600), 0);

  auto stalled = net::spawn_task(download_to_file, test_client(), url("/large"), large);
  // The buffer is full once the client has read that much off the wire.
  EXPECT_TRUE(eventually([&] { return service_->bytes_read_by_clients() >= buffer_limit; }));
  const fs::path small = temp_.path() / "2.jpg";
  std::optional<Outcome> other = download(url("/small"), small);
  ASSERT_TRUE(other.has_value());
  EXPECT_TRUE(other->has_value());
  // Checked before the FIFO is drained, so the small file was complete while the large download
  // was still held back.
  EXPECT_EQ(read_file(small), "small");

  // Reading the FIFO lets the large download through to its end.
  EXPECT_TRUE(drain_fifo(partial_download_path(large)));
  // The FIFO had to be drained first: a pipe holds far less than 20 MiB, so without a reader the
  // writer would still be waiting when this limit ran out.
  EXPECT_TRUE(stalled.wait_for(std::chrono::seconds(30)).has_value());
}

}  // namespace
}  // namespace lumora
