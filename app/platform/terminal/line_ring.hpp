// A ring with a moving zero, for the screen's lines and the scroll-back.
// Scrolling a full screen up by a line moves `zero_` instead of the lines,
// and pushing into a full ring hands back the dropped element's storage for
// reuse, so a scrolled line costs no allocation.
//
//   storage:  [ 3 | 4 | 0 | 1 | 2 ]     zero_ = 2, size_ = 5
//                       ^ front (index 0)
//   index i lives at storage[(zero_ + i) % capacity]
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace orvane::terminal {

template <class T>
class LineRing {
public:
    LineRing() = default;
    explicit LineRing(std::size_t capacity) : storage_(capacity), capacity_(capacity) {}

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] std::size_t capacity() const { return capacity_; }
    [[nodiscard]] bool full() const { return size_ == capacity_; }

    // 0 is the front: the oldest line, or the screen's top row.
    [[nodiscard]] T& operator[](std::size_t i) { return storage_[physical(i)]; }
    [[nodiscard]] const T& operator[](std::size_t i) const { return storage_[physical(i)]; }
    [[nodiscard]] T& back() { return (*this)[size_ - 1]; }

    // A slot at the back for the caller to fill. In a full ring it is the
    // storage of the front element, which leaves the ring.
    T& pushBack() {
        assert(capacity_ > 0);  // a scroll-back of no lines is never pushed to
        if (full()) {
            T& slot = storage_[zero_];
            zero_ = next(zero_);
            return slot;
        }
        ++size_;
        return back();
    }

    // No elements; the storage stays for reuse.
    void clear() {
        zero_ = 0;
        size_ = 0;
    }

    void popBack() {
        if (size_ > 0) --size_;
    }

    // The first n elements move to the back, in order (a full ring only).
    void rotate(std::size_t n) {
        if (capacity_ == 0) return;
        // A subtraction in place of a division: the screen turns once a line.
        if (n >= capacity_) n %= capacity_;
        zero_ += n;
        if (zero_ >= capacity_) zero_ -= capacity_;
    }

    void swapElements(std::size_t a, std::size_t b) {
        using std::swap;
        swap(storage_[physical(a)], storage_[physical(b)]);
    }

    // Makes every slot an element (a screen is always full).
    void fill() { size_ = capacity_; }

    // The element whose storage the n-th pushBack from now (n >= 1) hands
    // out again, or null while that slot is still free.
    [[nodiscard]] const T* reusedBy(std::size_t n) const {
        if (capacity_ == 0 || n > capacity_ || size_ + n <= capacity_) return nullptr;
        return &storage_[physical(size_ + n - 1 - capacity_)];
    }

private:
    [[nodiscard]] std::size_t next(std::size_t p) const { return p + 1 == capacity_ ? 0 : p + 1; }
    // The element count is kept apart from the vector's: the vector's size
    // costs a division for elements of odd size, on every access.
    [[nodiscard]] std::size_t physical(std::size_t i) const {
        std::size_t p = zero_ + i;
        return p >= capacity_ ? p - capacity_ : p;
    }

    std::vector<T> storage_;
    std::size_t capacity_ = 0;
    std::size_t zero_ = 0;
    std::size_t size_ = 0;
};

// The screen's lines: each stays in its slot, and their order is a ring of
// slot numbers. A full screen scrolls by moving the ring's zero; a scroll
// region turns by moving slot numbers, not lines. Always full.
template <class T>
class SlotRing {
public:
    SlotRing() = default;
    explicit SlotRing(std::size_t capacity) : slots_(capacity), order_(capacity) {
        order_.fill();
        for (std::size_t i = 0; i < capacity; ++i) order_[i] = static_cast<std::uint32_t>(i);
    }

    [[nodiscard]] std::size_t size() const { return order_.size(); }

    // 0 is the screen's top row.
    [[nodiscard]] T& operator[](std::size_t i) { return slots_[order_[i]]; }
    [[nodiscard]] const T& operator[](std::size_t i) const { return slots_[order_[i]]; }

    // The first n elements move to the back, in order.
    void rotate(std::size_t n) { order_.rotate(n); }

    // Elements [first, first + count) turn by `shift` (0 < shift < count):
    // the one at first + shift comes first. Each slot number moves once,
    // in cycles.
    void rotateRange(std::size_t first, std::size_t count, std::size_t shift) {
        const std::size_t cycles = std::gcd(count, shift);
        for (std::size_t start = 0; start < cycles; ++start) {
            const std::uint32_t held = order_[first + start];
            std::size_t to = start;
            for (;;) {
                std::size_t from = to + shift;
                if (from >= count) from -= count;
                if (from == start) break;
                order_[first + to] = order_[first + from];
                to = from;
            }
            order_[first + to] = held;
        }
    }

private:
    std::vector<T> slots_;
    LineRing<std::uint32_t> order_;
};

}  // namespace orvane::terminal
