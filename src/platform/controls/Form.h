#pragma once
// The base of every form: its toolkit class (QDialog, QWidget, QMainWindow) with one rule for its
// end. The toolkit's destructor hides the window and deletes the controls after the form's own
// members are gone; the keyboard leaving a control then ran the form's handlers on an object that
// no longer was one. From the form's end on, its controls are deaf and mute.

#include <QWidget>

namespace controls {

// Every control under window stops sending signals and receiving events: no handler of the window
// runs any more. For the window's end only.
void silenceControls(QWidget& window);

template <class Base>
class Form : public Base {
public:
    using Base::Base;
    ~Form() override { silenceControls(*this); }

    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
};

}  // namespace controls
