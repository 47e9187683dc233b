#include "render/Drawing.h"
#include "render/Internal.h"

#include "platform/vb/Vb.h"

#include <QLocale>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace render {

using namespace internal;
namespace fm = FileManipulation;

// Room left between the header's title and the date.
constexpr int kHeaderGap = 8;

int16_t PageChordSpacing(int track, int bar, int w) {
    const int n = lastChordOf(track, bar);
    if (n > 0)
        return vb::CInt(double(w - 200) / n);
    return vb::checked16(w - 200);
}

namespace {

int16_t addTicks(int16_t a, int b) {
    // The count only has to reach the beat: hold it at the top rather than overflow on huge bars.
    return int16_t(std::clamp(int(a) + b, int(std::numeric_limits<int16_t>::min()),
                              int(std::numeric_limits<int16_t>::max())));
}

void drawBarNumber(DrawingSurface& target, int bar, int x, int y) {
    target.ForeColor = kRed;
    target.FontSize = 6;
    target.CurrentX = x - 5;
    target.CurrentY = y - 15;
    target.PrintNumber(bar + 1);
    target.FontSize = 8;
    target.ForeColor = kBlack;
}

void drawRepeatCount(DrawingSurface& target, int count, int x, int y) {
    target.ForeColor = kRed;
    target.CurrentX = x;
    target.CurrentY = y;
    target.Print(QStringLiteral("x") + QString::number(count));
    target.ForeColor = kBlack;
}

// A working field of a bar, written only where it changes: a bar drawn where it stood before is
// only read, so the player's song copy goes on sharing it.
template <class V> void setWorking(int track, int bar, V Bar::*field, V value) {
    if (fm::readBar(track, bar).*field != value)
        fm::barAt(track, bar).*field = value;
}

// Keeps the texts printed meanwhile left of a bar's right line; puts back what was set before.
class TextsInsideBar {
public:
    TextsInsideBar(DrawingSurface& target, int right) : m_target(target), m_kept(target.TextRight) {
        target.TextRight = right;
    }
    ~TextsInsideBar() { m_target.TextRight = m_kept; }
    TextsInsideBar(const TextsInsideBar&) = delete;
    TextsInsideBar& operator=(const TextsInsideBar&) = delete;

private:
    DrawingSurface& m_target;
    std::optional<int> m_kept;
};

void startBarRhythm(int track, int bar) {
    BeamGroupTicks = 0;
    BeatTicks = 16;
    BarTopOffset = HighestNoteOffsetInBar(track, bar);
}

// The printed and the screen bar differ only in their width.
void drawFullBar(DrawingSurface& target, int track, int bar, int x, int y, int spacing, int w) {
    if (!fm::readBar(track, bar).LineStart) {
        setWorking(track, bar, &Bar::X, int16_t(x));
        setWorking(track, bar, &Bar::Y, int16_t(y));
    }
    const Bar& b = fm::readBar(track, bar);
    drawBarNumber(target, bar, x, y);
    const int n = fm::StringCountOfTrack(track).value_or(0);
    const int h = 10 * (n - 1);
    DrawStaffLines(target, x, y, w, 5, 8);
    DrawStaffLines(target, x, y + 100, w, n, 10);
    if (b.OpenRepeat) {
        DrawRepeatStart(target, x, y, 32);
        DrawRepeatStart(target, x, y + 100, h);
    }
    if (b.RepeatCount > 0) {
        drawRepeatCount(target, b.RepeatCount, x + w + 4, y - 3);
        DrawRepeatEnd(target, x + w - 5, y, 32);
        DrawRepeatEnd(target, x + w - 5, y + 100, h);
    }
    target.LineBox(x, y, x, y + 100, kBlack);
    target.LineBox(x + w, y, x + w, y + 100, kBlack);
    startBarRhythm(track, bar);
    const TextsInsideBar inside(target, x + w);
    const int last = lastChordOf(track, bar);
    for (int i = 0; i <= last; ++i) {
        BeamGroupTicks = addTicks(BeamGroupTicks, fm::LengthCodeToTicks(fm::readChord(track, bar, i).Length));
        DrawChordFull(target, track, bar, i, x + 20 + i * spacing, y + 93, spacing);
    }
}

enum class Surface { Screen, Printer };

// How far a printed row reaches below its notation staff's top line: the tablature staff and the
// fret texts on its lowest string.
int printedRowDepth(int track) {
    const int strings = std::max(1, int(fm::StringCountOfTrack(track).value_or(0)));
    return 100 + 10 * (strings - 1) + 20;
}

void drawRows(DrawingSurface& target, int track, int left, int top, int& firstBar, int lastBar,
              const PageView& view, Surface kind) {
    const int first = firstBar;
    const int w = kind == Surface::Screen ? target.Width() : target.ScaleWidth();
    while (firstBar != lastBar && firstBar != fm::LastBarIndex(track) + 1) {
        const int b = firstBar;
        const int y = (b - first) * view.YSpace + top + 100;
        // A row that would run past the paper's foot goes on the next page (the page's first row
        // always stays, however small the paper); this also keeps coordinates in range.
        if (kind == Surface::Printer && b != first && y + printedRowDepth(track) > target.ScaleHeight())
            break;
        setWorking(track, b, &Bar::ChordSpacing, PageChordSpacing(track, b, w));
        const int spacing = fm::readBar(track, b).ChordSpacing;
        if (kind == Surface::Screen)
            DrawBarScreen(target, track, b, left + 60, y, spacing);
        else
            DrawBarPrint(target, track, b, left + 60, y, spacing);
        DrawLinePrefix(target, track, b, left + 10, y);
        ++firstBar;
    }
}

}  // namespace

void DrawDocumentPage(DrawingSurface& target, int track, int left, int top, int& firstBar, int lastBar,
                      const PageView& view) {
    target.Cls();
    target.LineBox(0, 0, target.Width(), 0, view.BorderColor);
    target.LineBox(0, 0, 0, target.Height(), view.BorderColor);
    if (view.ShowHeaderInfo) {
        const QDate today = view.Today.isValid() ? view.Today : QDate::currentDate();
        const QString date = QLocale().toString(today, QLocale::ShortFormat);
        const int dateX = target.Width() - 8 * int(date.size());
        target.CurrentX = 8;
        target.CurrentY = 4;
        target.FontSize = 9;
        target.FontBold = true;
        target.FontName = QStringLiteral("Trebuchet MS");
        // Cut before joining: only what can show is copied.
        const qsizetype room = target.textRoom(target.CurrentX);
        const QString title = Document.Title.left(room) + QStringLiteral(" (") + Document.Artist.left(room) +
                              QStringLiteral(")");
        // The title shares its line with the date: a long one ends in an ellipsis a blank before it.
        target.Print(target.elidedText(title, target.CurrentX, dateX - kHeaderGap));
        target.FontSize = 9;
        target.CurrentY = 20;
        target.CurrentX = 8;
        target.FontBold = false;
        target.Print(QStringLiteral("Transcribed by: ") + Document.Author.left(room));
        target.CurrentY = 4;
        target.CurrentX = dateX;
        target.FontBold = false;
        target.Print(date);
        target.FontName = QStringLiteral("Tahoma");
        target.FontSize = 8;
    }
    drawRows(target, track, left, top, firstBar, lastBar, view, Surface::Screen);
}

void PrintDocumentPage(DrawingSurface& target, int track, int left, int top, int& firstBar, int lastBar,
                       const PageView& view) {
    target.NewPage();
    target.SetUserScale(1200, 1200);
    drawRows(target, track, left, top, firstBar, lastBar, view, Surface::Printer);
}

int PrintDocumentPages(DrawingSurface& target, int track, int left, int top, int& firstBar, int lastBar,
                       const PageView& view) {
    int pages = 0;
    for (;;) {
        const int before = firstBar;
        PrintDocumentPage(target, track, left, top, firstBar, lastBar, view);
        ++pages;
        if (firstBar == before || firstBar == lastBar || firstBar == fm::LastBarIndex(track) + 1)
            return pages;
    }
}

void DrawBarPrint(DrawingSurface& target, int track, int bar, int x, int y, int spacing) {
    drawFullBar(target, track, bar, x, y, spacing, int(vb::roundHalfEven(target.ScaleWidth() - 100)));
}

void DrawBarScreen(DrawingSurface& target, int track, int bar, int x, int y, int spacing) {
    drawFullBar(target, track, bar, x, y, spacing, int(vb::roundHalfEven(target.Width() - 130)));
}

void DrawBarTabOnly(DrawingSurface& target, int track, int bar, int x, int y, int spacing) {
    setWorking(track, bar, &Bar::X, int16_t(x));
    setWorking(track, bar, &Bar::Y, int16_t(y));
    const Bar& b = fm::readBar(track, bar);
    drawBarNumber(target, bar, x, y);
    const int w = target.Width() - 130;
    const int n = fm::StringCountOfTrack(track).value_or(0);
    const int h = 10 * (n - 1);
    DrawStaffLines(target, x, y, w, n, 10);
    if (b.OpenRepeat)
        DrawRepeatStart(target, x, y, h);
    if (b.RepeatCount > 0) {
        drawRepeatCount(target, b.RepeatCount, x + w + 4, y - 3);
        DrawRepeatEnd(target, x + w - 5, y, h);
    }
    startBarRhythm(track, bar);
    const TextsInsideBar inside(target, x + w);
    const int last = lastChordOf(track, bar);
    for (int i = 0; i <= last; ++i) {
        BeamGroupTicks = addTicks(BeamGroupTicks, fm::LengthCodeToTicks(fm::readChord(track, bar, i).Length));
        DrawChordTabOnly(target, track, bar, i, x + 20 + spacing * i, y - 7, spacing);
    }
}

void DrawBarTabOnly(DrawingSurface& target, const TabFile& song, int track, int bar, int x, int y,
                    int spacing) {
    // Every drawer reads Document by index: the song stands in for it while the one bar is drawn
    // (on this thread, which alone reads Document). The stand-in shares song's bars, and the
    // bar's working fields are written into a copy of that one bar.
    TabFile drawn = song;
    std::swap(Document, drawn);
    struct Restore {
        TabFile& kept;
        ~Restore() { std::swap(Document, kept); }
    } restore{drawn};
    // The chords read the spacing from their bar.
    setWorking(track, bar, &Bar::ChordSpacing, int16_t(spacing));
    DrawBarTabOnly(target, track, bar, x, y, spacing);
}

void DrawLineStaves(DrawingSurface& target, int width, int stringCount, int x, int y) {
    DrawTrebleClef(target, x + 2, y - 15);
    DrawStaffLines(target, x, y, width, 5, 8);
    DrawStaffLines(target, x, y + 100, width, stringCount, 10);
    target.LineBox(x, y, x, y + 100, kBlack);
    target.LineBox(x + width, y, x + width, y + 100, kBlack);
}

void DrawLinePrefix(DrawingSurface& target, int track, int bar, int x, int y) {
    setWorking(track, bar, &Bar::LineStart, true);
    setWorking(track, bar, &Bar::X, int16_t(x));
    setWorking(track, bar, &Bar::Y, int16_t(y));
    const int n = fm::StringCountOfTrack(track).value_or(0);
    DrawLineStaves(target, 50, n, x, y);
    DrawTimeSignature(target, track, bar, x + 23, y - 1);
    target.FontName = QStringLiteral("Times New Roman");
    target.CurrentX = x + 10;
    struct Letters {
        int d;
        double size;
    };
    std::optional<Letters> letters;
    switch (fm::trackAt(track).StringsCode) {
    case 0:
        letters = Letters{98, 11};
        break;
    case 1:
        letters = Letters{97, 7};
        break;
    case 2:
        letters = Letters{98, 9};
        break;
    case 3:
        letters = Letters{101, 13};
        break;
    default:
        break;
    }
    if (letters) {
        target.CurrentY = y + letters->d;
        target.FontSize = letters->size;
        target.FontBold = true;
    }
    target.Print(QStringLiteral("T"));
    target.CurrentX = x + 10;
    target.Print(QStringLiteral("A"));
    target.CurrentX = x + 10;
    target.Print(QStringLiteral("B"));
    target.FontSize = 8;
    target.FontBold = false;
    target.FontName = QStringLiteral("Tahoma");
}

}  // namespace render
