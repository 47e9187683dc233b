#include "platform/vb/Vb.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace vb {

double roundHalfEven(double v) {
    // nearbyint follows the current rounding mode, which is round-to-nearest-even by default.
    return std::nearbyint(v);
}

int16_t CInt(double v) {
    const double r = roundHalfEven(v);
    // The negated test also throws for NaN, since every comparison with NaN is false. For example,
    // 32767.5 rounds to 32768 and throws, while 32767.4 gives 32767.
    if (!(r >= -32768.0 && r <= 32767.0))
        throw OverflowError();
    return static_cast<int16_t>(r);
}

int32_t CLng(double v) {
    const double r = roundHalfEven(v);
    // Written negated, as in CInt, so that NaN throws too.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw OverflowError();
    return static_cast<int32_t>(r);
}

int16_t CInt(const QString &text) {
    return CInt(toDouble(text));
}
int32_t CLng(const QString &text) {
    return CLng(toDouble(text));
}

int16_t checked16(int64_t v) {
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
        throw OverflowError();
    return static_cast<int16_t>(v);
}

int32_t checked32(int64_t v) {
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw OverflowError();
    return static_cast<int32_t>(v);
}

int16_t add16(int32_t a, int32_t b) {
    // Both operands are widened to 64 bits first, so the sum cannot wrap before the check: 30000 +
    // 30000 gives 60000 and throws.
    return checked16(int64_t(a) + b);
}
int16_t sub16(int32_t a, int32_t b) {
    return checked16(int64_t(a) - b);
}
int16_t mul16(int32_t a, int32_t b) {
    return checked16(int64_t(a) * b);
}
int32_t add32(int64_t a, int64_t b) {
    return checked32(a + b);
}

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// The digits of a number as parseNumber gathers them: on the stack, so reading the numbers of a
// chord (a timer thread does, at each strum) allocates nothing.
class NumberText {
public:
    // The first 64 characters go into m_text. The 65th copies them once into m_long and is
    // appended after them. m_size counts every character, so m_size > 64 means m_long holds the
    // whole text.
    void add(char c) {
        if (m_size < sizeof m_text)
            m_text[m_size] = c;
        else {
            // A number too long for the stack (only a hand-made file has one) goes on the heap.
            if (m_long.isEmpty())
                m_long = QByteArray(m_text, qsizetype(sizeof m_text));
            m_long += c;
        }
        ++m_size;
    }
    bool toDouble(double* v) const {
        if (m_size <= sizeof m_text) {
            // std::from_chars rejects a leading '+', so it is stepped over; a '-' is accepted.
            const char* first = m_text[0] == '+' ? m_text + 1 : m_text;
            const auto [end, error] = std::from_chars(first, m_text + m_size, *v);
            // A result counts only when the whole gathered text was consumed.
            if (error == std::errc() && end == m_text + m_size)
                return true;
            // An invalid text fails here. Only result_out_of_range falls through to Qt's reading
            // below.
            if (error != std::errc::result_out_of_range)
                return false;
        }
        // Too long for the stack, or out of range: Qt's own reading decides, as it always did.
        bool ok = false;
        *v = (m_size <= sizeof m_text ? QByteArray(m_text, qsizetype(m_size)) : m_long).toDouble(&ok);
        return ok;
    }

private:
    char m_text[64];
    size_t m_size = 0;
    QByteArray m_long;
};

// Parses the whole text as a number; false when any of it is not part of one.
bool parseNumber(const QString &text, double *out) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only space and tab are trimmed, at both ends. An empty or all-blank text is not numeric.
    while (i < n && isBlank(text[i]))
        ++i;
    qsizetype end = n;
    while (end > i && isBlank(text[end - 1]))
        --end;
    if (i >= end)
        return false;
    NumberText num;
    if (text[i] == u'+' || text[i] == u'-') {
        num.add(char(text[i].unicode()));
        ++i;
        // Blanks are allowed between the sign and the digits, so "- 5" reads as -5.
        while (i < end && isBlank(text[i]))
            ++i;
    }
    // The whole-number digits are looked at before they are gathered: a text of megabytes (a damaged
    // file's fret) that cannot be a number is told at once, not copied first.
    const qsizetype run = i;
    // Only ASCII digits count, because QChar::isDigit also accepts other scripts' digits, which
    // from_chars would reject.
    while (i < end && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    if (i < end && text[i] != u'.' && text[i] != u'e' && text[i] != u'E' && text[i] != u'd' &&
        text[i] != u'D')
        return false;
    if (i == end) {
        // Leading zeros are skipped before counting. "000123" has 3 significant digits; 310 digits
        // are at least 1e309.
        qsizetype significant = run;
        while (significant < i && text[significant] == u'0')
            ++significant;
        if (i - significant >= 310)
            return false;  // 1e309 and more: beyond any double
    }
    for (qsizetype k = run; k < i; ++k)
        num.add(char(text[k].unicode()));
    // A bare "." fails, while ".5" and "5." both pass.
    bool digits = i > run;
    if (i < end && text[i] == u'.') {
        num.add('.');
        ++i;
        while (i < end && text[i].unicode() < 128 && text[i].isDigit()) {
            num.add(char(text[i].unicode()));
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (i < end && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        qsizetype j = i + 1;
        // A 'd' or 'D' exponent is gathered as 'e' so that from_chars reads it: "1D3" becomes
        // "1e3", which is 1000.
        num.add('e');
        if (j < end && (text[j] == u'+' || text[j] == u'-')) {
            num.add(char(text[j].unicode()));
            ++j;
        }
        bool expDigits = false;
        while (j < end && text[j].unicode() < 128 && text[j].isDigit()) {
            num.add(char(text[j].unicode()));
            ++j;
            expDigits = true;
        }
        // An exponent marker needs digits, so "1e" and "1e+" are not numeric.
        if (!expDigits)
            return false;
        i = j;
    }
    if (i != end)
        return false;
    double v = 0;
    // An infinite result is refused even when the conversion reported success.
    if (!num.toDouble(&v) || !std::isfinite(v))
        return false;
    if (out)
        *out = v;
    return true;
}

} // namespace

bool IsNumeric(const QString &text) {
    return parseNumber(text, nullptr);
}

double toDouble(const QString &text) {
    double v = 0;
    if (!parseNumber(text, &v))
        throw TypeMismatchError();
    return v;
}

bool IsNumericAndAbove(const QString &text, double minimum) {
    double v = 0;
    return parseNumber(text, &v) && v > minimum;
}

// The new text comes before the old one in the argument order. The search resumes after each
// inserted text, so Replace("aaa", "b", "aa") gives "ba".
QString Replace(const QString &oldString, const QString &newLetter, const QString &oldLetter) {
    if (oldLetter.isEmpty())
        return oldString;
    QString out;
    qsizetype p = 0;
    for (;;) {
        const qsizetype found = oldString.indexOf(oldLetter, p, Qt::CaseInsensitive);
        if (found < 0)
            break;
        out += QStringView(oldString).mid(p, found - p);
        out += newLetter;
        p = found + oldLetter.size();
    }
    out += QStringView(oldString).mid(p);
    return out;
}

namespace {
// 0x80..0x9F of Windows-1252; the five undefined bytes map to themselves.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

QString fromCp1252(std::string_view bytes) {
    // Each byte yields exactly one UTF-16 unit, and every slot is written below, so the string
    // needs no zero-fill.
    QString s(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar *d = s.data();
    for (unsigned char c : bytes)
        *d++ = QChar(c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : char16_t(c));
    return s;
}

namespace {
char cp1252Byte(char16_t u) {
    // This is a linear search of the 32 entries. The undefined bytes map to themselves in kHigh,
    // so they round-trip.
    for (int k = 0; k < 32; ++k)
        if (kHigh[k] == u)
            return char(0x80 + k);
    return '?';
}

void appendCp1252(QByteArray &out, const QString &text) {
    const qsizetype n = text.size();
    const QChar *d = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = d[i].unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        // A character beyond the 16-bit range is one '?', not two.
        if (QChar::isHighSurrogate(u) && i + 1 < n && d[i + 1].isLowSurrogate())
            ++i;
        out += cp1252Byte(u);
    }
}
} // namespace

QByteArray toCp1252(const QString &text) {
    QByteArray out;
    // The output has one byte per UTF-16 unit at most, and fewer when surrogate pairs collapse.
    out.reserve(text.size());
    appendCp1252(out, text);
    return out;
}

QStringList charactersOutsideCp1252(const QString &text) {
    QStringList out;
    const qsizetype n = text.size();
    const QChar *d = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = d[i].unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            continue;
        QString c(d[i]);
        // A pair is reported as one two-unit string. A lone surrogate fails cp1252Byte and is
        // reported by itself.
        if (QChar::isHighSurrogate(u) && i + 1 < n && d[i + 1].isLowSurrogate())
            c += d[++i];
        else if (cp1252Byte(u) != '?')
            continue;
        // out.contains makes this quadratic in the number of distinct characters found.
        if (!out.contains(c))
            out += c;
    }
    return out;
}

// The scan stops only at CR, so a lone LF stays inside the line. "a\r\nb" yields "a" and then "b".
// "a\r\n" yields only "a", because m_pos then reaches the end.
bool LineReader::next(std::string_view &line) {
    if (m_pos >= m_data.size())
        return false;
    const size_t start = m_pos;
    size_t i = start;
    const size_t n = m_data.size();
    while (i < n && m_data[i] != '\r')
        ++i;
    // The line is a view into the reader's bytes and is valid only while those bytes live.
    line = m_data.substr(start, i - start);
    if (i < n) {
        ++i; // the CR
        if (i < n && m_data[i] == '\n')
            ++i;
    }
    m_pos = i;
    ++m_line;
    return true;
}

void LineWriter::line(const QString &text) {
    // Characters outside Windows-1252 are written as '?'.
    appendCp1252(m_out, text);
    m_out += "\r\n";
}

void LineWriter::line(std::string_view ascii) {
    // The bytes are copied unconverted.
    m_out.append(ascii.data(), qsizetype(ascii.size()));
    m_out += "\r\n";
}

void guardedSteps(std::initializer_list<std::function<void()>> steps) {
    // Each step runs whatever the earlier ones did; the result of guarded is dropped.
    for (const auto &s : steps)
        guarded(s);
}

bool guarded(const std::function<void()> &step) {
    try {
        step();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace vb
