#pragma once
// The score renderer: one track drawn bar by bar as a notation staff above a tablature staff,
// on any DrawingSurface. Track, bar and chord are 0-based indices into Document. Drawing writes
// the bars' working fields X, Y, LineStart and ChordSpacing, which the editor reads afterwards.

#include "document/FileStructure.h"
#include "render/DrawingSurface.h"

#include <QDate>
#include <QString>

#include <cstdint>

namespace render {

// What the page drawers read of the main window: its row height, the header option and the
// border grey of the address-box frame.
struct PageView {
    int YSpace = 230;
    bool ShowHeaderInfo = true;
    uint32_t BorderColor = 0x7A868A;
    QDate Today;  // the header's date; invalid means today
};

// Beam state of the bar being drawn (set by the bar drawers, read by DrawRhythm).
extern int16_t BeamGroupTicks;
extern int16_t BeatTicks;
extern int16_t BarTopOffset;

// Pages. firstBar is advanced to the bar at which drawing stopped; lastBar is exclusive.
void DrawDocumentPage(DrawingSurface& target, int track, int left, int top, int& firstBar, int lastBar,
                      const PageView& view = {});
// Starts a new printer page with a 1200 by 1200 user scale; the caller ends the job (EndDoc).
// It takes rows while the next one fits on the page; firstBar is left at the first bar not printed.
void PrintDocumentPage(DrawingSurface& target, int track, int left, int top, int& firstBar, int lastBar,
                       const PageView& view = {});
// The same, page after page of that layout, until every bar up to lastBar (or the track's end)
// is printed. Returns the number of pages; the caller ends the job.
int PrintDocumentPages(DrawingSurface& target, int track, int left, int top, int& firstBar, int lastBar,
                       const PageView& view = {});

// The chord spacing a page gives a bar on a surface of width w: (w - 200) / last chord index.
int16_t PageChordSpacing(int track, int bar, int w);

// Bars. y is the notation staff's top line (the tablature staff's top line for DrawBarTabOnly).
void DrawBarPrint(DrawingSurface& target, int track, int bar, int x, int y, int spacing);
void DrawBarScreen(DrawingSurface& target, int track, int bar, int x, int y, int spacing);
void DrawBarTabOnly(DrawingSurface& target, int track, int bar, int x, int y, int spacing);
// The same from song in place of Document (the playback panel draws the song being heard): the
// bar drawn is a copy of song's, so what drawing writes changes neither song nor Document.
void DrawBarTabOnly(DrawingSurface& target, const TabFile& song, int track, int bar, int x, int y,
                    int spacing);

// Row prefix: clef, short staves, time signature and the letters T, A, B.
void DrawLinePrefix(DrawingSurface& target, int track, int bar, int x, int y);
void DrawLineStaves(DrawingSurface& target, int width, int stringCount, int x, int y);

// Chords. y lies 7 units above the tablature staff's top line.
void DrawChordFull(DrawingSurface& target, int track, int bar, int chord, int x, int y, int spacing);
void DrawChordTabOnly(DrawingSurface& target, int track, int bar, int chord, int x, int y, int spacing);
void DrawFretNumbers(DrawingSurface& target, int track, int bar, int chord, int x, int y);
uint32_t VolumeToGray(int volume);
void DrawTextOnBox(DrawingSurface& target, const QString& text, int x, int y, uint32_t colour);
void DrawTextBackground(const QString& text, uint32_t colour, DrawingSurface& target, int x, int y);
void DrawNotationNotes(DrawingSurface& target, int track, int bar, int chord, int x, int y);
void DrawNoteTechniques(DrawingSurface& target, int track, int bar, int chord, int x, int y);
void DrawChordText(const QString& text, DrawingSurface& target, int x, int y);

// Rhythm: rests, stems, flags and beams.
void DrawRhythm(DrawingSurface& target, int track, int bar, int chord, int x, int y, int spacing);
void ResetBeatGroup();
void DrawRestGlyph(DrawingSurface& target, int x, int y, int kind);

// Pitch placement on the notation staff.
int16_t PitchToStaffOffset(int pitch);
bool IsBlackKeyPitch(const QString& pitchText);
int16_t LedgerLineCount(int pitch);
int16_t LowestPitchInChord(int track, int bar, int chord);   // 200 when no note sounds
int16_t HighestPitchInChord(int track, int bar, int chord);  // -200 when no note sounds
// Both at once; a chord's notes are drawn with the one pair worked out before the first of them.
struct ChordExtremes {
    int16_t lowest = 200;
    int16_t highest = -200;
};
ChordExtremes ChordPitchExtremes(int track, int bar, int chord);
int16_t LowestNoteStaffOffset(int track, int bar, int chord);
int16_t HighestNoteStaffOffset(int track, int bar, int chord);
int16_t HighestNoteOffsetInBar(int track, int bar);
void DrawNoteHead(DrawingSurface& target, int x, int y, int hollow);
void DrawSharpSign(DrawingSurface& target, int x, int y);
void DrawNotationNote(DrawingSurface& target, int track, int bar, int chord, const QString& fretText,
                      int lengthCode, int x, int y, int string);
void DrawNotationNote(DrawingSurface& target, int track, int bar, int chord, const QString& fretText,
                      int lengthCode, int x, int y, int string, const ChordExtremes& extremes);

// Technique marks.
void DrawChordTechniqueMark(DrawingSurface& target, int track, int bar, int chord, int x, int y);
void DrawNoteTechniqueMark(DrawingSurface& target, const QString& code, const QString& fretText, int x, int y,
                           int spacing);
void DrawPixelGlyph(DrawingSurface& target, int x, int y, const QString& code, int width);

// Staff furniture.
void DrawStaffLines(DrawingSurface& target, int x, int y, int width, int count, int spacing);
void DrawTrebleClef(DrawingSurface& target, int x, int y);
void DrawTimeSignature(DrawingSurface& target, int track, int bar, int x, int y);
void DrawTimeSignatureDigit(DrawingSurface& target, int value, int x, int y);
// Moves x 3 units left whether or not a mark is drawn.
void DrawStrokeMark(DrawingSurface& target, int track, int bar, int chord, int& x, int y);

// Glyph painters.
void DrawNoteFlags(DrawingSurface& target, int count, int x, int y);
void DrawBeams(DrawingSurface& target, int count, int x, int y, int length);
void DrawLedgerLinesAbove(int count, DrawingSurface& target, int x, int y);
void DrawLedgerLinesBelow(int count, DrawingSurface& target, int x, int y);
void DrawRepeatStart(DrawingSurface& target, int x, int y, int height);
void DrawRepeatEnd(DrawingSurface& target, int x, int y, int height);

}  // namespace render
