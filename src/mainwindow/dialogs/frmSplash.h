#pragma once
// The start-up greeting: a picture and, when PlayRandomChord asks for it, an arpeggio of a random major
// chord on channel 0, one note per tick of Waiter. It closes itself after the chord, or at a click.

#include "mainwindow/dialogs/DialogHost.h"
#include "platform/controls/Form.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <vector>

class ctlHiPreTimer;

class frmSplash : public controls::Form<QDialog> {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* owner = nullptr);
    ~frmSplash() override;

    // Creates the window, runs its load handler and, unless that closed it, shows it modally
    // until it closes itself.
    static void Show(dialogs::DialogHost& host);

    void Form_Load();
    void Waiter_Timer();
    void Form_MouseDown(int Button, int Shift, float X, float Y);
    void Form_Terminate();

    // The arpeggios, lowest note first, in the order played.
    static const std::array<std::vector<int16_t>, 7>& chords();

    bool isClosed() const { return m_closed; }

    ctlHiPreTimer* Waiter = nullptr;
    int16_t ChosenChord = 0;
    int16_t NoteStep = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void closeSplash();

    bool m_closed = false;
};
