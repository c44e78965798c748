// The queue of compositions made ahead and the rows they left.
#include "blockview/detail/RowsAhead.h"

namespace blockview::detail {

namespace {

// More than a layout step ever plans: queuing never waits for the workers.
constexpr size_t kQueueLimit = size_t(1) << 16;

}  // namespace

RowsAhead::RowsAhead(size_t workers) : workers_(workers), pool_(workers, kQueueLimit) {}

void RowsAhead::Queue(std::u16string key, const void* fontSet, Compose compose) {
  if (workers_ == 0 || tickets_.count(key)) return;
  const auto queued = tickets_.emplace(key, 0).first;
  queued->second = pool_.Add([this, key = std::move(key), fontSet, compose = std::move(compose)]() mutable {
    std::shared_ptr<const Rows> rows = compose();
    std::lock_guard lock(mutex_);
    made_.insert_or_assign(std::move(key), Made{fontSet, std::move(rows)});
  });
  if (queued->second == 0) tickets_.erase(queued);
}

std::shared_ptr<const RowsAhead::Rows> RowsAhead::Take(const std::u16string& key, const void* fontSet) {
  const auto ticket = tickets_.find(key);
  if (ticket == tickets_.end()) return nullptr;
  pool_.Settle(ticket->second);
  tickets_.erase(ticket);
  std::lock_guard lock(mutex_);
  const auto made = made_.find(key);
  if (made == made_.end()) return nullptr;
  std::shared_ptr<const Rows> rows = made->second.fontSet == fontSet ? std::move(made->second.rows) : nullptr;
  made_.erase(made);
  return rows;
}

void RowsAhead::FreeLater(std::shared_ptr<const void> rows) {
  if (workers_ > 0) pool_.Add([rows = std::move(rows)]() mutable { rows.reset(); });
}

}  // namespace blockview::detail
