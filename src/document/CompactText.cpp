#include "document/CompactText.h"

#include <QHash>

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

namespace {

struct Entry {
    std::atomic<int32_t> refs{0};
    bool held = false;  // in the table; false once the last handle let go
    QString text;
};

// Entries live in blocks that never move, so a reader needs no lock: the block's address is
// published before any handle into it.
// Small blocks: opening a small song touches no more of the table than it needs.
constexpr uint32_t kBlockBits = 10;
constexpr uint32_t kBlockSize = 1u << kBlockBits;
constexpr uint32_t kBlocks = 1u << 18;
std::atomic<Entry*> g_blocks[kBlocks];  // zero pages until used

Entry& entryAt(uint32_t index) noexcept {
    return g_blocks[index >> kBlockBits].load(std::memory_order_acquire)[index & (kBlockSize - 1)];
}

struct Table {
    std::mutex lock;
    QHash<QString, uint32_t> byText;
    std::vector<uint32_t> free;
    uint32_t next = 1;  // 0 is the empty text
};

// Never destroyed: songs held by static objects let go of their texts after main returns.
Table& table() {
    static Table* const t = new Table;
    return *t;
}

}  // namespace

uint32_t CompactText::intern(QString&& text) {
    if (text.isEmpty())
        return 0;
    Table& t = table();
    std::lock_guard guard(t.lock);
    if (const auto it = t.byText.constFind(text); it != t.byText.cend()) {
        entryAt(*it).refs.fetch_add(1, std::memory_order_relaxed);
        return *it;
    }
    uint32_t index = 0;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        if (t.next >= kBlockSize * kBlocks)
            throw std::bad_alloc();
        index = t.next++;
        std::atomic<Entry*>& block = g_blocks[index >> kBlockBits];
        if (!block.load(std::memory_order_relaxed))
            block.store(new Entry[kBlockSize], std::memory_order_release);
    }
    Entry& e = entryAt(index);
    e.text = std::move(text);
    e.held = true;
    e.refs.store(1, std::memory_order_relaxed);
    t.byText.insert(e.text, index);
    return index;
}

const QString& CompactText::text(uint32_t index) noexcept { return entryAt(index).text; }

void CompactText::retain(uint32_t index) noexcept {
    entryAt(index).refs.fetch_add(1, std::memory_order_relaxed);
}

void CompactText::release(uint32_t index) noexcept {
    Entry& e = entryAt(index);
    if (e.refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Table& t = table();
    std::lock_guard guard(t.lock);
    // The text may have been found again, or dropped by another last holder, since the count
    // reached zero; its place may even hold a newer text that just lost its last holder, whose
    // reads the acquire orders before the clearing.
    if (!e.held || e.refs.load(std::memory_order_acquire) != 0)
        return;
    t.byText.remove(e.text);
    e.held = false;
    e.text = QString();
    try {
        t.free.push_back(index);
    } catch (...) {
        // The slot stays unused; nothing else is lost.
    }
}

std::vector<std::pair<uint32_t, QString>> CompactText::heldTexts() {
    Table& t = table();
    std::lock_guard guard(t.lock);
    std::vector<std::pair<uint32_t, QString>> held;
    held.reserve(size_t(t.byText.size()));
    for (auto it = t.byText.cbegin(); it != t.byText.cend(); ++it)
        held.emplace_back(it.value(), it.key());
    return held;
}

size_t CompactText::textsHeld() {
    Table& t = table();
    std::lock_guard guard(t.lock);
    return size_t(t.byText.size());
}
