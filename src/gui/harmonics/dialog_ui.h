// The add-harmonic dialog's children, created and placed in code.
#pragma once

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Dialog;

struct DialogUi {
    QPushButton *dialog_cancel;
    QPushButton *dialog_ok;
    QGroupBox *groupBox;
    QComboBox *num_box;
    QLabel *label_4;
    QGroupBox *groupBox_2;
    QLabel *label_5;
    QLineEdit *amplitude;
    QGroupBox *groupBox_3;
    QLineEdit *phase;
    QLabel *label_6;

    void setup_ui(Dialog *dialog);
};
