// A call into another subsystem that may not be connected yet: an empty seam does nothing, and
// one that answers gives its type's zero value, so each subsystem runs and is tested on its own.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace pexadu {

template <typename Signature>
struct Seam;

template <typename R, typename... Args>
struct Seam<R(Args...)> {
    std::function<R(Args...)> fn;

    R operator()(Args... args) const
    {
        if (fn) return fn(std::forward<Args>(args)...);
        if constexpr (!std::is_void_v<R>) return R{};
    }
    Seam& operator=(std::function<R(Args...)> f)
    {
        fn = std::move(f);
        return *this;
    }
    explicit operator bool() const { return static_cast<bool>(fn); }
};

}  // namespace pexadu
