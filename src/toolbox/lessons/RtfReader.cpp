/*
 * Turns RTF bytes into a QTextDocument in one forward pass, writing through a single cursor.
 * Reader keeps one State per open group: '{' copies the current one and '}' restores the outer
 * one. Control words change the top State. Plain characters gather in a pending run, which is
 * inserted with one character format whenever that format changes or a group ends. The font and
 * colour tables are read into members as they appear, so later \f and \cf words can look them up.
 */
#include "toolbox/lessons/RtfReader.h"

#include "platform/fonts/Fonts.h"
#include "platform/vb/Vb.h"

#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <map>
#include <vector>

namespace toolbox::lessons {

namespace {

struct State {
    bool bold = false, italic = false, underline = false;
    int halfPoints = 24;
    int font = -1;      // number in the font table, -1 = the default font
    int colour = 0;     // index into the colour table, 0 = automatic
    bool skip = false;  // inside a destination that is not text
    bool colourTable = false;
    bool fontTable = false;
    int ucSkip = 1;
    // Paragraph spacing before and after, in twips; kept until \pard.
    int spaceBefore = 0, spaceAfter = 0;
};

// One entry of the font table: its face and what the table says of its kind and pitch.
struct FontEntry {
    QString name;
    bool fixedPitch = false;
    bool serif = false;
    QString family;  // the installed stand-in, found once the entry is complete
};

// Deep enough for any real lesson; deeper nesting is read flat rather than grown without bound.
constexpr size_t kMaxDepth = 256;

class Reader {
public:
    Reader(const QByteArray& in, QTextDocument& doc) : m_in(in), m_cursor(&doc) {}

    // Group braces push or pop State, a backslash goes to control(), and bare CR and LF are
    // ignored. Any other byte is decoded as Windows-1252 text. The bottom State is never popped,
    // so a stray '}' leaves formatting as it is.
    void run() {
        m_stack.push_back(State{});
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos];
            if (c == '{') {
                ++m_pos;
                // Past kMaxDepth no State is pushed. m_flatDepth counts those groups so that their
                // '}' is matched without popping, and changes made inside them stay until the
                // deepest kept group closes.
                if (m_stack.size() < kMaxDepth)
                    m_stack.push_back(m_stack.back());
                else
                    ++m_flatDepth;
                m_groupStart = true;
            } else if (c == '}') {
                ++m_pos;
                flush();  // the group's text takes the group's paragraph spacing
                if (m_flatDepth > 0)
                    --m_flatDepth;
                else if (m_stack.size() > 1)
                    m_stack.pop_back();
                m_groupStart = false;
            } else if (c == '\\') {
                ++m_pos;
                control();
                m_groupStart = false;
            } else if (c == '\r' || c == '\n') {
                ++m_pos;
            } else {
                ++m_pos;
                text(QChar(vb::fromCp1252(std::string_view(&c, 1)).at(0)));
                m_groupStart = false;
            }
        }
        flush();
    }

private:
    State& st() { return m_stack.back(); }

    // A non-letter after the backslash is a control symbol, handled at once. Otherwise up to 32
    // letters form a word, optionally followed by a signed decimal parameter, and one space ends
    // it without becoming text.
    void control() {
        if (m_pos >= m_in.size())
            return;
        const char c = m_in[m_pos];
        if (!isAlpha(c)) {
            ++m_pos;
            switch (c) {
            case '\\': case '{': case '}': text(QChar::fromLatin1(c)); break;
            case '~': text(QChar(0xA0)); break;
            case '_': text(QChar(0x2011)); break;
            case '*': st().skip = true; break;  // an optional destination we do not know
            case '\'': {
                // \'hh is one Windows-1252 byte. On bad or missing hex nothing is inserted.
                const int v = hex2();
                if (v >= 0) {
                    const char b = char(v);
                    text(vb::fromCp1252(std::string_view(&b, 1)).at(0));
                }
                break;
            }
            case '\r': case '\n': paragraph(); break;
            default: break;
            }
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_in.size() && isAlpha(m_in[m_pos]) && m_pos - start < 32)
            ++m_pos;
        const QByteArray word = m_in.mid(start, m_pos - start);
        bool hasParam = false;
        long param = 0;
        bool negative = false;
        if (m_pos < m_in.size() && m_in[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        int digits = 0;
        while (m_pos < m_in.size() && m_in[m_pos] >= '0' && m_in[m_pos] <= '9') {
            // Only the first nine digits count, so the value fits an int: \fs12345678901 gives
            // 123456789.
            if (digits++ < 9)
                param = param * 10 + (m_in[m_pos] - '0');
            hasParam = true;
            ++m_pos;
        }
        if (negative)
            param = -param;
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos;
        word_(word, hasParam, int(param));
    }

    // Table state is checked first: in the font table every word goes to fontTableWord, and in the
    // colour table only red, green and blue matter. A skipped destination marks its group, so its
    // text and paragraphs are dropped until its '}'.
    void word_(const QByteArray& w, bool hasParam, int p) {
        static const char* const skipped[] = {"stylesheet", "info", "pict", "object", "header",
                                              "footer", "headerl", "headerr", "footerl", "footerr", "fldinst",
                                              "themedata", "listtable", "listoverridetable", "rsidtbl",
                                              "generator", "xmlnstbl", "datastore", "latentstyles", "bkmkstart",
                                              "bkmkend", "footnote", "field"};
        if (w == "fonttbl") {
            st().fontTable = true;
            return;
        }
        if (st().fontTable) {
            fontTableWord(w, hasParam, p);
            return;
        }
        // Entry 0 is the invalid automatic colour, and each ';' appends a fresh entry for the next
        // red, green and blue words. With {\colortbl;\red255\green0\blue0;} entry 1 is red, so
        // \cf1 picks red.
        if (w == "colortbl") {
            st().colourTable = true;
            m_colours.clear();
            m_colours.push_back(QColor());
            return;
        }
        for (const char* s : skipped)
            if (w == s) {
                st().skip = true;
                return;
            }
        if (st().colourTable) {
            QColor& c = m_colours.back();
            const int v = std::clamp(p, 0, 255);
            // Components are clamped to 0-255; the first one given turns an automatic entry into
            // black before it is set.
            if (!c.isValid())
                c = QColor(0, 0, 0);
            if (w == "red") c.setRed(v);
            else if (w == "green") c.setGreen(v);
            else if (w == "blue") c.setBlue(v);
            return;
        }
        if (w == "par" || w == "sect" || w == "page") paragraph();
        else if (w == "line") text(QChar::LineSeparator);
        else if (w == "tab") text(QLatin1Char('\t'));
        else if (w == "b") set(st().bold, !hasParam || p != 0);
        else if (w == "i") set(st().italic, !hasParam || p != 0);
        else if (w == "ul") set(st().underline, !hasParam || p != 0);
        else if (w == "ulnone") set(st().underline, false);
        else if (w == "fs") { flush(); st().halfPoints = hasParam && p > 0 && p <= 3276 ? p : 24; }
        else if (w == "cf") { flush(); st().colour = hasParam ? p : 0; }
        else if (w == "f" && hasParam) { flush(); st().font = p; }
        else if (w == "deff" && hasParam) m_defaultFont = p;
        else if (w == "plain") {
            flush();
            const State keep = st();
            st() = State{};
            st().skip = keep.skip;
            st().ucSkip = keep.ucSkip;
            st().spaceBefore = keep.spaceBefore;
            st().spaceAfter = keep.spaceAfter;
        } else if (w == "pard") {
            st().spaceBefore = 0;
            st().spaceAfter = 0;
            applySpacing();
        } else if (w == "sb") {
            st().spaceBefore = spacing(hasParam, p);
            applySpacing();
        } else if (w == "sa") {
            st().spaceAfter = spacing(hasParam, p);
            applySpacing();
        } else if (w == "uc")
            st().ucSkip = hasParam && p >= 0 && p < 16 ? p : 1;
        else if (w == "u" && hasParam) {
            text(QChar(char16_t(p < 0 ? p + 65536 : p)));
            skipFallback(st().ucSkip);
        } else if (w == "emdash") text(QChar(0x2014));
        else if (w == "endash") text(QChar(0x2013));
        else if (w == "bullet") text(QChar(0x2022));
        else if (w == "lquote") text(QChar(0x2018));
        else if (w == "rquote") text(QChar(0x2019));
        else if (w == "ldblquote") text(QChar(0x201C));
        else if (w == "rdblquote") text(QChar(0x201D));
        else if (w == "bin" && hasParam && p > 0) m_pos = std::min<qsizetype>(m_in.size(), m_pos + p);
    }

    // Inside the font table "\\fN" starts an entry, the family and pitch words describe it, and
    // its text up to ";" names the face.
    void fontTableWord(const QByteArray& w, bool hasParam, int p) {
        if (w == "f" && hasParam) {
            m_fontEntry = p;
            m_fonts[p] = FontEntry{};
        } else if (m_fontEntry >= 0) {
            FontEntry& e = m_fonts[m_fontEntry];
            // Whichever of \fmodern, \fprq1 or another \fprq value comes last decides fixed pitch.
            if (w == "fmodern")
                e.fixedPitch = true;
            else if (w == "froman")
                e.serif = true;
            else if (w == "fprq" && hasParam)
                e.fixedPitch = p == 1;
        }
    }

    // -1 means the \deff default. Unknown numbers and entries with no installed family give null,
    // so format() leaves the family unset.
    const FontEntry* font(int number) const {
        const auto it = m_fonts.find(number < 0 ? m_defaultFont : number);
        return it == m_fonts.end() || it->second.family.isEmpty() ? nullptr : &it->second;
    }

    // A \'hh counts as one character. Skipping stops early at a brace or any other control word,
    // which is then read normally.
    void skipFallback(int n) {
        for (int k = 0; k < n && m_pos < m_in.size(); ++k) {
            const char c = m_in[m_pos];
            if (c == '{' || c == '}')
                return;
            if (c == '\\') {
                if (m_pos + 1 < m_in.size() && m_in[m_pos + 1] == '\'') {
                    m_pos += 2;
                    hex2();
                } else {
                    return;
                }
            } else {
                ++m_pos;
            }
        }
    }

    // Returns 0-255, or -1 at the end of the input or at a non-hex character; the digits read
    // before that stay consumed.
    int hex2() {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            if (m_pos >= m_in.size())
                return -1;
            const int d = QByteArray::fromRawData(&m_in.constData()[m_pos], 1).toInt(nullptr, 16);
            const char c = m_in[m_pos];
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
                return -1;
            v = v * 16 + d;
            ++m_pos;
        }
        return v;
    }

    static bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    void set(bool& flag, bool value) {
        if (flag != value) {
            flush();
            flag = value;
        }
    }

    // In the font table the text builds the entry's name, and ';' completes the entry by mapping
    // it to an installed family. In the colour table only ';' matters.
    void text(QChar ch) {
        if (st().skip)
            return;
        if (st().fontTable) {
            if (m_fontEntry >= 0) {
                if (ch == QLatin1Char(';')) {
                    FontEntry& e = m_fonts[m_fontEntry];
                    e.family = platform::mapFontFamily(e.name, e.fixedPitch, e.serif);
                    m_fontEntry = -1;
                }
                else if (m_fonts[m_fontEntry].name.size() < 64)
                    m_fonts[m_fontEntry].name += ch;
            }
            return;
        }
        if (st().colourTable) {
            if (ch == QLatin1Char(';'))
                m_colours.push_back(QColor());
            return;
        }
        if (m_pendingFormat != format()) {
            flush();
            m_pendingFormat = format();
        }
        m_pending += ch;
    }

    // A colour index outside the table, or one never given components, leaves the foreground at
    // its default.
    QTextCharFormat format() {
        QTextCharFormat f;
        f.setFontWeight(st().bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(st().italic);
        f.setFontUnderline(st().underline);
        f.setFontPointSize(st().halfPoints / 2.0);
        if (const FontEntry* e = font(st().font)) {
            f.setFontFamilies({e->family});
            f.setFontFixedPitch(e->fixedPitch);
        }
        const int ci = st().colour;
        if (ci > 0 && ci < int(m_colours.size()) && m_colours[size_t(ci)].isValid())
            f.setForeground(m_colours[size_t(ci)]);
        return f;
    }

    void flush() {
        if (!m_pending.isEmpty()) {
            m_cursor.insertText(m_pending, m_pendingFormat);
            m_pending.clear();
            applySpacing();  // a paragraph left without its \par keeps the spacing of its text
        }
    }

    void paragraph() {
        if (st().skip || st().colourTable || st().fontTable)
            return;
        flush();
        applySpacing();  // a paragraph takes the spacing in force at its end
        // Spacing is applied before the split to finish the old block, and again after it so the
        // new block starts with the same spacing.
        m_cursor.insertBlock();
        applySpacing();
    }

    // Twips as the document's pixels (96 to the inch); a negative or absurd value counts as none.
    static int spacing(bool hasParam, int twips) {
        // \sb240 gives 240 twips, which applySpacing() turns into 16 pixels; 31680 twips (22
        // inches) is the largest accepted.
        return hasParam && twips > 0 && twips <= 31680 ? twips : 0;
    }

    void applySpacing() {
        if (st().skip || st().colourTable || st().fontTable)
            return;
        QTextBlockFormat f;
        f.setTopMargin(st().spaceBefore / 15.0);
        f.setBottomMargin(st().spaceAfter / 15.0);
        m_cursor.mergeBlockFormat(f);
    }

    const QByteArray& m_in;
    qsizetype m_pos = 0;
    QTextCursor m_cursor;
    std::vector<State> m_stack;
    size_t m_flatDepth = 0;
    std::vector<QColor> m_colours{QColor()};
    std::map<int, FontEntry> m_fonts;
    int m_fontEntry = -1;  // the entry being read in the font table
    int m_defaultFont = 0;
    QString m_pending;
    QTextCharFormat m_pendingFormat;
    bool m_groupStart = false;
};

}  // namespace

// Only the header is checked, after leading whitespace is trimmed. Anything that passes clears the
// document and is read to the end.
bool readRtf(const QByteArray& rtf, QTextDocument& document) {
    if (!rtf.trimmed().startsWith("{\\rtf"))
        return false;
    document.clear();
    Reader(rtf, document).run();
    return true;
}

}  // namespace toolbox::lessons
