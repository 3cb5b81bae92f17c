#include "index/row_workers.h"

#include <malloc.h>

#include <algorithm>

namespace tsindex {

RowWorkers::~RowWorkers() {
  {
    std::lock_guard<std::mutex> Hold(Lock_);
    Stopping_ = true;
  }
  Wake_.notify_all();
  for (pthread_t T : Threads_) ::pthread_join(T, nullptr);
}

// The stack of a worker: reading a day file needs little of it (libmseed's
// buffers are on the heap).
constexpr std::size_t kStack = 1024 * 1024;

void* RowWorkers::Run(void* Workers) {
  static_cast<RowWorkers*>(Workers)->Serve();
  return nullptr;
}

void RowWorkers::Start() {
  Started_ = true;
  const unsigned Cores = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
  // The workers allocate from the process's one heap: an arena of their own
  // would reserve 64 MB of address space each.
  ::mallopt(M_ARENA_MAX, 1);
  pthread_attr_t Attributes;
  if (::pthread_attr_init(&Attributes) != 0) return;
  ::pthread_attr_setstacksize(&Attributes, kStack);
  // Where no thread is to be had, what is queued is done on the caller's
  // thread.
  for (unsigned I = 0; I < Cores; ++I) {
    pthread_t Thread;
    if (::pthread_create(&Thread, &Attributes, &RowWorkers::Run, this) != 0) break;
    Threads_.push_back(Thread);
  }
  ::pthread_attr_destroy(&Attributes);
}

void RowWorkers::Serve() {
  for (;;) {
    std::packaged_task<std::vector<ComputedFile>()> Task;
    {
      std::unique_lock<std::mutex> Hold(Lock_);
      Wake_.wait(Hold, [this] { return Stopping_ || !Queue_.empty(); });
      if (Queue_.empty()) return;
      Task = std::move(Queue_.front());
      Queue_.pop_front();
    }
    Task();
  }
}

void RowWorkers::Submit(std::function<std::vector<ComputedFile>()> Work) {
  Results_.push_back(Run(std::move(Work)));
}

std::future<std::vector<ComputedFile>> RowWorkers::Run(
    std::function<std::vector<ComputedFile>()> Work) {
  if (!Started_) Start();
  std::packaged_task<std::vector<ComputedFile>()> Task(std::move(Work));
  std::future<std::vector<ComputedFile>> Result = Task.get_future();
  if (Threads_.empty()) {
    Task();
    return Result;
  }
  {
    std::lock_guard<std::mutex> Hold(Lock_);
    Queue_.push_back(std::move(Task));
  }
  Wake_.notify_one();
  return Result;
}

std::vector<ComputedFile> RowWorkers::Take() {
  std::vector<ComputedFile> Done;
  std::vector<std::future<std::vector<ComputedFile>>> Waiting;
  Waiting.swap(Results_);
  for (std::future<std::vector<ComputedFile>>& Result : Waiting)
    for (ComputedFile& F : Result.get()) Done.push_back(std::move(F));
  return Done;
}

}  // namespace tsindex
