// An immutable text shared between copies: copying a book into an undo step
// or a worker snapshot shares every version's text instead of duplicating it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace model {

class SharedText {
 public:
  SharedText() = default;
  explicit SharedText(std::u16string text)
      : text_(text.empty() ? nullptr : std::make_shared<const std::u16string>(std::move(text))) {}

  const std::u16string& str() const { return text_ ? *text_ : Empty(); }
  operator const std::u16string&() const { return str(); }
  operator std::u16string_view() const { return str(); }

  size_t size() const { return str().size(); }
  bool empty() const { return str().empty(); }
  char16_t operator[](size_t index) const { return str()[index]; }

  // True when both hold the same string object (a cheap "unchanged" test).
  bool SharesWith(const SharedText& other) const { return text_ == other.text_; }

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.SharesWith(b) || a.str() == b.str(); }
  friend bool operator==(const SharedText& a, std::u16string_view b) { return a.str() == b; }

 private:
  static const std::u16string& Empty() {
    static const std::u16string empty;
    return empty;
  }

  std::shared_ptr<const std::u16string> text_;
};

}  // namespace model
