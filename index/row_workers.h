// Day files' rows computed on the machine's other cores while the caller
// goes on: the MD5 of every byte is the dear part of keeping the index, and
// the day files of a commit are independent of each other. A piece of work
// is a group of day files, whose sections are hashed side by side. At most as many
// threads as the machine has cores (two at most, so that a run leaves room
// for its other work), made when first needed with small stacks and no heap
// arenas of their own (a run's address space stays small); where none can be made, the work is done
// at once on the caller's thread. Results come back in the order submitted.
#pragma once

#include <pthread.h>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>

#include <thread>
#include <vector>

#include "index/index_writer.h"

namespace tsindex {

class RowWorkers {
 public:
  RowWorkers() = default;
  // Waits for the work under way.
  ~RowWorkers();
  RowWorkers(const RowWorkers&) = delete;
  RowWorkers& operator=(const RowWorkers&) = delete;

  // Queues Work; its results are taken with Take, in the order submitted.
  void Submit(std::function<std::vector<ComputedFile>()> Work);
  // The results of everything submitted, waiting for what is under way.
  // Raises what a piece of work raised.
  std::vector<ComputedFile> Take();
  // Queues Work apart from what Take takes: its results come through the
  // future returned.
  std::future<std::vector<ComputedFile>> Run(std::function<std::vector<ComputedFile>()> Work);
  // Pieces of work submitted and not yet taken.
  std::size_t Pending() const { return Results_.size(); }

 private:
  void Start();
  void Serve();
  static void* Run(void* Workers);

  std::vector<pthread_t> Threads_;
  bool Started_ = false;
  std::mutex Lock_;
  std::condition_variable Wake_;
  std::deque<std::packaged_task<std::vector<ComputedFile>()>> Queue_;
  bool Stopping_ = false;
  std::vector<std::future<std::vector<ComputedFile>>> Results_;
};

}  // namespace tsindex
