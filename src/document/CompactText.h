#pragma once
// A read-mostly text in one pointer: the codes of notes and chords and a chord's text. A song
// holds millions of them, nearly all empty or one of a few dozen codes, so a QString (three
// pointers) each would make a large song several times its file size in memory. Copies share one
// reference-counted QString; an empty text holds nothing at all.
//
// It reads as a `const QString&`; the QString members the program uses on codes are here too,
// and `str()` gives the rest.

#include <QString>

#include <atomic>
#include <ostream>
#include <string>

class CompactText {
public:
    CompactText() noexcept = default;
    CompactText(const QString& text) : m_node(make(QString(text))) {}
    CompactText(QString&& text) : m_node(make(std::move(text))) {}
    CompactText(QLatin1StringView text) : m_node(make(QString(text))) {}
    CompactText(QStringView text) : m_node(make(text.toString())) {}
    CompactText(const char* utf8) : m_node(make(QString::fromUtf8(utf8))) {}
    CompactText(const char16_t* text) : m_node(make(QString::fromUtf16(text))) {}
    CompactText(const CompactText& o) noexcept : m_node(o.m_node) { retain(); }
    CompactText(CompactText&& o) noexcept : m_node(o.m_node) { o.m_node = nullptr; }
    ~CompactText() { release(); }

    CompactText& operator=(const CompactText& o) noexcept {
        CompactText(o).swap(*this);
        return *this;
    }
    CompactText& operator=(CompactText&& o) noexcept {
        CompactText(std::move(o)).swap(*this);
        return *this;
    }
    void swap(CompactText& o) noexcept { std::swap(m_node, o.m_node); }

    const QString& str() const noexcept { return m_node ? m_node->text : empty(); }
    operator const QString&() const noexcept { return str(); }

    bool isEmpty() const noexcept { return m_node == nullptr; }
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

    friend bool operator==(const CompactText& a, const CompactText& b) noexcept {
        return a.m_node == b.m_node || a.str() == b.str();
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

private:
    struct Node {
        std::atomic<int> refs{1};
        QString text;
    };

    static Node* make(QString&& text) {
        if (text.isEmpty())
            return nullptr;
        Node* n = new Node;
        n->text = std::move(text);
        return n;
    }
    static const QString& empty() noexcept { return s_empty; }
    static inline const QString s_empty{};
    void retain() noexcept {
        if (m_node)
            m_node->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept {
        if (m_node && m_node->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_node;
    }

    Node* m_node = nullptr;
};

// Test failures show the text.
inline void PrintTo(const CompactText& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
