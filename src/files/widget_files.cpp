// TEMPORARY: replaced by the save and open commands.
#include "app/widget.h"
bool Widget::write_wave_file(const QString &) { return false; }
bool Widget::read_wvt_file(const QString &) { return false; }
bool Widget::read_csv_file(const QString &) { return false; }
void Widget::on_open_file_clicked() {}
void Widget::on_save_file_clicked() {}
