// The queue of compositions made ahead and the rows they left.
#include "blockview/detail/RowsAhead.h"

namespace blockview::detail {

namespace {

// More than a layout step ever plans: queuing never waits for the workers.
constexpr size_t kQueueLimit = size_t(1) << 16;

}  // namespace

// The pool starts with room for kQueueLimit waiting jobs; a count of zero workers switches queuing
// off.
RowsAhead::RowsAhead(size_t workers) : workers_(workers), pool_(workers, kQueueLimit) {}

void RowsAhead::Queue(std::u16string key, const void* fontSet, Compose compose) {
  if (workers_ == 0 || queued_.count(key)) return;
  const size_t id = ++lastId_;
  // The job carries its id, not its key: workers touch made_ under the mutex, while queued_ stays
  // with the queuing thread and needs no lock.
  const size_t ticket = pool_.Add([this, id, fontSet, compose = std::move(compose)] {
    std::shared_ptr<const Rows> rows = compose();
    std::lock_guard lock(mutex_);
    made_.insert_or_assign(id, Made{fontSet, std::move(rows)});
  });
  // With ticket 0 the key is not recorded, so Take finds nothing and the caller composes the rows
  // itself.
  if (ticket != 0) queued_.emplace(std::move(key), Queued{id, ticket});
}

std::shared_ptr<const RowsAhead::Rows> RowsAhead::Take(const std::u16string& key, const void* fontSet) {
  const auto queued = queued_.find(key);
  if (queued == queued_.end()) return nullptr;
  const Queued job = queued->second;
  queued_.erase(queued);
  // Settled before the mutex is taken: a running job needs it to store its rows, and waiting while
  // holding it would deadlock.
  pool_.Settle(job.ticket);
  std::lock_guard lock(mutex_);
  const auto made = made_.find(job.id);
  if (made == made_.end()) return nullptr;
  std::shared_ptr<const Rows> rows = made->second.fontSet == fontSet ? std::move(made->second.rows) : nullptr;
  made_.erase(made);
  return rows;
}

void RowsAhead::FreeLater(std::shared_ptr<const void> rows) {
  if (workers_ > 0) pool_.Add([rows = std::move(rows)]() mutable { rows.reset(); });
}

}  // namespace blockview::detail
