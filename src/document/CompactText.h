#pragma once
// A read-mostly text in four bytes: the codes of notes and chords and a chord's text. A song holds
// millions of them, nearly all empty or one of a few dozen codes, so even one pointer each made a
// large song many times its file size in memory. Each distinct text is held once in a program-wide
// table, counted by the handles naming it and dropped with the last; an empty text holds nothing.
// Reading a text takes no lock, so the playback thread reads its copy of the song freely.
//
// It reads as a `const QString&`; the QString members the program uses on codes are here too,
// and `str()` gives the rest.

#include <QString>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class CompactText {
public:
    CompactText() noexcept = default;
    CompactText(const QString& text) : CompactText(handle(intern(QString(text)))) {}
    CompactText(QString&& text) : CompactText(handle(intern(std::move(text)))) {}
    CompactText(QLatin1StringView text) : CompactText(handle(intern(QString(text)))) {}
    CompactText(QStringView text) : CompactText(handle(intern(text.toString()))) {}
    CompactText(const char* utf8) : CompactText(handle(intern(QString::fromUtf8(utf8)))) {}
    CompactText(const char16_t* text) : CompactText(handle(intern(QString::fromUtf16(text)))) {}
    CompactText(const CompactText& o) noexcept : m_low(o.m_low), m_high(o.m_high) {
        if (index())
            retain(index());
    }
    CompactText(CompactText&& o) noexcept : m_low(o.m_low), m_high(o.m_high) { o.m_low = o.m_high = 0; }
    ~CompactText() {
        if (index())
            release(index());
    }

    CompactText& operator=(const CompactText& o) noexcept {
        CompactText(o).swap(*this);
        return *this;
    }
    CompactText& operator=(CompactText&& o) noexcept {
        CompactText(std::move(o)).swap(*this);
        return *this;
    }
    void swap(CompactText& o) noexcept {
        std::swap(m_low, o.m_low);
        std::swap(m_high, o.m_high);
    }

    const QString& str() const noexcept { return index() ? text(index()) : empty(); }
    operator const QString&() const noexcept { return str(); }

    bool isEmpty() const noexcept { return index() == 0; }
    qsizetype size() const noexcept { return str().size(); }
    void clear() noexcept { CompactText().swap(*this); }
    QChar at(qsizetype i) const { return str().at(i); }
    QChar operator[](qsizetype i) const { return str()[i]; }

    bool contains(QChar c, Qt::CaseSensitivity cs = Qt::CaseSensitive) const { return str().contains(c, cs); }
    bool contains(QStringView s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const {
        return str().contains(s, cs);
    }
    bool contains(QLatin1StringView s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const {
        return str().contains(s, cs);
    }
    bool startsWith(QChar c, Qt::CaseSensitivity cs = Qt::CaseSensitive) const {
        return str().startsWith(c, cs);
    }
    bool startsWith(QStringView s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const {
        return str().startsWith(s, cs);
    }
    bool startsWith(QLatin1StringView s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const {
        return str().startsWith(s, cs);
    }
    int compare(QStringView s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const {
        return str().compare(s, cs);
    }
    int compare(QLatin1StringView s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const {
        return str().compare(s, cs);
    }
    int toInt(bool* ok = nullptr, int base = 10) const { return str().toInt(ok, base); }
    QString toUpper() const { return str().toUpper(); }
    QString trimmed() const { return str().trimmed(); }
    std::string toStdString() const { return str().toStdString(); }

    // Equal texts share one entry, so equal handles are equal texts.
    friend bool operator==(const CompactText& a, const CompactText& b) noexcept {
        return a.index() == b.index();
    }
    friend bool operator==(const CompactText& a, const QString& b) noexcept { return a.str() == b; }
    friend bool operator==(const CompactText& a, QStringView b) noexcept { return a.str() == b; }
    friend bool operator==(const CompactText& a, QLatin1StringView b) noexcept { return a.str() == b; }
    friend bool operator==(const CompactText& a, const char16_t* b) noexcept {
        return a.str() == QStringView(b);
    }
    friend bool operator==(const CompactText& a, const char* utf8) {
        return a.str() == QString::fromUtf8(utf8);
    }

    // Names the text while any handle holds it: equal texts, equal ids; 0 for the empty text.
    uint32_t id() const noexcept { return index(); }
    // Every text the table holds now, with its id.
    static std::vector<std::pair<uint32_t, QString>> heldTexts();
    // Distinct texts the table holds now, for tests.
    static size_t textsHeld();

private:
    struct Handle {
        uint32_t value;
    };
    explicit CompactText(Handle h) noexcept : m_low(uint16_t(h.value)), m_high(uint16_t(h.value >> 16)) {}
    static Handle handle(uint32_t value) noexcept { return Handle{value}; }
    uint32_t index() const noexcept { return uint32_t(m_low) | uint32_t(m_high) << 16; }

    // 0 for an empty text; otherwise the entry of that text, counted once more.
    static uint32_t intern(QString&& text);
    static const QString& text(uint32_t index) noexcept;
    static void retain(uint32_t index) noexcept;
    static void release(uint32_t index) noexcept;
    static const QString& empty() noexcept { return s_empty; }
    static inline const QString s_empty{};

    // Two halves, so a note of two texts and a volume packs into ten bytes.
    uint16_t m_low = 0;
    uint16_t m_high = 0;
};

// Test failures show the text.
inline void PrintTo(const CompactText& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
