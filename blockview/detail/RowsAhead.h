// Paragraph compositions made on worker threads ahead of the layout step
// that needs them. A layout pass first reads what the next blocks will
// compose (the same breaker, with compositions only recorded) and queues
// those compositions here; when the pass reaches a block, it takes the rows
// composed meanwhile instead of composing them itself. A composition not
// ready yet is waited for while it runs, or dropped while it still waits in
// the queue (the pass composes it itself): the rows are the same either way.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "blockview/BlockRenderer.h"
#include "typeset/pages/ComposeAhead.h"

namespace blockview::detail {

class RowsAhead {
 public:
  using Rows = CBlockRenderer::AtomRows;
  using Compose = std::function<std::shared_ptr<const Rows>()>;

  explicit RowsAhead(size_t workers);
  RowsAhead(const RowsAhead&) = delete;
  RowsAhead& operator=(const RowsAhead&) = delete;

  // Queues `compose` for the composition `key` of the font set `fontSet`,
  // unless it is queued or made already.
  void Queue(std::u16string key, const void* fontSet, Compose compose);
  // The rows composed ahead for `key` with the font set `fontSet`, once
  // their job has finished; null when there are none (a job still queued is
  // dropped). Called from the thread that queues.
  std::shared_ptr<const Rows> Take(const std::u16string& key, const void* fontSet);
  bool HasWorkers() const { return workers_ > 0; }
  // Waits until every queued composition is made.
  void Wait() { pool_.Wait(); }
  // Frees `rows` on a worker (at once without workers): a full compose
  // cache holds a few thousand rows.
  void FreeLater(std::shared_ptr<const void> rows);

 private:
  struct Made {
    const void* fontSet = nullptr;
    std::shared_ptr<const Rows> rows;
  };
  struct Queued {
    size_t id = 0;      // of the composition, as made_ knows it
    size_t ticket = 0;  // of its job in the pool
  };
  size_t workers_ = 0;
  size_t lastId_ = 0;
  std::unordered_map<std::u16string, Queued> queued_;  // the queuing thread's own
  std::mutex mutex_;
  std::unordered_map<size_t, Made> made_;
  // Last, so that its workers stop before the results they write go.
  typeset::ComposeAhead pool_;
};

}  // namespace blockview::detail
