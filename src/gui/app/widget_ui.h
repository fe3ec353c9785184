// The main window's children, created and placed in code.
#pragma once

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class Widget;

struct WidgetUi {
    QTableView *tableView;
    QPushButton *about_software;
    QPushButton *save_file;
    QPushButton *open_file;
    QPushButton *clear_signal;
    QPushButton *del_signal;
    QPushButton *add_signal;
    QLabel *label_2;
    QLabel *label_3;
    QPushButton *help;
    QPushButton *Quit;
    QLabel *label_fre;
    QLabel *label_amp;
    QLabel *label_offset;
    QLineEdit *line_freq;
    QLineEdit *line_amp;
    QLineEdit *line_offset;

    // Creates, names and places the children, sets the window's own
    // properties and initial entry texts, then connects slots by name.
    void setup_ui(Widget *window);
};
