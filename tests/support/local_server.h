// A real HTTP server on 127.0.0.1 for the duration of a test, on a free port.
#pragma once
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/waits.h"

namespace qm::test {

// Runs a bound server's loop on a thread of the test, once it accepts connections.
inline Thread listen_in_background(httplib::Server& server) {
  Thread loop([&server] { server.listen_after_bind(); });
  poll_for([&] { return server.is_running(); }, "the test's HTTP server to listen");
  return loop;
}
inline void stop_listening(httplib::Server& server, Thread& loop) {
  server.stop();
  loop.join("the test's HTTP server to stop");
}

class LocalServer {
 public:
  LocalServer() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = listen_in_background(server_);
  }
  ~LocalServer() { stop_listening(server_, thread_); }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  httplib::Server& server() { return server_; }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return base() + path; }

 private:
  httplib::Server server_;
  int port_ = 0;
  Thread thread_;
};

// A handler whose answer comes one byte every interval until bytes have gone: each wait for data
// is short, the whole answer is slow. (A type the server does not compress: a compressor would hold
// the bytes back until the end.)
inline httplib::Server::Handler trickle(std::chrono::milliseconds interval, std::size_t bytes = 30) {
  return [interval, bytes](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [interval, bytes](std::size_t offset,
                                                                                   httplib::DataSink& sink) {
      if (offset >= bytes) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(interval);
      return sink.write(" ", 1);  // false once the client has gone
    });
  };
}

// A port on 127.0.0.1 on which nothing listens: connections to it are refused. The port stays
// bound (not listening) until the test program ends, so that no other test running at the same
// time can take it.
inline int unused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("no socket for an unused port");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot bind an unused port");
  }
  return ntohs(addr.sin_port);  // fd is left open on purpose
}

}  // namespace qm::test
