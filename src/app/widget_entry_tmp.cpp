// TEMPORARY: replaced by the entry field commands.
#include "app/widget.h"
void Widget::on_line_freq_editingFinished() {}
void Widget::on_line_amp_editingFinished() {}
void Widget::on_line_offset_editingFinished() {}
