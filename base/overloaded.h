#pragma once
// One visitor from several lambdas, for std::visit over a variant.

namespace ostrel {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// C++20 deduces this for aggregates, but clang before 17 does not: spell it out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace ostrel
