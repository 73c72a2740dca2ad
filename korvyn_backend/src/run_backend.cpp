// Entry program of the Korvyn backend service.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <thread>

#include "app/application.h"
#include "app/config.h"
#include "app/http/server.h"

namespace {

// Without a console the standard streams may be closed; point them at the
// null device so that log lines never fail.
void ensure_standard_streams() {
  for (int fd : {1, 2}) {
    if (fcntl(fd, F_GETFD) == -1) {
      int null_fd = open("/dev/null", O_WRONLY);
      if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        close(null_fd);
      }
    }
  }
}

}  // namespace

int main() {
  ensure_standard_streams();
  signal(SIGPIPE, SIG_IGN);

  // SIGINT and SIGTERM are taken by one waiting thread, which stops the
  // server; every other thread starts with them blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  try {
    korvyn::Config config = korvyn::Config::load(korvyn::executable_dir());
    config.create_directories();
    korvyn::Services services(std::move(config));
    auto router = korvyn::build_application(services);
    korvyn::http::HttpServer server(*router);

    const int port = server.bind(services.config.PORT);
    if (port < 0) {
      std::cerr << "Cannot listen on 127.0.0.1:" << services.config.PORT << std::endl;
      return 1;
    }
    std::thread([&server, stop_signals]() {
      int sig = 0;
      sigwait(&stop_signals, &sig);
      server.stop();
    }).detach();

    std::cout << "Korvyn backend listening on http://127.0.0.1:" << port << std::endl;
    server.listen();
    services.db_manager.close();  // shutdown hook
    std::cout << "Korvyn backend stopped" << std::endl;
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    return 1;
  }
  return 0;
}
