// The fake photo service as a program, for running the client against a loopback service:
//   fake-service --port N
// Serves on 127.0.0.1 until interrupted and prints one line per request, with secrets masked.

#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "fake_service/photo_service.hpp"

namespace {

// The log shows which parameters came, never a password or a token.
std::string log_line(const fake_service::RecordedRequest& recorded) {
  const fake_service::ServiceRequest request =
      fake_service::parse_request(recorded.method, recorded.target);
  std::string line = request.method + " " + request.path;
  for (const fake_service::Param& param : request.params) {
    const bool secret = param.key == "password" || param.key == "integration_token";
    line += " " + param.key + "=" +
            (secret ? std::string(param.value.empty() ? "" : "***") : param.value);
  }
  return line;
}

int usage() {
  std::fprintf(stderr, "usage: fake-service --port N   (N from 1 to 65535)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--port") != 0) return usage();
  const std::string_view text = argv[2];
  unsigned port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc{} || end != text.data() + text.size() || port == 0 || port > 65535) {
    return usage();
  }

  // Wait for the stop signals in this thread only; the server threads inherit the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  fake_service::PhotoServiceConfig config;
  config.accounts =
      fake_service::demo_accounts(fake_service::make_catalogue(config.seed, config.photo_count));
  fake_service::PhotoServiceOptions options;
  options.port = static_cast<std::uint16_t>(port);
  options.on_request = [](const fake_service::RecordedRequest& recorded) {
    std::printf("%s\n", log_line(recorded).c_str());
    std::fflush(stdout);
  };
  const auto service = fake_service::PhotoService::start(config, options);
  if (!service) {
    std::fprintf(stderr, "fake-service: cannot listen on 127.0.0.1:%u\n", port);
    return 1;
  }
  std::printf("fake-service listening on %s\n", service->base_url().c_str());
  for (const fake_service::Account& account : config.accounts) {
    std::printf("  account %s / %s\n", account.email.c_str(), account.password.c_str());
  }
  std::fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);
  std::printf("fake-service stopping\n");
  return 0;
}
