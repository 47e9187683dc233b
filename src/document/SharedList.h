#pragma once
// A list of records shared between copies until a copy writes. Copying the list copies one
// pointer; the first write through a copy gives it its own table of record pointers, and each
// record it writes its own record. So the player keeps the song as it was when Play was pressed
// at the cost of a pointer, and the window edits the document meanwhile, copying only the records
// it changes.
//
// Reading never copies: the player's thread reads its copy freely while the window thread writes
// its own. Copies are made, written and dropped on one thread at a time; another thread only
// reads a copy nobody writes. A reference from a non-const access belongs to the list it came
// from only until that list is copied.

#include <atomic>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

template <class T> class SharedList {
    using Slots = std::vector<std::shared_ptr<T>>;

    template <bool Const> class Iter {
        using Owner = std::conditional_t<Const, const SharedList, SharedList>;

    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const T&, T&>;
        using pointer = std::conditional_t<Const, const T*, T*>;

        Iter() = default;
        Iter(Owner* owner, std::size_t at) : m_owner(owner), m_at(at) {}
        operator Iter<true>() const { return {m_owner, m_at}; }

        // Writable, an element is made the list's own as it is reached.
        reference operator*() const { return (*m_owner)[m_at]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }
        Iter& operator++() { return ++m_at, *this; }
        Iter operator++(int) { return {m_owner, m_at++}; }
        Iter& operator--() { return --m_at, *this; }
        Iter operator--(int) { return {m_owner, m_at--}; }
        Iter& operator+=(difference_type n) { return m_at = std::size_t(difference_type(m_at) + n), *this; }
        Iter& operator-=(difference_type n) { return *this += -n; }
        friend Iter operator+(Iter i, difference_type n) { return i += n; }
        friend Iter operator+(difference_type n, Iter i) { return i += n; }
        friend Iter operator-(Iter i, difference_type n) { return i -= n; }
        friend difference_type operator-(const Iter& a, const Iter& b) {
            return difference_type(a.m_at) - difference_type(b.m_at);
        }
        friend bool operator==(const Iter& a, const Iter& b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const Iter& a, const Iter& b) { return a.m_at <=> b.m_at; }
        std::size_t index() const { return m_at; }

    private:
        Owner* m_owner = nullptr;
        std::size_t m_at = 0;
    };

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    SharedList() = default;
    SharedList(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
    SharedList(const std::vector<T>& items) { assign(items.begin(), items.end()); }
    SharedList(std::vector<T>&& items) {
        reserve(items.size());
        for (T& item : items)
            push_back(std::move(item));
    }
    SharedList(size_type n, const T& value) { assign(n, value); }

    size_type size() const noexcept { return m_slots ? m_slots->size() : 0; }
    bool empty() const noexcept { return size() == 0; }

    const T& operator[](size_type i) const { return *(*m_slots)[i]; }
    T& operator[](size_type i) {
        std::shared_ptr<T>& slot = own()[i];
        if (!sole(slot))
            slot = std::make_shared<T>(std::as_const(*slot));
        return *slot;
    }
    const T& at(size_type i) const { return (*this)[checked(i)]; }
    T& at(size_type i) { return (*this)[checked(i)]; }
    const T& front() const { return (*this)[0]; }
    T& front() { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }
    T& back() { return (*this)[size() - 1]; }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size()}; }

    void reserve(size_type n) { own().reserve(n); }
    void clear() {
        if (m_slots && sole(m_slots))
            m_slots->clear();
        else
            m_slots.reset();
    }
    void resize(size_type n) { resizeWith(n, [] { return std::make_shared<T>(); }); }
    void resize(size_type n, const T& value) {
        resizeWith(n, [&] { return std::make_shared<T>(value); });
    }
    // The value or the range may lie in this list: the new table is made before the old goes.
    void assign(size_type n, const T& value) {
        auto fresh = std::make_shared<Slots>();
        fresh->reserve(n);
        for (size_type i = 0; i < n; ++i)
            fresh->push_back(std::make_shared<T>(value));
        m_slots = std::move(fresh);
    }
    template <class It> void assign(It first, It last) {
        auto fresh = std::make_shared<Slots>();
        for (; first != last; ++first)
            fresh->push_back(std::make_shared<T>(*first));
        m_slots = std::move(fresh);
    }
    void push_back(const T& value) { own().push_back(std::make_shared<T>(value)); }
    void push_back(T&& value) { own().push_back(std::make_shared<T>(std::move(value))); }
    template <class... A> T& emplace_back(A&&... args) {
        return *own().emplace_back(std::make_shared<T>(std::forward<A>(args)...));
    }
    void pop_back() { own().pop_back(); }
    iterator insert(const_iterator at, const T& value) { return place(at, std::make_shared<T>(value)); }
    iterator insert(const_iterator at, T&& value) { return place(at, std::make_shared<T>(std::move(value))); }
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        Slots& table = own();
        table.erase(table.begin() + difference_type(first.index()), table.begin() + difference_type(last.index()));
        return {this, first.index()};
    }

    // True while both lists hold the same records, not merely equal ones.
    bool sharesWith(const SharedList& o) const noexcept {
        if (size() != o.size())
            return false;
        for (size_type i = 0; i < size(); ++i)
            if ((*m_slots)[i] != (*o.m_slots)[i])
                return false;
        return true;
    }

private:
    // The only holder may write. Every holder but this one let go on another thread, if at all,
    // before its count fell: the fence orders what it read before what this thread writes.
    template <class P> static bool sole(const std::shared_ptr<P>& p) noexcept {
        if (p.use_count() != 1)
            return false;
        std::atomic_thread_fence(std::memory_order_acquire);
        return true;
    }
    Slots& own() {
        if (!m_slots)
            m_slots = std::make_shared<Slots>();
        else if (!sole(m_slots))
            m_slots = std::make_shared<Slots>(*m_slots);
        return *m_slots;
    }
    size_type checked(size_type i) const {
        if (i >= size())
            throw std::out_of_range("SharedList::at");
        return i;
    }
    template <class Make> void resizeWith(size_type n, Make make) {
        Slots& table = own();
        if (n < table.size()) {
            table.resize(n);
            return;
        }
        table.reserve(n);
        while (table.size() < n)
            table.push_back(make());
    }
    iterator place(const_iterator at, std::shared_ptr<T> item) {
        Slots& table = own();
        table.insert(table.begin() + difference_type(at.index()), std::move(item));
        return {this, at.index()};
    }

    std::shared_ptr<Slots> m_slots;  // null while empty and never written
};
