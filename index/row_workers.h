// Day files' rows computed on the machine's other cores while the caller
// goes on: the MD5 of every byte is the dear part of keeping the index, and
// the day files of a commit are independent of each other. At most as many
// threads as the machine has cores (two at most, so that a run leaves room
// for its other work), made when first needed; where none can be made (an
// address space held small), the work is done at once on the caller's
// thread. Results come back in the order submitted.
#pragma once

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

  // Queues Work; its result is taken with Take, in the order submitted.
  void Submit(std::function<ComputedFile()> Work);
  // The results of everything submitted, waiting for what is under way.
  // Raises what a piece of work raised.
  std::vector<ComputedFile> Take();
  std::size_t Pending() const { return Results_.size(); }

 private:
  void Start();
  void Serve();

  std::vector<std::thread> Threads_;
  bool Started_ = false;
  std::mutex Lock_;
  std::condition_variable Wake_;
  std::deque<std::packaged_task<ComputedFile()>> Queue_;
  bool Stopping_ = false;
  std::vector<std::future<ComputedFile>> Results_;
};

}  // namespace tsindex
