#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace ui {

template <typename Signature>
class CallbackList;

// An ordered list of functions. add() appends; assigning one function replaces the
// whole list; calling runs every function in order and returns the last result, or
// a value-initialised result when the list is empty. Frames fill their event lists
// with an entry that calls their own virtual handler, so listeners are added, never assigned.
template <typename R, typename... Args>
class CallbackList<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    CallbackList() = default;
    CallbackList(Function f) { add(std::move(f)); }  // NOLINT: mirrors assignment

    CallbackList& operator=(Function f) {
        functions.clear();
        add(std::move(f));
        return *this;
    }
    CallbackList& operator+=(Function f) {
        add(std::move(f));
        return *this;
    }

    void add(Function f) {
        if (f) functions.push_back(std::move(f));
    }
    void clear() { functions.clear(); }
    bool isEmpty() const { return functions.empty(); }
    std::size_t size() const { return functions.size(); }

    // A copy is called so that a callback may change the list it belongs to.
    R callback(Args... args) const {
        const std::vector<Function> snapshot = functions;
        if constexpr (std::is_void_v<R>) {
            for (const auto& f : snapshot) f(args...);
        } else {
            R result{};
            for (const auto& f : snapshot) result = f(args...);
            return result;
        }
    }
    R operator()(Args... args) const { return callback(args...); }

private:
    std::vector<Function> functions;
};

}  // namespace ui
