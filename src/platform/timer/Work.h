#pragma once
// A piece of work small enough to be copied whole: its captures are plain values (pointers,
// numbers, flags), so handing it from one thread to another never allocates or frees memory on
// either side, as a std::function with captures may.

#include <cstddef>
#include <new>
#include <type_traits>

namespace platform::timer {

class Work {
public:
    static constexpr std::size_t kCapacity = 48;

    Work() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Work>>>
    Work(F f) {  // NOLINT(google-explicit-constructor): lambdas convert as they do to std::function
        static_assert(sizeof(F) <= kCapacity && alignof(F) <= alignof(std::max_align_t),
                      "work must be small: capture pointers and numbers, not strings or containers");
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                      "work must capture plain values only: it is copied between threads as bytes");
        ::new (static_cast<void*>(m_storage)) F(f);
        m_run = [](void* storage) { (*std::launder(static_cast<F*>(storage)))(); };
    }

    explicit operator bool() const { return m_run != nullptr; }
    void operator()() { m_run(m_storage); }

private:
    alignas(std::max_align_t) unsigned char m_storage[kCapacity]{};
    void (*m_run)(void*) = nullptr;
};

static_assert(std::is_trivially_copyable_v<Work>);

}  // namespace platform::timer
