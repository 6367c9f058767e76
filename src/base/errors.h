// The failures that every layer may raise and the run reports once: of the environment (a file,
// memory) and of the floating-point arithmetic.
#pragma once

#include <stdexcept>

namespace zirkona {

// A failure of the environment (a file, memory, a floating-point error). The message is the
// system's own text, UTF-8, without the full stop that the error box appends.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kInvalidOperationMessage = "Ungültige Gleitkommaoperation";
inline constexpr const char* kDivisionByZeroMessage = "Gleitkommadivision durch Null";
inline constexpr const char* kOverflowMessage = "Gleitkommaüberlauf";
inline constexpr const char* kOutOfMemoryMessage = "Zu wenig Arbeitsspeicher";

class FloatError : public PlatformError {
 public:
  enum class Kind { InvalidOperation, DivisionByZero, Overflow };
  explicit FloatError(Kind kind) : PlatformError(message_of(kind)), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  static const char* message_of(Kind kind) {
    switch (kind) {
      case Kind::InvalidOperation: return kInvalidOperationMessage;
      case Kind::DivisionByZero: return kDivisionByZeroMessage;
      case Kind::Overflow: return kOverflowMessage;
    }
    return kInvalidOperationMessage;
  }
  Kind kind_;
};

}  // namespace zirkona
