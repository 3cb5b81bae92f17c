#include "index/row_workers.h"

#include <algorithm>
#include <system_error>

namespace tsindex {

RowWorkers::~RowWorkers() {
  {
    std::lock_guard<std::mutex> Hold(Lock_);
    Stopping_ = true;
  }
  Wake_.notify_all();
  for (std::thread& T : Threads_) T.join();
}

void RowWorkers::Start() {
  Started_ = true;
  const unsigned Cores = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
  try {
    for (unsigned I = 0; I < Cores; ++I) Threads_.emplace_back([this] { Serve(); });
  } catch (const std::system_error&) {
    // No thread to be had: what is queued is done on the caller's thread.
  }
}

void RowWorkers::Serve() {
  for (;;) {
    std::packaged_task<ComputedFile()> Task;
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

void RowWorkers::Submit(std::function<ComputedFile()> Work) {
  if (!Started_) Start();
  std::packaged_task<ComputedFile()> Task(std::move(Work));
  Results_.push_back(Task.get_future());
  if (Threads_.empty()) {
    Task();
    return;
  }
  {
    std::lock_guard<std::mutex> Hold(Lock_);
    Queue_.push_back(std::move(Task));
  }
  Wake_.notify_one();
}

std::vector<ComputedFile> RowWorkers::Take() {
  std::vector<ComputedFile> Done;
  std::vector<std::future<ComputedFile>> Waiting;
  Waiting.swap(Results_);
  for (std::future<ComputedFile>& Result : Waiting) Done.push_back(Result.get());
  return Done;
}

}  // namespace tsindex
