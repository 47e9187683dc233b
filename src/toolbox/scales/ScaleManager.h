#pragma once
// The Scale Manager page of the toolbox: one scale type in one key on a fretboard and as a small
// tablature, the scale creator grid, note sounds and the scale looper.

#include "platform/controls/Form.h"
#include "toolbox/scales/ScaleTypes.h"

#include "toolbox/shell/ToolLabel.h"

#include <QLabel>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QListWidget;
class QScrollBar;
class ctlHiPreTimer;
class QLineEdit;

namespace toolbox::scales {

// A circle shape: filled in FillColor, visible or not.
class ShapeDot : public QWidget {
    Q_OBJECT
public:
    explicit ShapeDot(QWidget* parent);
    uint32_t FillColor() const { return m_fill; }
    void SetFillColor(uint32_t bgr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    uint32_t m_fill = 0x00FFFF;
};

using toolbox::ToolLabel;

// What the page needs of the window around it.
struct ScaleManagerHost {
    std::function<void()> restartSoundOff;  // tmrSoundOff: stop, then start
    std::function<void()> showSavePrompt;   // status window panel 4, modal
    std::function<void()> showLoopStop;     // status window panel 3, modal
    std::function<void()> showPrintPanel;   // status window panel 5, modal
    std::function<void(int)> showHelp;      // ShowToolHelp
    std::function<void()> clearHoverHighlights;
};

// Which picture the fretboard refers to; the left-handed one alone means a left-handed view.
enum class FretboardPicture { DesignCopy, RightHanded, LeftHanded };

// What scale printing reads of the page.
struct ScalePrintSource {
    QString key;   // lblScaleOption(5)
    QString type;  // lblScaleOption(4)
    std::array<std::array<QString, kSlots>, kStrings> labels;  // file order, low E first
    bool leftHanded = false;
};

class ScaleManager : public controls::Form<QWidget> {
    Q_OBJECT
public:
    explicit ScaleManager(QWidget* parent = nullptr, ScaleManagerHost host = {});
    // Joins the loop timer's thread before the members its handler reads go.
    ~ScaleManager() override;

    void setHost(ScaleManagerHost host) { m_host = std::move(host); }

    // Creates the folder and built-ins when missing, selects and shows the first type.
    // Throws when the folder cannot be made or written.
    void InitScaleTypes();
    void scType_Click();
    void ScKey_Click();
    void MarkerEdit1_Change();
    void MirrorScaleDots(std::array<ShapeDot*, kFretDots>& dots);
    void ClearScaleFretboard();
    void ClearScaleCreator();
    void ClearScaleHighlights();
    void DeleteScale();
    void lblScaleOption_Click(int Index);
    // Throws vb::TypeMismatchError when a digit is not a number (after clearing the fretboard).
    void ShowScale(int offset, const ScaleDigits& digits);

    void PicScaleCreator_MouseDown(double X, double Y);
    void imgClearScaleString_Click(int Index);
    void SaveUserScale(const QString& tName);

    // Note labels by string in file order (0 low E .. 5 high E).
    void PlayScaleNote(int string, int index);
    void PlayCreatorNote(int16_t note);
    void StartScaleLoop();
    void tmrScaleLooper_Timer();
    void StopScaleLoop();

    // Link and note labels back to black (the toolbox's hover reset).
    void ResetHoverColours();

    ScalePrintSource printSource() const;

    // Controls.
    ToolLabel* lblScaleOption(int i) const { return m_options.at(size_t(i)); }
    QListWidget* scType() const { return m_scType; }
    QListWidget* ScKey() const { return m_scKey; }
    QScrollBar* MarkerEdit1() const { return m_marker; }
    ShapeDot* scaleDot(int string, int i) const { return m_dots.at(size_t(string)).at(size_t(i)); }
    ShapeDot* creatorDot(int string, int i) const { return m_creator.at(size_t(string)).at(size_t(i)); }
    ToolLabel* noteLabel(int string, int i) const { return m_notes.at(size_t(string)).at(size_t(i)); }
    ctlHiPreTimer* tmrScaleLooper() const { return m_looper; }
    QWidget* PicScaleCreator() const { return m_creatorPic; }
    QLabel* picScaleFretboard() const { return m_fretboard; }
    FretboardPicture fretboardPicture() const { return m_picture; }
    int16_t ScaleLoopStep = 0;
    ScaleDigits ScaleDigitsStore{};  // ScaleDigits
    QString txt_scale;

private:
    void buildControls();
    void HoverHighlightNote(int string, int index);
    void soundNote(int16_t note);
    QString folder() const;
    void selectType(int row);

    ScaleManagerHost m_host;
    std::array<ToolLabel*, 8> m_options{};
    QListWidget* m_scType = nullptr;
    QListWidget* m_scKey = nullptr;
    QScrollBar* m_marker = nullptr;
    QLabel* m_fretboard = nullptr;
    QLabel* m_imgRight = nullptr;
    QLabel* m_imgLeft = nullptr;
    FretboardPicture m_picture = FretboardPicture::DesignCopy;
    std::array<std::array<ShapeDot*, kFretDots>, kStrings> m_dots{};
    std::array<std::array<ShapeDot*, kSlots>, kStrings> m_creator{};
    std::array<std::array<ToolLabel*, kSlots>, kStrings> m_notes{};
    QWidget* m_creatorPic = nullptr;
    ctlHiPreTimer* m_looper = nullptr;
    std::array<QString, kDigits> m_loopLabels;
    std::array<std::optional<int16_t>, kDigits> m_loopFrets;  // the labels read; none where unreadable
    bool m_selecting = false;
};

}  // namespace toolbox::scales
