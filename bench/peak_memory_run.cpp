// Runs a program with its arguments and prints its peak resident memory in
// kilobytes, taken from the child's resource usage; with --written first,
// also the bytes it wrote to the file systems (the blocks it dirtied, less
// those of files it removed again before they were written out).
//
//   peak_memory_run [--written] program [args...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool Written = argc > 1 && std::strcmp(argv[1], "--written") == 0;
  if (Written) ++argv, --argc;
  if (argc < 2) {
    std::fprintf(stderr, "usage: peak_memory_run [--written] program [args...]\n");
    return 2;
  }
  pid_t Child = fork();
  if (Child < 0) return 2;
  if (Child == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int Status = 0;
  rusage Usage{};
  if (wait4(Child, &Status, 0, &Usage) < 0) return 2;
  if (Written)
    std::printf("%ld %lld\n", Usage.ru_maxrss, static_cast<long long>(Usage.ru_oublock) * 512);
  else
    std::printf("%ld\n", Usage.ru_maxrss);
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 2;
}
