// A visitor made of lambdas: std::visit(Overloaded{[](A){}, [](B){}}, v).
#pragma once

namespace orvane {

template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace orvane
