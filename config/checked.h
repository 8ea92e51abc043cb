// A value or the text of what went wrong, for the checks that run while the
// context is built (this layer sits below src/framework and has its own).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace lyrvan::config {

struct Failure {
    std::string message;
};

template <class T>
class [[nodiscard]] Checked {
public:
    Checked(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Checked(Failure failure) : v_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const std::string& error() const { return std::get<1>(v_).message; }

private:
    std::variant<T, Failure> v_;
};

}  // namespace lyrvan::config
