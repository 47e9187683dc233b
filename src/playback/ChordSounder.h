#pragma once
// Sounds one chord of Document at once: a bank select and program change on the track's channel,
// then the fretted strings, the dead notes and the percussion hits, in string order 1..7
// (7..1 when upward). Only a dead note is ended; the callers silence the rest.

#include "document/FileStructure.h"

#include <QString>

#include <cstdint>

// A preview of a chord of Document. stopFirst: the previews before it end first (EndPreview:
// channels 0 to 8 silenced, or while a song plays their own notes alone). A missing track, or a
// program that cannot be sent, fails to the caller; failures of single strings are skipped
// without a word.
void PlayStrum(int16_t track, int16_t bar, int16_t chord, int16_t stopFirst, int16_t upward);
// The same from a song of the caller's (the player's own copy) with the bank select it took.
// A string in held (bit string - 1), whose note goes on through a tie, is not struck again.
void PlayStrum(const TabFile& song, int16_t bank, int16_t track, int16_t bar, int16_t chord,
               int16_t stopFirst, int16_t upward, uint8_t held = 0);
// Tells the output which programs the song's tracks play (their channels and instruments, with
// BankSelectValue), so the built-in synthesizer reads them before the first strum.
void UseSongPrograms(const TabFile& song);
void PlayDeadNote(int16_t channel, int16_t pitch, int16_t velocity);
// Strikes a percussion code ("D" and a number n, songwalk::PercussionKey) as key n + 34 on
// channel 9; does nothing for any other text.
void PlayPercussionNote(const QString& fret, int16_t velocity);
