#pragma once
// The options dialog. Its boxes act the moment their state changes (also when the load handler sets
// them), and closing it writes every option back. It also holds the MIDI device list that loadMIDI
// fills, so it is loaded hidden at start-up and stays loaded until the user first closes it.

#include "mainwindow/dialogs/DialogHost.h"
#include "platform/controls/Form.h"
#include "playback/MIDI_OUT.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollBar;

namespace dialogs {
// Opens the device of entry MIDIDeviceIndex of the filled list. A stored entry that is no longer
// there (a port unplugged, options from another machine) falls back to the first entry, the
// built-in synthesizer (the first device where no SoundFont is installed), and stores that; an
// empty list fails as before.
void OpenChosenMIDIDevice(MIDIDeviceList& devices);
}  // namespace dialogs

class frmOptions : public controls::Form<QDialog> {
    Q_OBJECT
public:
    // The one instance, created and loaded (Form_Load) on first use.
    static frmOptions& instance(dialogs::DialogHost& host);
    static bool isLoaded();
    // Loads the dialog if needed and shows it modally; closing it unloads it.
    static void Show(dialogs::DialogHost& host);
    // Unloads without showing (as closing would).
    static void Unload();

    ~frmOptions() override;

    // The device list in the form loadMIDI fills.
    MIDIDeviceList& deviceList();

    // GlobalVar True (-1) ticks the box, False (0) clears it, anything else leaves it alone.
    static void SetCheck(QCheckBox* checkbox, int GlobalVar);
    static void SetCheck(QCheckBox* checkbox, bool GlobalVar) { SetCheck(checkbox, GlobalVar ? -1 : 0); }
    // Ticked stores True, clear stores False, greyed leaves the variable alone.
    static void SetFromCheck(const QCheckBox* checkbox, bool& GlobalVar);
    // The dialog has no pages to choose from.
    void lblOption_Click(int Index);

    void Form_Load();
    void Form_Unload();
    void Check1_Click();
    void Check2_Click();
    void Check6_Click();
    void Check7_Click();
    void Check8_Click();
    void chkMIDI_Click(int Index);
    void lstDevices_Click();
    void scrlDisplay_Change(int Index);
    void scrlDisplay_Scroll(int Index);

    // The cursor look held by the hidden shapes shpCursor and Shape1(2).
    uint32_t cursorColor() const { return m_cursorColor; }
    int16_t cursorShape() const { return m_cursorShape; }
    uint32_t backColor() const { return m_backColor; }

    // The selected entry of lstDevices, -1 when none.
    int selectedDevice() const;

    static constexpr std::array<uint32_t, 8> kCursorColors{0x9B4E24, 0x0584EB, 0x7A868A, 0x0000FF,
                                                           0xFF0000, 0x00FF00, 0xFF00FF, 0x008000};
    static constexpr std::array<int16_t, 4> kCursorShapes{0, 4, 3, 1};

    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check3 = nullptr;
    QCheckBox* Check4 = nullptr;
    QCheckBox* Check5 = nullptr;
    QCheckBox* Check6 = nullptr;
    QCheckBox* Check7 = nullptr;
    QCheckBox* Check8 = nullptr;
    QCheckBox* Check9 = nullptr;
    QCheckBox* Check10 = nullptr;
    QCheckBox* Check11 = nullptr;
    QCheckBox* CheckX = nullptr;
    QCheckBox* chkMIDI1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QListWidget* lstDevices = nullptr;
    std::array<QScrollBar*, 2> scrlDisplay{};
    QLabel* Label1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int r) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit frmOptions(dialogs::DialogHost& host);
    void unloadOnce();

    class DeviceList;
    dialogs::DialogHost& m_host;
    std::unique_ptr<DeviceList> m_devices;
    uint32_t m_cursorColor = 0;
    int16_t m_cursorShape = 0;
    uint32_t m_backColor = 0xFFFFFF;
    bool m_unloaded = false;
};
