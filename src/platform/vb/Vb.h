#pragma once
// Value rules the program was written against: banker's rounding, the numeric test of texts,
// checked 16/32-bit arithmetic, the range failure and the "empty" value. Qt Core only.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vb {

// A 16- or 32-bit result outside its range.
struct OverflowError : std::runtime_error {
    OverflowError() : std::runtime_error("Overflow") {}
};
// An index outside its list.
struct RangeError : std::runtime_error {
    RangeError() : std::runtime_error("Subscript out of range") {}
};
// A text that is not a number where one was needed.
struct TypeMismatchError : std::runtime_error {
    TypeMismatchError() : std::runtime_error("Type mismatch") {}
};
// Division by zero.
struct DivisionByZeroError : std::runtime_error {
    DivisionByZeroError() : std::runtime_error("Division by zero") {}
};

// Nearest integer, halves to even (0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -2.5 -> -2).
double roundHalfEven(double v);
int16_t CInt(double v); // rounds half to even; OverflowError outside -32768..32767
int32_t CLng(double v); // rounds half to even; OverflowError outside 32-bit range
// A text converted as VB does: TypeMismatchError when not numeric, then as above.
int16_t CInt(const QString &text);
int32_t CLng(const QString &text);

// Checked 16-bit arithmetic: OverflowError when the result leaves the range.
int16_t add16(int32_t a, int32_t b);
int16_t sub16(int32_t a, int32_t b);
int16_t mul16(int32_t a, int32_t b);
int32_t add32(int64_t a, int64_t b);
int16_t checked16(int64_t v);
int32_t checked32(int64_t v);

// The numeric test of texts: optional blanks, sign, digits, decimal point, exponent.
// "", "X", "D1" are not numeric; " 12 ", "-1", "2.5", "1e3" are.
bool IsNumeric(const QString &text);
// The value of a numeric text; TypeMismatchError when it is not numeric.
double toDouble(const QString &text);
// IsNumeric(text) and its value greater than minimum.
bool IsNumericAndAbove(const QString &text, double minimum);

// oldString with every occurrence of oldLetter replaced by newLetter, found without regard to
// case, left to right and never overlapping; replaced text is not searched again.
// An empty oldLetter leaves oldString as it is.
QString Replace(const QString &oldString, const QString &newLetter, const QString &oldLetter);

// The empty value: counts as 0 in arithmetic and prints as "".
template <class T> constexpr T emptyAsZero(const std::optional<T> &v) {
    return v.value_or(T{});
}
template <class T> QString emptyAsText(const std::optional<T> &v) {
    return v ? QString::number(*v) : QString();
}

// Colours as the program stores them: &HBBGGRR.
constexpr uint32_t rgb(int r, int g, int b) {
    return (uint32_t(b & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(r & 0xFF);
}
constexpr int red(uint32_t c) {
    return int(c & 0xFF);
}
constexpr int green(uint32_t c) {
    return int((c >> 8) & 0xFF);
}
constexpr int blue(uint32_t c) {
    return int((c >> 16) & 0xFF);
}

// 15 twips make a pixel.
constexpr int twipsToPixels(int twips) {
    return twips / 15;
}
constexpr int pixelsToTwips(int px) {
    return px * 15;
}

// Windows-1252, byte for byte; unmapped bytes 0x81 0x8D 0x8F 0x90 0x9D keep their code point.
QString fromCp1252(std::string_view bytes);
QByteArray toCp1252(const QString &text); // characters outside the code page become '?'
// Each character toCp1252 would lose, once, in order of first appearance.
QStringList charactersOutsideCp1252(const QString &text);

// Lines of a native text file: CR LF or a lone CR ends a line, a lone LF does not.
// A last line without an ending still counts.
class LineReader {
public:
    explicit LineReader(std::string_view bytes) : m_data(bytes) {}
    // Next line without its ending; false at the end of the data.
    bool next(std::string_view &line);
    int lineNumber() const { return m_line; } // 1-based number of the line last returned
    bool atEnd() const { return m_pos >= m_data.size(); }

private:
    std::string_view m_data;
    size_t m_pos = 0;
    int m_line = 0;
};

// Lines written with CR LF, in Windows-1252.
class LineWriter {
public:
    void line(const QString &text);
    void line(std::string_view ascii);
    const QByteArray &bytes() const { return m_out; }
    QByteArray take() { return std::move(m_out); }
    void reserve(qsizetype n) { m_out.reserve(n); }

private:
    QByteArray m_out;
};

// Runs each step; a step that throws is skipped and the next one runs.
void guardedSteps(std::initializer_list<std::function<void()>> steps);
// Runs one step; returns false when it threw.
bool guarded(const std::function<void()> &step);

} // namespace vb
