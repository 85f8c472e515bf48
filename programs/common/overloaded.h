// A visitor made of lambdas, one per alternative of a std::variant.
#pragma once

namespace propsim_tools {

template <class... F>
struct overloaded : F... {
    using F::operator()...;
};
template <class... F>
overloaded(F...) -> overloaded<F...>;

}  // namespace propsim_tools
