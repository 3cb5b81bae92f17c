// msd_serve: an SDS archive served by the FDSN web services dataselect and
// availability, with a page for people. See man/man1/msd_serve.1.
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "msd_serve/serve_options.h"
#include "msd_serve/site.h"

int main(int argc, char** argv) {
  const viewer::ParsedServe Parsed = viewer::ParseServeArguments({argv + 1, argv + argc});
  switch (Parsed.What) {
    case viewer::ParsedServe::Help: std::fputs(viewer::ServeUsageText().c_str(), stdout); return 0;
    case viewer::ParsedServe::Version:
      std::printf("msd_serve (seismo-toolkit) %s\n", SEISMO_VERSION);
      return 0;
    case viewer::ParsedServe::UsageError:
      std::fprintf(stderr, "msd_serve: %s\nTry 'msd_serve --help' for more information.\n",
                   Parsed.Problem.c_str());
      return 2;
    case viewer::ParsedServe::Run: break;
  }
  const viewer::ServeOptions& O = Parsed.Chosen;
  struct stat Info;
  if (::stat(O.Settings.Archive.c_str(), &Info) != 0) {
    std::fprintf(stderr, "msd_serve: %s: %s\n", O.Settings.Archive.c_str(), std::strerror(errno));
    return 1;
  }
  if (!S_ISDIR(Info.st_mode)) {
    std::fprintf(stderr, "msd_serve: %s: not a folder\n", O.Settings.Archive.c_str());
    return 1;
  }
  // The signals that end the server are taken by this thread alone: every
  // worker thread starts with them blocked. A client that hangs up never
  // raises SIGPIPE.
  sigset_t Ending;
  sigemptyset(&Ending);
  sigaddset(&Ending, SIGTERM);
  sigaddset(&Ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &Ending, nullptr);
  signal(SIGPIPE, SIG_IGN);

  viewer::HttpServer Server(O.Settings, O.Limits, viewer::AnswerRequest);
  if (!Server.Start(O.Listen)) {
    std::fprintf(stderr, "msd_serve: %s\n", Server.Problem().c_str());
    return 1;
  }
  std::fprintf(stderr, "msd_serve: serving %s on port %u (%s)\n", O.Settings.Archive.c_str(),
               Server.Port(), O.Listen.c_str());
  int Signal = 0;
  sigwait(&Ending, &Signal);
  std::fprintf(stderr, "msd_serve: %s: answering the requests in flight, then ending\n",
               strsignal(Signal));
  Server.Stop(5.0);
  std::fprintf(stderr, "msd_serve: ended\n");
  return 0;
}
