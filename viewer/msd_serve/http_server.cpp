/*
 * Runs the services on libmicrohttpd. For each request the library calls OnRequest several times:
 * first with the headers in, when a RequestState is made, the in-flight count raised and the
 * request, URL and header limits checked; then once per chunk of body; then once more to queue the
 * answer. Queue turns a Reply into a library response from a file range, a streamed source or a
 * buffer. OnCompleted writes the access line, frees the state and lowers the count. Shared carries
 * settings, limits, answerer and count to every callback, and Stop waits on that count.
 */
#include "msd_serve/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "msd_serve/availability_service.h"
#include "msd_serve/dataselect_service.h"
#include "msd_serve/error_document.h"

namespace viewer {

using Clock = std::chrono::steady_clock;

// Handed as Cls to every callback of every worker thread; Start rewrites Settings.HostUrl once the
// port is known.
struct HttpServer::Shared {
  ServiceSettings Settings;
  ServerLimits Limits;
  Answerer Answer;
  // Raised when a request's state is made and lowered in OnCompleted, so it counts refused
  // requests too until they end.
  std::atomic<unsigned> InFlight{0};
};

namespace {

// A callback's answer with the time it must be done by.
struct StreamedAnswer {
  // Shared with RequestState::Stream, so OnCompleted can still read Sent whenever the library
  // frees this answer through FreeStream.
  std::shared_ptr<ByteSource> Source;
  // Checked before each block, so a block already being filled is not cut short.
  Clock::time_point Deadline;
};

// One request from its first byte to its end.
struct RequestState {
  // Set when the first call of OnRequest makes the state; the logged milliseconds count from here.
  Clock::time_point Began = Clock::now();
  std::string Method, Echo, Client;
  ServiceRequest Request;
  bool TooLarge = false;  // a POST body beyond the limit
  // Stays 0 when no response could be queued, and the log line then shows 0.
  unsigned Status = 0;
  // Streamed answers log Stream->Sent instead.
  int64_t Bytes = 0;  // of a body of known length
  std::shared_ptr<ByteSource> Stream;
};

// Every byte outside 0x20..0x7e becomes '?': "a\tb" gives "a?b". Where char is signed, bytes from
// 0x80 up are negative and caught by the first test; where unsigned, by the second.
std::string Printable(std::string Text) {
  for (char& C : Text)
    if (C < 0x20 || C >= 0x7f) C = '?';
  return Text;
}

// Appends each GET argument in the order the library gives them; a key with no value gets an empty
// one, so "?a&b=1" gives ("a","") and ("b","1").
MHD_Result CollectArgument(void* Cls, MHD_ValueKind, const char* Key, size_t KeySize,
                           const char* Value, size_t ValueSize) {
  auto* Into = static_cast<Parameters*>(Cls);
  Into->emplace_back(std::string(Key, KeySize), Value ? std::string(Value, ValueSize) : "");
  return MHD_YES;
}

// Adds each header's name and value sizes plus 4, as for ": " and the line end: "Host: a.b" adds 4
// + 3 + 4 = 11.
MHD_Result AddHeaderBytes(void* Cls, MHD_ValueKind, const char* Key, size_t KeySize, const char*,
                          size_t ValueSize) {
  *static_cast<std::size_t*>(Cls) += KeySize + ValueSize + 4;
  (void)Key;
  return MHD_YES;
}

// The client's address as text without port, or "-" when the library has none or the family is
// neither IPv4 nor IPv6.
std::string ClientOf(MHD_Connection* C) {
  const MHD_ConnectionInfo* Info = MHD_get_connection_info(C, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!Info || !Info->client_addr) return "-";
  char Host[INET6_ADDRSTRLEN] = "-";
  const sockaddr* A = Info->client_addr;
  if (A->sa_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(A)->sin_addr, Host, sizeof Host);
  else if (A->sa_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(A)->sin6_addr, Host, sizeof Host);
  return Host;
}

// "http://HOST" from the request's Host header when it is a plain host
// name or address with a port, so that the services' references work
// behind a load balancer; else the address listened on.
std::string HostUrlOf(MHD_Connection* C, const std::string& Otherwise) {
  const char* Host = MHD_lookup_connection_value(C, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
  if (!Host || !*Host || std::strlen(Host) > 255) return Otherwise;
  for (const char* P = Host; *P; ++P)
    if (!std::isalnum(static_cast<unsigned char>(*P)) && !std::strchr(".-:[]", *P))
      return Otherwise;
  return std::string("http://") + Host;
}

// Called by the library for each block of the answer. Fill returning 0 ends the stream normally; a
// negative count, or the deadline passed, ends it with error.
ssize_t ReadStream(void* Cls, uint64_t, char* Buffer, size_t Max) {
  auto* Answer = static_cast<StreamedAnswer*>(Cls);
  if (Clock::now() > Answer->Deadline) return MHD_CONTENT_READER_END_WITH_ERROR;
  const int64_t Got = Answer->Source->Fill(Buffer, Max);
  if (Got == 0) return MHD_CONTENT_READER_END_OF_STREAM;
  if (Got < 0) return MHD_CONTENT_READER_END_WITH_ERROR;
  return static_cast<ssize_t>(Got);
}

// Called by the library when it is done with the response; drops this answer's hold on the source.
void FreeStream(void* Cls) { delete static_cast<StreamedAnswer*>(Cls); }

// MHD_NO, which has the library close the connection, when no response can be made. Status is
// recorded only once the response exists.
MHD_Result Queue(MHD_Connection* C, RequestState& State, Reply R, const ServerLimits& Limits) {
  MHD_Response* Response = nullptr;
  if (R.FileRange) {
    // The library sends the range with sendfile and closes its own copy of
    // the descriptor; the day file stays the version that was opened.
    const int Fd = ::dup(R.FileRange->File->Fd());
    // When dup fails no response is made and MHD_NO is returned.
    if (Fd >= 0) {
      Response =
          MHD_create_response_from_fd_at_offset64(static_cast<uint64_t>(R.FileRange->Length), Fd,
                                                  static_cast<uint64_t>(R.FileRange->Offset));
      // The library did not take the duplicate, so it is closed here.
      if (!Response) ::close(Fd);
    }
    State.Bytes = R.FileRange->Length;
  } else if (R.Stream) {
    State.Stream = std::move(R.Stream);
    // The library owns Answer once the response is made; it is deleted here only when it is not.
    auto* Answer =
        new StreamedAnswer{State.Stream, Clock::now() + std::chrono::seconds(Limits.AnswerSeconds)};
    // Blocks of up to 256 KiB, taken from the connection's bounded memory.
    Response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 256 * 1024, ReadStream, Answer,
                                                 FreeStream);
    if (!Response) delete Answer;
  } else {
    if (R.Status == 204) R.Body.clear();  // no content, as the status says
    // Copied, since R goes away when Queue returns.
    Response = MHD_create_response_from_buffer(R.Body.size(), R.Body.data(), MHD_RESPMEM_MUST_COPY);
    State.Bytes = static_cast<int64_t>(R.Body.size());
  }
  if (!Response) return MHD_NO;
  MHD_add_response_header(Response, MHD_HTTP_HEADER_CONTENT_TYPE, R.ContentType.c_str());
  // Browser pages of other sites (seisplotjs) may read the services.
  MHD_add_response_header(Response, "Access-Control-Allow-Origin", "*");
  // Matches the 503 reason's "try again in a few seconds".
  if (R.Status == 503) MHD_add_response_header(Response, MHD_HTTP_HEADER_RETRY_AFTER, "5");
  for (const auto& [Name, Value] : R.Headers)
    MHD_add_response_header(Response, Name.c_str(), Value.c_str());
  State.Status = R.Status;
  const MHD_Result Queued = MHD_queue_response(C, R.Status, Response);
  // The queued response keeps its own reference until sent; this drops only the local one.
  MHD_destroy_response(Response);
  return Queued;
}

// The error reply of the server itself, outside any service.
Reply ServerError(unsigned Status, const std::string& Reason, const ServiceRequest& Request,
                  const ServiceSettings& Settings) {
  // Any path not starting with the availability prefix, an unknown path included, gets a
  // dataselect error document.
  const bool Availability = Request.Path.starts_with(kAvailabilityService);
  return ErrorReply(Status, Reason, Request,
                    Availability ? kAvailabilityService : kDataselectService,
                    Availability ? kAvailabilityVersion : kDataselectVersion, Settings.HostUrl);
}

// *ConCls is null on the first call; then *UploadSize > 0 for each chunk of body; then a call with
// *UploadSize 0 answers. A refusal queued on the first call ends the request there.
MHD_Result OnRequest(void* Cls, MHD_Connection* C, const char* Url, const char* Method, const char*,
                     const char* Upload, size_t* UploadSize, void** ConCls) {
  auto* S = static_cast<HttpServer::Shared*>(Cls);
  auto* State = static_cast<RequestState*>(*ConCls);
  // A copy per call, so the Host header of one request never changes the settings other workers
  // read.
  ServiceSettings Settings = S->Settings;
  Settings.HostUrl = HostUrlOf(C, S->Settings.HostUrl);
  if (!State) {
    State = new RequestState;
    *ConCls = State;
    // Counted before the check at 248, so with MostRequests 64 the 65th request at once gets 503.
    S->InFlight.fetch_add(1);
    State->Method = Method;
    State->Client = ClientOf(C);
    ServiceRequest& R = State->Request;
    R.Method = Method;
    R.Path = Url;
    MHD_get_connection_values_n(C, MHD_GET_ARGUMENT_KIND, CollectArgument, &R.Query);
    R.Url = R.Path;
    // Rebuilt from the arguments as the library decoded them, joined by "?" then "&".
    for (std::size_t I = 0; I < R.Query.size(); ++I)
      R.Url += (I == 0 ? "?" : "&") + R.Query[I].first + "=" + R.Query[I].second;
    State->Echo = Printable(R.Url);
    std::size_t HeaderBytes = 0;
    MHD_get_connection_values_n(C, MHD_HEADER_KIND, AddHeaderBytes, &HeaderBytes);

    if (S->InFlight.load() > S->Limits.MostRequests)
      return Queue(C, *State,
                   ServerError(503,
                               "the server is answering as many requests as it may; try "
                               "again in a few seconds",
                               R, Settings),
                   S->Limits);
    if (R.Url.size() > S->Limits.MostUrlBytes)
      return Queue(C, *State,
                   ServerError(414,
                               "the request's path and query are longer than " +
                                   std::to_string(S->Limits.MostUrlBytes) +
                                   " bytes: send long selections by POST",
                               R, Settings),
                   S->Limits);
    if (HeaderBytes > S->Limits.MostHeaderBytes)
      return Queue(C, *State,
                   ServerError(431,
                               "the request's header lines hold more than " +
                                   std::to_string(S->Limits.MostHeaderBytes) + " bytes",
                               R, Settings),
                   S->Limits);
    // A Content-Length that is no number parses as 0 and marks nothing; the 413 still waits until
    // the body has been taken in.
    const char* Length =
        MHD_lookup_connection_value(C, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (Length && std::strtoull(Length, nullptr, 10) > S->Limits.MostBodyBytes)
      State->TooLarge = true;
    // A body, if any, comes in the calls that follow, and the answer once
    // the whole request is in: only then may the connection stay open for
    // the client's next request.
    return MHD_YES;
  } else if (*UploadSize > 0) {
    // Limit 1048576 with 1048000 bytes held and a chunk of 1000: the chunk is dropped and TooLarge
    // set; later chunks are dropped too.
    if (!State->TooLarge && State->Request.Body.size() + *UploadSize <= S->Limits.MostBodyBytes)
      State->Request.Body.append(Upload, *UploadSize);
    else
      State->TooLarge = true;
    *UploadSize = 0;
    return MHD_YES;
  }
  if (State->TooLarge)
    return Queue(C, *State,
                 ServerError(413,
                             "the request's body is larger than " +
                                 std::to_string(S->Limits.MostBodyBytes) + " bytes",
                             State->Request, Settings),
                 S->Limits);
  return Queue(C, *State, S->Answer(State->Request, Settings), S->Limits);
}

// The log line's ending for how the request ended: empty for a normal end.
const char* Ending(MHD_RequestTerminationCode Code) {
  switch (Code) {
    case MHD_REQUEST_TERMINATED_COMPLETED_OK: return "";
    case MHD_REQUEST_TERMINATED_TIMEOUT_REACHED:
      return " (cut off: the client was silent too long)";
    case MHD_REQUEST_TERMINATED_DAEMON_SHUTDOWN: return " (cut off: the server stopped)";
    case MHD_REQUEST_TERMINATED_CLIENT_ABORT:
    case MHD_REQUEST_TERMINATED_READ_ERROR: return " (cut off: the client hung up)";
    case MHD_REQUEST_TERMINATED_WITH_ERROR:
      return " (cut off: the connection failed, the client hung up or the answer could not go on)";
    default: return " (cut off)";
  }
}

// Called once per request; *ConCls is cleared so the state cannot be freed twice.
void OnCompleted(void* Cls, MHD_Connection*, void** ConCls, MHD_RequestTerminationCode Code) {
  auto* S = static_cast<HttpServer::Shared*>(Cls);
  auto* State = static_cast<RequestState*>(*ConCls);
  // No state means OnRequest never counted this request, so the count is left alone.
  if (!State) return;
  *ConCls = nullptr;
  const double Ms = std::chrono::duration<double, std::milli>(Clock::now() - State->Began).count();
  const int64_t Bytes = State->Stream ? State->Stream->Sent : State->Bytes;
  // One line per request, written at once so that lines of workers never
  // interleave: client, request, status, bytes, milliseconds.
  char Line[9000];
  // The echo is cut at 8000 bytes so the line fits 9000; snprintf returns the untruncated length,
  // hence the minimum below.
  const int Length =
      std::snprintf(Line, sizeof Line, "%s \"%s %.8000s\" %u %lld %.1f ms%s\n",
                    State->Client.c_str(), State->Method.c_str(), State->Echo.c_str(),
                    State->Status, static_cast<long long>(Bytes), Ms, Ending(Code));
  if (Length > 0)
    (void)!::write(STDERR_FILENO, Line,
                   std::min(static_cast<std::size_t>(Length), sizeof Line - 1));
  delete State;
  S->InFlight.fetch_sub(1);
}

// The library's messages, cut to 1023 bytes, prefixed "msd_serve: " and given a newline when they
// lack one.
void LogLibrary(void*, const char* Format, va_list Arguments) {
  char Text[1024];
  std::vsnprintf(Text, sizeof Text, Format, Arguments);
  std::fprintf(stderr, "msd_serve: %s%s", Text,
               std::strlen(Text) > 0 && Text[std::strlen(Text) - 1] == '\n' ? "" : "\n");
}

}  // namespace

HttpServer::HttpServer(ServiceSettings Settings, ServerLimits Limits, Answerer Answer)
    : Shared_(new Shared{std::move(Settings), Limits, Answer, {}}) {}

// The daemon is stopped first because its callbacks still use Shared_.
HttpServer::~HttpServer() {
  if (Daemon_) MHD_stop_daemon(Daemon_);
  delete Shared_;
}

bool HttpServer::Start(const std::string& Address) {
  // "HOST:PORT" or "[V6]:PORT".
  std::string Host, Port;
  if (Address.starts_with("[")) {
    const std::size_t Close = Address.find("]:");
    if (Close != std::string::npos) {
      Host = Address.substr(1, Close - 1);
      Port = Address.substr(Close + 2);
    }
  } else if (const std::size_t Colon = Address.rfind(':'); Colon != std::string::npos) {
    Host = Address.substr(0, Colon);
    Port = Address.substr(Colon + 1);
  }
  addrinfo Hints{};
  Hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  Hints.ai_socktype = SOCK_STREAM;
  addrinfo* Found = nullptr;
  if (Host.empty() || Port.empty() ||
      ::getaddrinfo(Host.c_str(), Port.c_str(), &Hints, &Found) != 0 || !Found) {
    Problem_ =
        "not an address and port to listen on: " + Address + " (e.g. 127.0.0.1:8080 or [::1]:8080)";
    return false;
  }
  unsigned Flags =
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC | MHD_USE_ERROR_LOG;
  if (Found->ai_family == AF_INET6) Flags |= MHD_USE_IPv6;
  const ServerLimits& L = Shared_->Limits;
  Daemon_ = MHD_start_daemon(
      Flags, 0, nullptr, nullptr, OnRequest, Shared_, MHD_OPTION_EXTERNAL_LOGGER, LogLibrary,
      nullptr, MHD_OPTION_SOCK_ADDR, Found->ai_addr, MHD_OPTION_THREAD_POOL_SIZE,
      static_cast<unsigned>(std::max(1u, L.Workers)), MHD_OPTION_CONNECTION_LIMIT,
      L.MostConnections, MHD_OPTION_CONNECTION_TIMEOUT, L.IdleSeconds,
      // Room for the request line and headers past the limits above (so
      // that their own replies can be made) and for the blocks of streamed
      // answers: what one connection may hold, whatever it asks.
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(512 * 1024),
      MHD_OPTION_NOTIFY_COMPLETED, OnCompleted, Shared_, MHD_OPTION_END);
  ::freeaddrinfo(Found);
  if (!Daemon_) {
    Problem_ = "cannot listen on " + Address + ": " + std::strerror(errno);
    return false;
  }
  Shared_->Settings.HostUrl =
      "http://" + Address.substr(0, Address.rfind(':') + 1) + std::to_string(this->Port());
  return true;
}

// 0 when the library gives no port.
unsigned HttpServer::Port() const {
  const MHD_DaemonInfo* Info = MHD_get_daemon_info(Daemon_, MHD_DAEMON_INFO_BIND_PORT);
  return Info ? Info->port : 0;
}

// Quiescing stops new connections and hands back the listening socket, closed here. The count is
// polled every 20 ms: a grace of 5 seconds allows about 250 checks. MHD_stop_daemon then closes
// what is left.
void HttpServer::Stop(double GraceSeconds) {
  if (!Daemon_) return;
  const MHD_socket Listening = MHD_quiesce_daemon(Daemon_);
  if (Listening != MHD_INVALID_SOCKET) ::close(Listening);
  const auto Until = Clock::now() + std::chrono::duration<double>(GraceSeconds);
  while (Shared_->InFlight.load() > 0 && Clock::now() < Until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  MHD_stop_daemon(Daemon_);
  Daemon_ = nullptr;
}

}  // namespace viewer
