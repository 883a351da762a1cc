#pragma once

#include <string>
#include <utility>
#include <variant>

namespace quillmar {

// Why a call failed: the system's text, and its error number where the caller needs it (0
// when there is none).
struct Failure {
    std::string text;
    long code = 0;
};

// A value or the failure that stopped it, for calls whose failure is an expected outcome the
// caller handles (C++20 has no std::expected yet).
template <class T>
class [[nodiscard]] Expected {
  public:
    Expected(T value) : _state(std::in_place_index<0>, std::move(value)) {}
    Expected(Failure failure) : _state(std::in_place_index<1>, std::move(failure)) {}

    bool has_value() const { return _state.index() == 0; }
    explicit operator bool() const { return has_value(); }
    const T& value() const { return std::get<0>(_state); }
    const T& operator*() const { return value(); }
    const Failure& failure() const { return std::get<1>(_state); }
    const std::string& error() const { return failure().text; }

  private:
    std::variant<T, Failure> _state;
};

// Done, or the failure.
template <>
class [[nodiscard]] Expected<void> {
  public:
    Expected() = default;
    Expected(Failure failure) : _failure(std::move(failure)), _failed(true) {}

    bool has_value() const { return !_failed; }
    explicit operator bool() const { return has_value(); }
    const Failure& failure() const { return _failure; }
    const std::string& error() const { return _failure.text; }

  private:
    Failure _failure;
    bool _failed = false;
};

using Done = Expected<void>;

}  // namespace quillmar
