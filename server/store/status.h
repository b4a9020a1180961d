// Errors as values: a Status is ok or carries a short kind and a message.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vantorel {

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status error(std::string kind, std::string message) {
    Status s;
    s.kind_ = std::move(kind);
    s.message_ = std::move(message);
    return s;
  }
  // The one shared "document does not exist" error of the store.
  static Status missing() { return error("missing", "missing"); }

  bool ok() const { return kind_.empty(); }
  explicit operator bool() const { return ok(); }
  bool isMissing() const { return kind_ == "missing"; }
  const std::string& kind() const { return kind_; }
  const std::string& message() const { return message_; }

 private:
  std::string kind_;
  std::string message_;
};

// A value or the Status that explains why there is none.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Status status) : status_(std::move(status)) {}
  bool ok() const { return status_.ok(); }
  explicit operator bool() const { return ok(); }
  const Status& status() const { return status_; }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace vantorel
