// The self-test is one script on the main thread that waits between its
// steps while the window goes on rendering: a C++ coroutine whose pauses are
// single-shot timers. Task<T> starts when awaited (or started) and hands its
// value to whoever awaits it.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace orvane {

template <typename T>
class Task {
public:
    struct promise_type {
        std::optional<T> value;
        std::coroutine_handle<> continuation;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct Final {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                const std::coroutine_handle<> next = h.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        Final final_suspend() noexcept { return {}; }
        void return_value(T v) { value = std::move(v); }
        void unhandled_exception() { std::terminate(); }
    };

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    Task& operator=(Task&&) = delete;
    ~Task() {
        if (handle_) handle_.destroy();
    }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
        handle_.promise().continuation = awaiting;
        return handle_;
    }
    T await_resume() { return std::move(*handle_.promise().value); }

    // Runs it without anyone awaiting it; the frame then lives until the
    // process ends (the self-test ends it).
    void startDetached() {
        std::exchange(handle_, {}).resume();
    }

private:
    explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    std::coroutine_handle<promise_type> handle_;
};

// co_await Pause(context, seconds): resumes on the main thread after that
// long, while the event loop runs; never if `context` goes first.
struct Pause {
    QObject* context;
    double seconds;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        const auto delay = std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0 + 0.5));
        QTimer::singleShot(delay, context, [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};

}  // namespace orvane
