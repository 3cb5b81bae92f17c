// The HTTP side of msd_serve, on libmicrohttpd: a bounded pool of worker
// threads, each serving many connections by epoll, so that a slow client
// holds a connection, never a worker; every limit a client can push
// against with its default and the status it gets; an access log line per
// request on standard error; and an orderly end that lets the requests in
// flight finish.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "msd_serve/service_request.h"

struct MHD_Daemon;

namespace viewer {

struct ServerLimits {
  unsigned Workers = 8;                 // worker threads
  unsigned MostRequests = 64;           // answered at once; more get 503
  unsigned MostConnections = 512;       // open at once; more are not accepted
  unsigned IdleSeconds = 10;            // a connection silent this long is closed
  unsigned AnswerSeconds = 600;         // an answer still going after this is cut off
  std::size_t MostUrlBytes = 8192;      // path and query; more get 414
  std::size_t MostHeaderBytes = 16384;  // all header lines; more get 431
  std::size_t MostBodyBytes = 1048576;  // a POST body; more get 413
};

// The function that answers every request.
using Answerer = Reply (*)(const ServiceRequest&, const ServiceSettings&);

class HttpServer {
 public:
  HttpServer(ServiceSettings Settings, ServerLimits Limits, Answerer Answer);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on Address ("127.0.0.1:8080", "[::1]:8080", "0.0.0.0:80"; port
  // 0 takes a free one); false with Problem set when it cannot.
  bool Start(const std::string& Address);
  // The port listened on.
  unsigned Port() const;
  // Takes no new connection, waits up to Grace seconds for the requests in
  // flight to end, then closes every connection.
  void Stop(double GraceSeconds);
  const std::string& Problem() const { return Problem_; }

  // For the library's callbacks.
  struct Shared;

 private:
  MHD_Daemon* Daemon_ = nullptr;
  Shared* Shared_;
  std::string Problem_;
};

}  // namespace viewer
