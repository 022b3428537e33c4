#pragma once

// The main window: the file chooser, its explanations and three buttons.

#include "platform/windowing/forms.h"

class Mainform : public platform::Form {
    Q_OBJECT

public:
    Mainform();

protected:
    void Form_Load() override;
};
