#pragma once
// Two small windows that turn the computer keyboard into an instrument: the drum kit frmSecDrum and
// the piano frmsecPiano. Key codes are virtual-key codes: a letter gives its capital, a main-keyboard
// digit 48..57.

#include "platform/controls/Form.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QFrame;

namespace toolbox {
class ToolLabel;
}

class frmSecDrum : public controls::Form<QDialog> {
    Q_OBJECT
public:
    explicit frmSecDrum(QWidget* owner = nullptr);
    void Form_KeyDown(int16_t KeyCode, int16_t Shift);
    void Form_KeyUp(int16_t KeyCode, int16_t Shift);
    toolbox::ToolLabel* Label1(int i) const { return m_labels.at(static_cast<size_t>(i)); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    std::array<toolbox::ToolLabel*, 9> m_labels{};
};

class frmsecPiano : public controls::Form<QDialog> {
    Q_OBJECT
public:
    explicit frmsecPiano(QWidget* owner = nullptr);
    void Form_Load();
    void Form_KeyDown(int16_t KeyCode, int16_t Shift);
    void Form_KeyUp(int16_t KeyCode, int16_t Shift);

    int16_t Octave = 1;
    static constexpr int kKeys = 60;
    // Outline colour of Key(i), &HBBGGRR.
    uint32_t keyOutline(int i) const { return m_outline.at(static_cast<size_t>(i)); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void setOutline(int key, uint32_t colour);
    std::array<uint32_t, kKeys> m_outline{};
};

namespace toolbox {

// Piano note key k (0..17) of a key code, or -1.
int pianoNoteKey(int keyCode);
// "HIDDEN.TOMTOMS" and "HIDDEN.ORGAN": the window shown modal over owner.
void ShowDrumKit(QWidget* owner);
void ShowPiano(QWidget* owner);

}  // namespace toolbox
