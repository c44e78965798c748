// Storage of syntax trees and the texts of operators.
#include "script/ScriptAst.h"

namespace script {
namespace {

constexpr size_t kLargestBlock = size_t{64} * 1024;

// Most of a tree is expression nodes; they stay this small.
static_assert(sizeof(AstExprNode) <= 48);
static_assert(sizeof(AstStmtNode) <= 80);

}  // namespace

const char16_t* AstOperatorText(AstOperator op) {
  switch (op) {
    case AstOperator::Or: return u"or";
    case AstOperator::And: return u"and";
    case AstOperator::Equal: return u"==";
    case AstOperator::NotEqual: return u"<>";
    case AstOperator::Less: return u"<";
    case AstOperator::Greater: return u">";
    case AstOperator::LessEqual: return u"<=";
    case AstOperator::GreaterEqual: return u">=";
    case AstOperator::Add: return u"+";
    case AstOperator::Subtract: return u"-";
    case AstOperator::Concat: return u"&";
    case AstOperator::Multiply: return u"*";
    case AstOperator::Divide: return u"/";
    case AstOperator::Negate: return u"-";
    case AstOperator::Not: return u"not";
  }
  return u"";
}

// Blocks grow from 1 KB to 64 KB, so that the many small programs of
// drawings stay small; a request larger than a quarter of the next block
// (a long list of statements) gets a block of its own and leaves the
// current block in use.
void* AstArena::Allocate(size_t size, size_t align) {
  if (size > nextBlockSize_ / 4) {
    blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[size]));
    return blocks_.back().get();
  }
  const size_t pad = next_ ? (align - reinterpret_cast<uintptr_t>(next_) % align) % align : 0;
  if (!next_ || pad + size > left_) {
    blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[nextBlockSize_]));
    next_ = blocks_.back().get();
    left_ = nextBlockSize_;
    nextBlockSize_ = std::min(nextBlockSize_ * 2, kLargestBlock);
  } else {
    next_ += pad;
    left_ -= pad;
  }
  void* result = next_;
  next_ += size;
  left_ -= size;
  return result;
}

const AstName* AstArena::AddName(std::u16string text, size_t hash) {
  return &names_.emplace_back(AstName{std::move(text), hash});
}

const std::u16string* AstArena::AddText(std::u16string text) { return &texts_.emplace_back(std::move(text)); }

}  // namespace script
