#pragma once
// The help window: 23 pages of labels, one shown at a time; page 4 lists the topics. Closing the window
// unloads it; the next ShowHelp loads it again.

#include "platform/controls/Form.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <map>

class QLabel;
class QListWidget;

class frmHelp : public controls::Form<QDialog> {
    Q_OBJECT
public:
    // The one instance, loaded on first use; owner is where a newly loaded window belongs.
    static frmHelp& instance(QWidget* owner = nullptr);
    static bool isLoaded();
    static void Unload();

    ~frmHelp() override;

    void ShowHelp(int16_t Number);
    void HideHelpPages();
    void ResetHelpLinks();

    void lstHelp_Click();
    void imgHelpIcon_MouseMove(int Button, int Shift, float X, float Y);
    void imgHelpIcon2_Click();
    void lblHelp_MouseMove(int Index, int Button, int Shift, float X, float Y);
    void Form_MouseMove(int Button, int Shift, float X, float Y);
    void picHelp_MouseMove(int Index, int Button, int Shift, float X, float Y);
    void lblHelp_Click(int Index);

    // The page shown, -1 when none.
    int visiblePage() const;

    static constexpr uint32_t kLinkBlue = 0xC85A27;
    static constexpr uint32_t kLinkOrange = 0x0584EB;
    static constexpr int kNeedMoreHelp = 5;
    static constexpr int kNeedATool = 63;
    // &HBBGGRR of a label's text.
    static uint32_t labelColor(const QLabel* label);

    std::array<QWidget*, 23> picHelp{};
    std::map<int, QLabel*> lblHelp;
    QLabel* imgHelpIcon = nullptr;
    QLabel* imgHelpIcon2 = nullptr;
    QListWidget* lstHelp = nullptr;

signals:
    // The "Need more help?" link: the main window's Help, Contact Technical Support.
    void contactTechSupportRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int r) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit frmHelp(QWidget* owner);
    void setLinkColor(int index, uint32_t bgr);
    void unloadOnce();

    bool m_unloaded = false;
};
