#pragma once
// Builders of every channel message the program sends, each one SendShortMessage per message,
// and the option globals.

#include <QString>

#include <cstdint>

void NoteOn(int16_t channel, int16_t note, int16_t velocity);
// A note-on with velocity 0.
void NoteOff(int16_t channel, int16_t note);
void SendControlChange(int16_t channel, int16_t controller, int16_t value);
// Bank select (controller 0) with the bank, then the program change.
void ProgramChange(int16_t channel, int16_t bank, int16_t program);
// All sound off, then all notes off.
void SilenceChannel(int16_t channel);
// SilenceChannel for channels 0 to 8 only: percussion on 9 and channels 10-15 keep sounding.
void SilenceAllChannels();

// The option globals ("OPT1".."OPTG") live with the option store.
#include "mainwindow/options/Options.h"
