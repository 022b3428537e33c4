#pragma once

// The splash window: the maker's logo, the program's title and slogan, a
// liability notice, the copyright line and the button "Starten". Its Load
// handler shows it and loads the main window hidden behind it.

#include "platform/windowing/forms.h"

class QLabel;
class QPushButton;

class Openscreen : public platform::Form {
    Q_OBJECT

public:
    Openscreen();

    QLabel* Picture1;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Command1;
    QLabel* Label4;
    QLabel* Label3;

protected:
    void Form_Load() override;
    // The close button ends the program: the main window is still hidden
    // then, and a program without a visible window could not be ended.
    void closeEvent(QCloseEvent* event) override;

private:
    void Command1_Click();
};
