// The load benchmark of msd_serve: CLIENTS clients at once, each on a
// connection of its own kept open, ask SECONDS long for windows chosen at
// random from a list, and every answer is compared byte for byte with the
// records msd_cut took for that window. Prints the requests, the failures
// (a status other than 200, a connection that broke, an answer that
// differs), and the median and 99th percentile latency in milliseconds.
//
//   serve_load PORT CLIENTS SECONDS LIST
//   LIST: lines "TARGET EXPECTED_FILE" (the request's path and query, and
//   the file of the records it must give)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Window {
  std::string Target;
  std::string Expected;
};

using Clock = std::chrono::steady_clock;

int Connect(int Port) {
  const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_port = htons(static_cast<uint16_t>(Port));
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0) {
    ::close(Fd);
    return -1;
  }
  const int One = 1;
  ::setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
  return Fd;
}

// One answer of a known length read whole; false when the connection broke
// or the answer is not 200 with a Content-Length.
bool ReadAnswer(int Fd, std::string& Body, std::string& Pending) {
  std::size_t HeadEnd;
  char Buffer[65536];
  while ((HeadEnd = Pending.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t N = ::recv(Fd, Buffer, sizeof Buffer, 0);
    if (N <= 0) return false;
    Pending.append(Buffer, static_cast<std::size_t>(N));
  }
  const std::string Head = Pending.substr(0, HeadEnd);
  const std::size_t Length = Head.find("Content-Length: ");
  if (!Head.starts_with("HTTP/1.1 200") || Length == std::string::npos) return false;
  const auto Size = static_cast<std::size_t>(std::stoull(Head.substr(Length + 16)));
  Body = Pending.substr(HeadEnd + 4);
  while (Body.size() < Size) {
    const ssize_t N = ::recv(Fd, Buffer, sizeof Buffer, 0);
    if (N <= 0) return false;
    Body.append(Buffer, static_cast<std::size_t>(N));
  }
  Pending = Body.substr(Size);
  Body.resize(Size);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: serve_load PORT CLIENTS SECONDS LIST\n");
    return 2;
  }
  const int Port = std::atoi(argv[1]), Clients = std::atoi(argv[2]);
  const double Seconds = std::atof(argv[3]);
  std::vector<Window> Windows;
  std::ifstream List(argv[4]);
  for (std::string Target, File; List >> Target >> File;) {
    std::ifstream In(File, std::ios::binary);
    Windows.push_back({Target, std::string(std::istreambuf_iterator<char>(In), {})});
  }
  if (Windows.empty()) {
    std::fprintf(stderr, "serve_load: no windows in %s\n", argv[4]);
    return 2;
  }
  std::mutex Lock;
  std::vector<double> Latencies;
  std::atomic<long> Failures{0};
  const auto Until = Clock::now() + std::chrono::duration<double>(Seconds);
  std::vector<std::thread> Threads;
  for (int C = 0; C < Clients; ++C)
    Threads.emplace_back([&, C] {
      std::mt19937 Random(static_cast<unsigned>(C) * 7919u + 1u);
      std::vector<double> Mine;
      int Fd = Connect(Port);
      std::string Pending, Body;
      while (Clock::now() < Until) {
        if (Fd < 0) {
          ++Failures;
          Fd = Connect(Port);
          continue;
        }
        const Window& W = Windows[Random() % Windows.size()];
        const std::string Request = "GET " + W.Target + " HTTP/1.1\r\nHost: bench\r\n\r\n";
        const auto Began = Clock::now();
        const bool Sent = ::send(Fd, Request.data(), Request.size(), MSG_NOSIGNAL) ==
                          static_cast<ssize_t>(Request.size());
        if (!Sent || !ReadAnswer(Fd, Body, Pending)) {
          ++Failures;
          ::close(Fd);
          Fd = Connect(Port);
          Pending.clear();
          continue;
        }
        Mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - Began).count());
        if (Body != W.Expected) ++Failures;
      }
      if (Fd >= 0) ::close(Fd);
      std::lock_guard<std::mutex> Guard(Lock);
      Latencies.insert(Latencies.end(), Mine.begin(), Mine.end());
    });
  for (std::thread& T : Threads) T.join();
  std::sort(Latencies.begin(), Latencies.end());
  const auto At = [&](double Share) {
    return Latencies.empty()
               ? 0.0
               : Latencies[std::min(
                     Latencies.size() - 1,
                     static_cast<std::size_t>(Share * static_cast<double>(Latencies.size())))];
  };
  std::printf("%zu %ld %.2f %.2f\n", Latencies.size(), Failures.load(), At(0.5), At(0.99));
  return 0;
}
