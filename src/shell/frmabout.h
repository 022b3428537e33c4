#pragma once

// The information window: what the program does, the version, notices on
// distribution, warranty, liability and terms of use, the maker's contact
// data. "OK", Enter, Esc or the close button unload it.

#include "platform/windowing/forms.h"

#include <array>

class QFrame;
class QLabel;
class QPushButton;

class frmAbout : public platform::Form {
    Q_OBJECT

public:
    frmAbout();

    QPushButton* cmdOK;
    QLabel* picIcon;
    QLabel* lblDescription;
    QLabel* lblDisclaimer;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    std::array<QFrame*, 2> Line1; // index 0 the white line, 1 the grey one

private:
    void cmdOK_Click();
};
