#pragma once
// The Percussion Assistant panel: a list of 46 drum sounds. Choosing one writes its code into
// the note under the cursor, sounds the chord and arms the preview stop.

#include <QObject>

class QListWidget;
class QTimer;
class QWidget;

namespace mainwindow {
class MainView;
}

namespace formatter {

class PercussionAssistant : public QObject {
    Q_OBJECT
public:
    // Fills the panel's list lstPercussion and answers its choices; tmrStopSnd is the main window's
    // preview stop.
    PercussionAssistant(QListWidget* lstPercussion, mainwindow::MainView& view, QTimer* tmrStopSnd);

    void lstPercussion_Click();

    QListWidget* lstPercussion = nullptr;

private:
    mainwindow::MainView& m_view;
    QTimer* m_tmrStopSnd = nullptr;
};

}  // namespace formatter
